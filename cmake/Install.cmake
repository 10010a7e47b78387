# What `cmake --install` and the Debian package put where. The bundle stays one folder under
# lib/owlstay, so the app finds its helpers and the command beside itself wherever the prefix is;
# bin/ holds the two names a user types.
include(GNUInstallDirs)
set(OWL_INSTALL_BUNDLE lib/owlstay/Owlstay.app)

install(TARGETS Owlstay owlstay-agent RUNTIME DESTINATION ${OWL_INSTALL_BUNDLE}/Contents/MacOS)
install(TARGETS pmset owlstay-holder ioreg ipconfig notifyutil defaults xattr open
        RUNTIME DESTINATION ${OWL_INSTALL_BUNDLE}/Contents/Helpers)
install(TARGETS owlstay RUNTIME DESTINATION ${OWL_INSTALL_BUNDLE}/Contents/Resources)
install(FILES ${OWL_BUNDLE_DIR}/Contents/Info.plist DESTINATION ${OWL_INSTALL_BUNDLE}/Contents)
install(DIRECTORY ${OWL_LOCALE_DIR} DESTINATION ${OWL_INSTALL_BUNDLE}/Contents/Resources
        PATTERN "en@pseudo" EXCLUDE)

# bin/owlstay and bin/owlstay-app point into the bundle.
install(CODE [[
  set(bin "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
  file(MAKE_DIRECTORY "${bin}")
  file(CREATE_LINK ../lib/owlstay/Owlstay.app/Contents/Resources/owlstay "${bin}/owlstay" SYMBOLIC)
  file(CREATE_LINK ../lib/owlstay/Owlstay.app/Contents/MacOS/Owlstay "${bin}/owlstay-app" SYMBOLIC)
]])

set(OWL_DATA ${PROJECT_SOURCE_DIR}/data)
install(FILES ${OWL_DATA_OUT}/app.owlstay.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${OWL_DATA_OUT}/app.owlstay.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${OWL_DATA}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${OWL_DATA}/lintian/owlstay DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
# Man pages and the changelog go compressed, as Debian wants them; -n keeps the build reproducible.
set(OWL_GZIPPED)
foreach(source man/owlstay.1 man/owlstay-app.1 changelog)
  get_filename_component(name ${source} NAME)
  set(zipped ${CMAKE_BINARY_DIR}/gz/${name}.gz)
  add_custom_command(OUTPUT ${zipped}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gz
                     COMMAND sh -c "gzip -9nc '${OWL_DATA}/${source}' > '${zipped}'"
                     DEPENDS ${OWL_DATA}/${source} VERBATIM)
  list(APPEND OWL_GZIPPED ${zipped})
endforeach()
add_custom_target(owl_gzipped ALL DEPENDS ${OWL_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/gz/owlstay.1.gz ${CMAKE_BINARY_DIR}/gz/owlstay-app.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(lang ${OWL_LINGUAS})
  if(EXISTS ${OWL_PO}/${lang}.po)
    install(FILES ${CMAKE_BINARY_DIR}/man/${lang}/owlstay.1.gz ${CMAKE_BINARY_DIR}/man/${lang}/owlstay-app.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/${lang}/man1)
  endif()
endforeach()
set(OWL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/owlstay)
install(FILES ${CMAKE_BINARY_DIR}/gz/changelog.gz DESTINATION ${OWL_DOCDIR})
install(FILES ${OWL_DATA}/completions/owlstay.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME owlstay)
install(FILES ${OWL_DATA}/completions/_owlstay DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${OWL_DATA}/completions/owlstay.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${OWL_DOCDIR} RENAME copyright)

# The Debian package: `cpack -G DEB` in a release build.
set(CPACK_PACKAGE_NAME owlstay)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Owlstay team <hello@owlstay.app>")
set(CPACK_PACKAGE_VENDOR "The Owlstay team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep a notebook awake, also with the lid closed")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Owlstay keeps a notebook awake on demand, also with the lid closed, and lets
it sleep again on its own when the battery runs low, it is unplugged, it runs
too hot, it is offline too long, a timer ends, or the last terminal or
coding-agent session that asked for it is done. It lives in the tray and
comes with the owlstay command for terminals and agents.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${OWL_SITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG icon engine lets the tray icon go by its theme name, which StatusNotifierItem hosts recolour.
# qt6-wayland: without it the app cannot draw on a Wayland desktop that has no Xwayland.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "systemd, sudo, pkexec, libqt6svg6, qt6-wayland, hicolor-icon-theme")
# Qt's own words (standard buttons, a text field's menu) in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Removal ends the package's holders and running copies; purge takes back what setup put outside it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${OWL_DATA}/debian/prerm;${OWL_DATA}/debian/postrm")
include(CPack)
