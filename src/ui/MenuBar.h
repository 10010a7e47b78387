#pragma once

#include "base/Environment.h"
#include "logic/Hold.h"
#include "logic/IconVisibility.h"
#include "platform/ScreenRect.h"
#include "ui/MenuHost.h"
#include "ui/MenuModel.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace owl {

class AboutPanel;
class LoginSwitch;
class Pasteboard;
class StatusItem;

// The roles the menu bar works with; it keeps references, the caller keeps the objects alive.
struct MenuRoles {
    MenuHost& host;
    StatusItem& statusItem;
    Pasteboard& pasteboard;
    AboutPanel& about;
    LoginSwitch& login;
};

// The status item and its menu. Everything it shows is read from the host when refreshed; every
// choice becomes a call on the host, the login switch, the pasteboard or the About panel.
// Main thread only.
class MenuBar {
public:
    // Builds the whole menu, attaches it to the status item and refreshes it once. commandPaths are
    // where an installed command-line tool may live.
    MenuBar(MenuRoles roles, std::vector<std::string> commandPaths);
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    // Brings the guard, option and setup items up to date.
    void refreshChoices();
    // Brings the icon, the information lines, the switch and the timer checkmarks up to date.
    void refreshStatus();
    // The menu is about to drop down.
    void menuWillOpen();
    // Refreshes (without preparing) and returns the visible menu as plain text.
    std::string menuText();
    // Whether the icon can be seen.
    IconVisibility iconVisibility() const;
    // The icon's screen rectangle; absent when it has no window.
    std::optional<ScreenRect> iconFrame() const;
    // The desktop has no tray to show the icon in.
    bool trayMissing() const;

    // The model, for presentations and tests.
    const Menu& menu() const { return menu_; }

private:
    // What a presentation shows of one item; the menu is handed on only when some of it changed.
    struct ItemLook {
        std::string title;
        bool on = false;
        bool enabled = true;
        bool hidden = false;
        KeyEquivalent key;
        bool operator==(const ItemLook&) const = default;
    };

    void build();
    void syncIfChanged();
    void flipChoice(MenuChoice choice);
    void copyCommand();
    void showAbout();

    MenuRoles roles_;
    std::vector<std::string> commandPaths_;
    Menu menu_;
    std::optional<std::string> shownSymbol_;
    std::optional<std::string> shownToolTip_;
    std::vector<ItemLook> syncedLook_;
    MenuItem* statusLine_ = nullptr;
    MenuItem* heldLine_ = nullptr;
    MenuItem* blockersLine_ = nullptr;
    MenuItem* forecastItem_ = nullptr;
    MenuItem* reasonLine_ = nullptr;
    MenuItem* toggleItem_ = nullptr;
    MenuItem* hotkeyLine_ = nullptr;
    MenuItem* stayAwakeItem_ = nullptr;
    std::vector<std::pair<int, MenuItem*>> hourItems_;
    MenuItem* untilOffItem_ = nullptr;
    std::vector<MenuItem*> ruleItems_; // fixed slots, hidden when unused
    std::vector<std::string> ruleIds_; // the rule each shown slot stands for
    MenuItem* noRulesLine_ = nullptr;
    MenuItem* batteryItem_ = nullptr;
    MenuItem* heatItem_ = nullptr;
    MenuItem* offlineItem_ = nullptr;
    MenuItem* unpluggedItem_ = nullptr;
    MenuItem* screenOffItem_ = nullptr;
    MenuItem* keepScreenItem_ = nullptr;
    MenuItem* loginItem_ = nullptr;
    MenuItem* setUpItem_ = nullptr;
    MenuItem* copyItem_ = nullptr;
    MenuItem* installCommandItem_ = nullptr;
    MenuItem* autoUpdateItem_ = nullptr;
};

// Who holds the machine awake: "Held by NAME (2h left)", "Held by 3 sessions"; empty without holds.
std::string heldText(const std::vector<Hold>& holds, double now);

// The status line and icon name for the awake state.
struct StatusLook {
    std::string text;
    std::string symbol; // "sun", "moon" or "questionmark.circle"
};
StatusLook statusLook(std::optional<bool> awake, std::optional<double> awakeUntil,
                      const std::vector<Hold>& holds, double now);

// The menu as text: a header naming the icon and tool tip, then every visible item.
std::string menuTextOf(const Menu& menu, std::string_view symbol, std::string_view toolTip);

// The test-mode override of the icon's visibility: OWL_DRY_ICON when it names a visibility.
std::optional<IconVisibility> dryIconVisibility(bool testMode, const EnvLookup& env);

} // namespace owl
