# The catalogues: po/<lang>.po compiled into the bundle (Contents/Resources/locale), where the app,
# the agent and the command find them wherever the bundle lives. `cmake --build --preset dev -t pot`
# (scripts/catalogues.sh extract) writes po/owlstay.pot from the sources and merges it into every
# catalogue.
find_program(OWL_MSGFMT msgfmt REQUIRED)
find_program(OWL_XGETTEXT xgettext REQUIRED)

set(OWL_PO ${PROJECT_SOURCE_DIR}/po)
file(STRINGS ${OWL_PO}/LINGUAS OWL_LINGUAS REGEX "^[a-zA-Z_@]+$")
set(OWL_LOCALE_DIR ${OWL_BUNDLE_RESOURCES}/locale)
set(OWL_CATALOGUES)
foreach(lang ${OWL_LINGUAS})
  if(NOT EXISTS ${OWL_PO}/${lang}.po)
    continue()
  endif()
  set(mo ${OWL_LOCALE_DIR}/${lang}/LC_MESSAGES/owlstay.mo)
  add_custom_command(OUTPUT ${mo}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${OWL_LOCALE_DIR}/${lang}/LC_MESSAGES
                     COMMAND ${OWL_MSGFMT} --check -o ${mo} ${OWL_PO}/${lang}.po
                     DEPENDS ${OWL_PO}/${lang}.po VERBATIM)
  list(APPEND OWL_CATALOGUES ${mo})
endforeach()

# The pseudo-language: every text bracketed and a third longer, to see clipping in the pictures.
set(OWL_PSEUDO_MO ${OWL_LOCALE_DIR}/en@pseudo/LC_MESSAGES/owlstay.mo)
add_custom_command(OUTPUT ${OWL_PSEUDO_MO}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${OWL_LOCALE_DIR}/en@pseudo/LC_MESSAGES
                   COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/pseudo-po.py ${OWL_PO}/owlstay.pot
                           ${CMAKE_BINARY_DIR}/en@pseudo.po
                   COMMAND ${OWL_MSGFMT} --check -o ${OWL_PSEUDO_MO} ${CMAKE_BINARY_DIR}/en@pseudo.po
                   DEPENDS ${OWL_PO}/owlstay.pot ${PROJECT_SOURCE_DIR}/scripts/pseudo-po.py VERBATIM)
add_custom_target(owl_catalogues ALL DEPENDS ${OWL_CATALOGUES} ${OWL_PSEUDO_MO})

# The desktop entry and the AppStream metainfo, their texts from the same catalogues.
set(OWL_DATA_OUT ${CMAKE_BINARY_DIR}/data)
set(OWL_PO_FILES)
foreach(lang ${OWL_LINGUAS})
  if(EXISTS ${OWL_PO}/${lang}.po)
    list(APPEND OWL_PO_FILES ${OWL_PO}/${lang}.po)
  endif()
endforeach()
add_custom_command(OUTPUT ${OWL_DATA_OUT}/app.owlstay.desktop
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${OWL_DATA_OUT}
                   COMMAND ${OWL_MSGFMT} --desktop -d ${OWL_PO} --template ${PROJECT_SOURCE_DIR}/data/app.owlstay.desktop
                           -o ${OWL_DATA_OUT}/app.owlstay.desktop
                   DEPENDS ${PROJECT_SOURCE_DIR}/data/app.owlstay.desktop ${OWL_PO_FILES} VERBATIM)
add_custom_command(OUTPUT ${OWL_DATA_OUT}/app.owlstay.metainfo.xml
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${OWL_DATA_OUT}
                   COMMAND ${OWL_MSGFMT} --xml -d ${OWL_PO} --template ${PROJECT_SOURCE_DIR}/data/app.owlstay.metainfo.xml
                           -o ${OWL_DATA_OUT}/app.owlstay.metainfo.xml
                   DEPENDS ${PROJECT_SOURCE_DIR}/data/app.owlstay.metainfo.xml ${OWL_PO_FILES} VERBATIM)
add_custom_target(owl_translated_data ALL
                  DEPENDS ${OWL_DATA_OUT}/app.owlstay.desktop ${OWL_DATA_OUT}/app.owlstay.metainfo.xml)

# The man pages in every language, from the same catalogues (po4a), compressed as Debian wants them.
find_program(OWL_PO4A_TRANSLATE po4a-translate REQUIRED)
set(OWL_MAN_TRANSLATED)
foreach(lang ${OWL_LINGUAS})
  if(NOT EXISTS ${OWL_PO}/${lang}.po)
    continue()
  endif()
  foreach(page owlstay.1 owlstay-app.1)
    set(out ${CMAKE_BINARY_DIR}/man/${lang}/${page})
    add_custom_command(OUTPUT ${out}.gz
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man/${lang}
                       # po4a-translate says on every run that it is deprecated, and for Russian that it skips
                       # the app's three-form plurals (no man page has any): those lines alone are dropped.
                       COMMAND sh -c "'${OWL_PO4A_TRANSLATE}' -f man -o untranslated=TH -m '${PROJECT_SOURCE_DIR}/data/man/${page}' -p '${OWL_PO}/${lang}.po' -l '${out}' -M UTF-8 -L UTF-8 -k 0 >'${out}.err' 2>&1; status=$?; grep -vE 'is deprecated|more than 2 plural forms|[(]po4a::po[)]$' '${out}.err' >&2; rm -f '${out}.err'; exit $status"
                       COMMAND sh -c "gzip -9nf '${out}'"
                       DEPENDS ${PROJECT_SOURCE_DIR}/data/man/${page} ${OWL_PO}/${lang}.po VERBATIM)
    list(APPEND OWL_MAN_TRANSLATED ${out}.gz)
  endforeach()
endforeach()
add_custom_target(owl_translated_man ALL DEPENDS ${OWL_MAN_TRANSLATED})

# Extraction and the check share one script, so both read the sources alike.
add_custom_target(pot COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/catalogues.sh extract ${CMAKE_BINARY_DIR}
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} VERBATIM)
