// The Owlstay app with its tray: builds the Qt roles and hands over to the shared assembly. Without a
// display it becomes the headless agent, which links no Qt.
#include "base/Environment.h"
#include "base/Names.h"
#include "base/Translation.h"
#include "linux/AppAssembly.h"
#include "linux/BundleInfo.h"
#include "linux/HeadlessRoles.h"
#include "linux/LocaleTime.h"
#include "linux/ThemeSounds.h"
#include "linux/XScreenSaver.h"
#include "linux/XcbHotkeyService.h"
#include "platform/PreferencesStore.h"
#include "qt/AppIcon.h"
#include "qt/DesktopIdleInhibit.h"
#include "qt/DesktopNotifier.h"
#include "qt/GlyphPainter.h"
#include "qt/NotificationPicture.h"
#include "qt/PortalHotkeyService.h"
#include "qt/QtAboutPanel.h"
#include "qt/QtAlerts.h"
#include "qt/QtAppShell.h"
#include "qt/QtLoop.h"
#include "qt/QtNetwork.h"
#include "qt/QtNoticePanel.h"
#include "qt/QtPasteboard.h"
#include "qt/QtRulesEditor.h"
#include "qt/QtScreens.h"
#include "qt/QtSetupView.h"
#include "qt/QtStatusItem.h"
#include "qt/QtUrlOpener.h"
#include "qt/SnapshotRenderer.h"
#include "system/Log.h"
#include "ui/Copy.h"

#include <QApplication>
#include <QDBusConnection>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

// Without a display nothing of Qt is used, yet its libraries would stay mapped for the life of the
// process: the agent beside this executable takes over the same process instead.
void becomeHeadlessAgent(char** argv) {
    const std::string agent = owl::runningBundlePath() + "/Contents/MacOS/" + std::string(owl::Names::agent);
    ::execv(agent.c_str(), argv);
    owl::log("headless: the agent " + agent + " did not start (" + std::strerror(errno) +
             "); running headless with Qt");
}

// Qt sets the locale from the environment anew as its application is made (setlocale(LC_ALL, "")),
// which in the plain C locale silences LANGUAGE again: the catalogues are chosen once more.
void useCataloguesAgain() {
    owl::Translation::use(owl::Translation::folderIn(owl::runningBundlePath()));
}

// Qt's own words (its dialogs' standard buttons, a line edit's menu) in the user's languages, in
// their order (LANGUAGE first), from Qt's catalogues where they are installed. English is Qt's own:
// met first, it ends the search, so a later language never replaces it.
void useQtCatalogue(QApplication& app, QTranslator& translator) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& name : QLocale::system().uiLanguages()) {
        const QLocale language(name);
        if (language.language() == QLocale::English || language.language() == QLocale::C) {
            return;
        }
        if (translator.load(QLatin1String("qtbase_") + language.name(), folder)) {
            app.installTranslator(&translator);
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    owl::Translation::use(owl::Translation::folderIn(owl::runningBundlePath()));
    if (const auto code = owl::answerCommandLine(argc, argv)) {
        return *code;
    }
    // The renderer comes before everything else, the running-copies check included: it must work
    // beside a running copy and leave the user's files alone.
    if (const auto snapshot = owl::processEnv("OWL_SNAPSHOT")) {
        return owl::runSnapshotRenderer(argc, argv, *snapshot);
    }
    owl::prepareFolders();
    const owl::DisplayChoice choice = owl::displayChoice();
    if (!choice.why.empty()) {
        owl::log(choice.why);
        std::fprintf(stderr, "%s: %s\n", std::string(owl::Names::display).c_str(), choice.why.c_str());
    }
    if (choice.platform) {
        ::setenv("QT_QPA_PLATFORM", choice.platform->c_str(), 1);
    }
    if (choice.headless) {
        becomeHeadlessAgent(argv);
        QCoreApplication app(argc, argv);
        useCataloguesAgain();
        owl::QtLoop loop;
        owl::QtAppShell shell(false);
        owl::QtNetwork network(false);
        owl::HeadlessRoles headless;
        owl::DesktopRoles roles = headless.roles(loop, shell, network);
        return owl::runOwlstay(roles, argc, argv);
    }

    // One identity wherever the desktop looks: the desktop file's name for the window class (X11's
    // WM_CLASS, through the instance name Qt takes from -name), the Wayland app id and the tray item, and
    // "Owlstay" in titles. Qt takes the arguments it knows out of the copy it is given.
    const QString appId = QString::fromUtf8(owl::Names::bundleID.data(), owl::Names::bundleID.size());
    QCoreApplication::setApplicationName(appId);
    QGuiApplication::setApplicationDisplayName(
        QString::fromUtf8(owl::Names::display.data(), owl::Names::display.size()));
    QGuiApplication::setDesktopFileName(appId);
    std::string nameOption = "-name";
    std::string instance(owl::Names::bundleID);
    std::vector<char*> qtArguments(argv, argv + argc);
    qtArguments.insert(qtArguments.begin() + 1, {nameOption.data(), instance.data()});
    int qtArgumentCount = static_cast<int>(qtArguments.size());
    qtArguments.push_back(nullptr);
    QApplication app(qtArgumentCount, qtArguments.data());
    useCataloguesAgain();
    QTranslator qtWords;
    useQtCatalogue(app, qtWords);
    QApplication::setWindowIcon(owl::appIcon());
    owl::QtLoop loop;
    owl::QtAppShell shell(true);
    // The hot key: an X11 grab on X11; on Wayland, where other clients' keys never reach a grab, the
    // desktop's global-shortcuts portal.
    const bool wayland =
        owl::waylandSession(owl::processEnv("WAYLAND_DISPLAY"), owl::processEnv("XDG_SESSION_TYPE"));
    std::unique_ptr<owl::HotkeyService> hotkeys;
    if (wayland) {
        hotkeys = std::make_unique<owl::PortalHotkeyService>(QDBusConnection::sessionBus(),
                                                             std::string(owl::Copy::hotkey));
    } else {
        hotkeys = std::make_unique<owl::XcbHotkeyService>(loop, owl::processEnv("DISPLAY"), false);
    }
    // The screen stays on through the desktop's screensaver service, else its portal (logind's idle
    // lock after both); on X11 the server's own screensaver is suspended too.
    owl::PortalIdleInhibit portalIdle(QDBusConnection::sessionBus());
    owl::ScreenSaverInhibit screenSaverIdle(QDBusConnection::sessionBus());
    std::unique_ptr<owl::XScreenSaver> xScreenSaver;
    if (const auto display = owl::processEnv("DISPLAY"); display && !wayland) {
        xScreenSaver = std::make_unique<owl::XScreenSaver>(*display);
    }
    owl::QtNetwork network(true);
    owl::QtScreens screens;
    owl::ThemeSounds sounds;
    owl::LocaleTime localTime;
    owl::QtUrlOpener browser;
    owl::QtAlerts alerts;
    owl::QtSetupView setupView;
    owl::QtStatusItem statusItem;
    owl::QtPasteboard pasteboard;
    owl::QtAboutPanel about;
    owl::QtRulesEditor rulesEditor;
    std::unique_ptr<owl::DesktopNotifier> desktopNotifier;
    owl::DesktopRoles roles{loop,      shell,        *hotkeys, network,   screens,    sounds,
                            localTime, browser,      alerts,   setupView, statusItem, pasteboard,
                            about,     &rulesEditor, {},       {}};
    roles.makeNotices = [&desktopNotifier, &appId](owl::PreferencesStore& preferences,
                                                   const std::optional<std::string>& runtime) {
        // Notices that cannot be placed, or that the user wants there too, go to the desktop's
        // notification service with the app's icon and the notice's own picture, the moon or the sun.
        const auto saved = [&runtime](const QImage& art, const std::string& name,
                                      const std::string& otherwise) -> std::string {
            const std::string png = runtime.value_or("") + "/" + name;
            return runtime && art.save(QString::fromStdString(png)) ? "file://" + png : otherwise;
        };
        desktopNotifier = std::make_unique<owl::DesktopNotifier>(
            QDBusConnection::sessionBus(),
            saved(owl::appIconImage(64, 1), "app-icon.png", appId.toStdString()),
            saved(owl::notificationPicture(owl::GlyphPainter::moonArt(owl::Glyph::lavender(), 64, 1), 64),
                  "notice-icon.png", "dialog-information"),
            saved(owl::notificationPicture(owl::GlyphPainter::sunArt(owl::Glyph::moonlight(), 64, 1), 64),
                  "notice-sun.png", "dialog-information"));
        return std::make_unique<owl::QtNoticePanel>(desktopNotifier.get(), [&preferences] {
            const auto value = preferences.get(owl::Names::bundleID, owl::Names::desktopNotificationsKey);
            return value && std::holds_alternative<bool>(*value) && std::get<bool>(*value);
        });
    };
    roles.screenWays = owl::desktopScreenWays(portalIdle, screenSaverIdle);
    if (xScreenSaver) {
        roles.screenWaysAlongside.push_back(xScreenSaver.get());
    }
    roles.openedAgain = [&statusItem] { statusItem.openMenuStartedAgain(); };
    return owl::runOwlstay(roles, argc, argv);
}
