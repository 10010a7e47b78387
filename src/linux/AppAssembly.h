#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace owl {

class AboutPanel;
class Alerts;
class AppShell;
class HotkeyService;
class LocalTime;
class Loop;
class Network;
class NoticePanel;
class Pasteboard;
class ScreenWay;
class PreferencesStore;
class RulesEditor;
class Screens;
class SetupView;
class Sounds;
class StatusItem;
class UrlOpener;

// The roles that differ between the tray app and the headless agent: those that show something, or
// stand in for it without a display. Everything else both build alike (runOwlstay).
struct DesktopRoles {
    Loop& loop;
    AppShell& shell;
    HotkeyService& hotkeys;
    Network& network;
    Screens& screens;
    Sounds& sounds;
    LocalTime& localTime;
    UrlOpener& browser;
    Alerts& alerts;
    SetupView& setupView;
    StatusItem& statusItem;
    Pasteboard& pasteboard;
    AboutPanel& about;
    // The rules window; none where the app has no windows.
    RulesEditor* rulesEditor = nullptr;
    // The notices, made once the preferences (which may send them to the desktop's notification
    // service too) and the private runtime folder (absent when unusable) exist.
    std::function<std::unique_ptr<NoticePanel>(PreferencesStore&, const std::optional<std::string>& runtime)>
        makeNotices;
    // What starting the app again while it runs does besides the controller's own answer; may be empty.
    std::function<void()> openedAgain;
    // The desktop's ways of keeping the screen on, tried in this order before logind's idle lock, and
    // those taken as well, whichever of them took.
    std::vector<ScreenWay*> screenWays = {};
    std::vector<ScreenWay*> screenWaysAlongside = {};
    // No window to keep responsive: a poll's readings (files, and logind's answers within seconds) are
    // gathered on the loop's own thread.
    bool readsOnLoop = false;
};

// Answers the command line before anything starts, so help, the version and a typo touch nothing:
// the exit status when the process ends here.
std::optional<int> answerCommandLine(int argc, char** argv);

// Creates the log's folder and closes what an older version left readable.
void prepareFolders();

// Builds the rest of the app around roles and runs it until it quits; answers the exit status.
int runOwlstay(DesktopRoles& roles, int argc, char** argv);

} // namespace owl
