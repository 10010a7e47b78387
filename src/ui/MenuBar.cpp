#include "ui/MenuBar.h"

#include "app/Names.h"
#include "install/LoginSwitch.h"
#include "logic/Durations.h"
#include "logic/Forecast.h"
#include "logic/Holds.h"
#include "logic/Readings.h"
#include "platform/AboutPanel.h"
#include "platform/Pasteboard.h"
#include "platform/StatusItem.h"
#include "system/TestMode.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace owl {

namespace {

// The menu's texts.
namespace text {
const std::string statusAwake = "Awake with the lid closed";
std::string statusAwakeLeft(const std::string& left) {
    return "Awake with the lid closed (" + left + " left)";
}
const std::string statusAsleep = "Sleeps when the lid closes";
const std::string statusUnknown = "Couldn’t read the sleep setting";
const std::string letItSleep = "Let it sleep when the lid closes";
const std::string stayAwakeLidClosed = "Stay awake with the lid closed";
const std::string hotkeyTaken = "⌃⌥⌘L is taken by another app";
const std::string stayAwakeFor = "Stay awake for";
const std::vector<std::pair<int, std::string>> hourChoices = {
    {1, "1 hour"}, {2, "2 hours"}, {4, "4 hours"}, {8, "8 hours"}};
const std::string untilOffTitle = "Until I turn it off";
const std::string sleepAnywayIf = "Sleep anyway if";
const std::string batteryGuardTitle = "Battery drops to " + std::to_string(Limits::batteryFloor) + "%";
const std::string heatGuardTitle = "Mac runs too hot";
const std::string offlineGuardTitle =
    "Offline for " + std::to_string(static_cast<int>(Limits::offlineFor / 60)) + " minutes";
const std::string unpluggedGuardTitle = "Unplugged";
const std::string screenOff = "Screen off when the lid closes";
const std::string setUpTitle = "Set up…";
const std::string appMenu(Names::display);
const std::string openAtLogin = "Open at login";
const std::string commandExample = std::string(Names::command) + " on 4h";
const std::string copyCommandTitle = "Copy “" + commandExample + "”";
const std::string installCommandMenu = "Install the " + std::string(Names::command) + " command…";
const std::string aboutTitle = "About " + std::string(Names::display);
const std::string checkForUpdatesTitle = "Check for updates…";
const std::string autoUpdatesTitle = "Check for updates automatically";
const std::string uninstallMenu = "Uninstall " + std::string(Names::display) + "…";
const std::string quitTitle = "Quit";
std::string held(const std::string& subject, const std::optional<std::string>& left) {
    return "Held by " + subject + (left ? " (" + *left + " left)" : "");
}
const std::string credits = "Made by " + std::string(Names::maker) + ". " + std::string(Names::site);
} // namespace text

constexpr std::string_view via = "menu";

} // namespace

MenuBar::MenuBar(MenuRoles roles, std::string commandPath)
    : roles_(roles), commandPath_(std::move(commandPath)) {
    build();
    roles_.statusItem.attach(menu_, [this] { menuWillOpen(); });
    refreshChoices();
    refreshStatus();
}

void MenuBar::build() {
    auto info = [this](std::string title) {
        MenuItem& item = menu_.add(std::move(title));
        item.enabled = false;
        return &item;
    };
    auto checkable = [](Menu& menu, const std::string& title, auto action) {
        MenuItem& item = menu.add(title);
        item.checkable = true;
        item.action = action;
        return &item;
    };

    statusLine_ = info("");
    heldLine_ = info("");
    forecastItem_ = info("");
    reasonLine_ = info("");
    menu_.addSeparator();

    toggleItem_ = &menu_.add("");
    toggleItem_->action = [this](const MenuItem&) { roles_.host.toggle(via); };
    hotkeyLine_ = info(text::hotkeyTaken);

    stayAwakeItem_ = &menu_.add(text::stayAwakeFor);
    Menu& hours = stayAwakeItem_->makeSubmenu();
    auto stayAwake = [this](const MenuItem& sender) {
        roles_.host.stayAwake(sender.tag == 0 ? std::nullopt : std::optional<int>(sender.tag), via);
    };
    for (const auto& [count, title] : text::hourChoices) {
        MenuItem* item = checkable(hours, title, stayAwake);
        item->tag = count;
        hourItems_.emplace_back(count, item);
    }
    hours.addSeparator();
    untilOffItem_ = checkable(hours, text::untilOffTitle, stayAwake);
    menu_.addSeparator();

    Menu& guards = menu_.add(text::sleepAnywayIf).makeSubmenu();
    auto flip = [this](MenuChoice choice) { return [this, choice](const MenuItem&) { flipChoice(choice); }; };
    batteryItem_ = checkable(guards, text::batteryGuardTitle, flip(MenuChoice::batteryGuard));
    heatItem_ = checkable(guards, text::heatGuardTitle, flip(MenuChoice::heatGuard));
    offlineItem_ = checkable(guards, text::offlineGuardTitle, flip(MenuChoice::offlineGuard));
    unpluggedItem_ = checkable(guards, text::unpluggedGuardTitle, flip(MenuChoice::unpluggedGuard));
    screenOffItem_ = checkable(menu_, text::screenOff, flip(MenuChoice::screenOffOnClose));
    menu_.addSeparator();

    auto setUp = [this](const MenuItem&) { roles_.host.showSetup(); };
    setUpItem_ = &menu_.add(text::setUpTitle);
    setUpItem_->action = setUp;

    Menu& app = menu_.add(text::appMenu).makeSubmenu();
    loginItem_ = checkable(app, text::openAtLogin,
                           [this](const MenuItem&) { roles_.login.set(!roles_.login.isOn()); });
    copyItem_ = &app.add(text::copyCommandTitle);
    copyItem_->action = [this](const MenuItem&) { copyCommand(); };
    installCommandItem_ = &app.add(text::installCommandMenu);
    installCommandItem_->action = setUp;
    app.addSeparator();
    app.add(text::aboutTitle).action = [this](const MenuItem&) { showAbout(); };
    app.add(text::checkForUpdatesTitle).action = [this](const MenuItem&) { roles_.host.checkForUpdates(); };
    autoUpdateItem_ =
        checkable(app, text::autoUpdatesTitle, [this](const MenuItem&) { roles_.host.toggleAutoUpdates(); });
    app.add(text::uninstallMenu).action = [this](const MenuItem&) { roles_.host.uninstall(); };

    MenuItem& quit = menu_.add(text::quitTitle);
    quit.key = KeyEquivalent{"q", false, false, true};
    quit.action = [this](const MenuItem&) { roles_.host.quit(); };
}

void MenuBar::refreshChoices() {
    const MenuChoices choices = roles_.host.menuChoices();
    batteryItem_->hidden = !choices.hasBattery;
    batteryItem_->on = choices.batteryGuard;
    heatItem_->on = choices.heatGuard;
    offlineItem_->on = choices.offlineGuard;
    unpluggedItem_->hidden = batteryItem_->hidden;
    unpluggedItem_->on = choices.unpluggedGuard;
    screenOffItem_->hidden = !choices.hasLid;
    screenOffItem_->on = choices.screenOffOnClose;
    loginItem_->on = roles_.login.isOn();
    setUpItem_->hidden = choices.setupComplete;
    std::error_code error;
    copyItem_->hidden = !std::filesystem::exists(commandPath_, error);
    installCommandItem_->hidden = !choices.offerInstallCommand;
    roles_.statusItem.sync();
}

void MenuBar::refreshStatus() {
    const MenuState state = roles_.host.menuState();
    const StatusLook look = statusLook(state.awake, state.awakeUntil, state.holds, state.now);

    if (shownSymbol_ != look.symbol) {
        roles_.statusItem.setImage(look.symbol);
        shownSymbol_ = look.symbol;
    }
    roles_.statusItem.setToolTip(look.text);
    statusLine_->title = look.text;

    autoUpdateItem_->hidden = !state.updatesRunning;
    autoUpdateItem_->on = state.autoUpdates;

    heldLine_->title = heldText(state.holds, state.now);
    heldLine_->hidden = heldLine_->title.empty();

    forecastItem_->title = forecastLine(state.forecast).value_or("");
    forecastItem_->hidden = forecastItem_->title.empty();

    const std::optional<std::string>& reason = state.reason ? state.reason : state.awayLine;
    reasonLine_->title = reason.value_or("");
    reasonLine_->hidden = !reason;

    toggleItem_->title = state.awake == true ? text::letItSleep : text::stayAwakeLidClosed;
    toggleItem_->enabled = state.awake.has_value();
    toggleItem_->key = state.hotkeyRegistered ? KeyEquivalent{"l", true, true, true} : KeyEquivalent{};
    hotkeyLine_->hidden = state.hotkeyRegistered;
    stayAwakeItem_->enabled = state.awake.has_value();

    const std::optional<TimerChoice> choice = pickedChoice(state.awake, state.awakeUntil, state.picked);
    for (auto& [count, item] : hourItems_) {
        item->on = choice && choice->kind == TimerChoice::Kind::hours && choice->hours == count;
    }
    untilOffItem_->on = choice && choice->kind == TimerChoice::Kind::untilOff;
    roles_.statusItem.sync();
}

void MenuBar::menuWillOpen() {
    roles_.host.prepareMenu();
    refreshChoices();
    refreshStatus();
}

std::string MenuBar::menuText() {
    refreshChoices();
    refreshStatus();
    return menuTextOf(menu_, shownSymbol_.value_or("none"), roles_.statusItem.toolTip());
}

IconVisibility MenuBar::iconVisibility() const {
    if (auto dry = dryIconVisibility(testMode(), processEnv)) {
        return *dry;
    }
    const std::optional<IconFacts> facts = roles_.statusItem.iconFacts();
    if (!facts) {
        return IconVisibility::hidden;
    }
    if (!facts->measurable) {
        return IconVisibility::unknown;
    }
    return judgeIconVisibility(facts->majorVersion, facts->windowVisible, facts->midpointOnScreen);
}

std::optional<ScreenRect> MenuBar::iconFrame() const {
    return roles_.statusItem.iconFrame();
}

void MenuBar::flipChoice(MenuChoice choice) {
    const MenuChoices choices = roles_.host.menuChoices();
    bool current = false;
    switch (choice) {
    case MenuChoice::batteryGuard:
        current = choices.batteryGuard;
        break;
    case MenuChoice::heatGuard:
        current = choices.heatGuard;
        break;
    case MenuChoice::offlineGuard:
        current = choices.offlineGuard;
        break;
    case MenuChoice::unpluggedGuard:
        current = choices.unpluggedGuard;
        break;
    case MenuChoice::screenOffOnClose:
        current = choices.screenOffOnClose;
        break;
    }
    roles_.host.setChoice(choice, !current);
    roles_.host.pollNow();
}

void MenuBar::copyCommand() {
    roles_.pasteboard.setText(text::commandExample);
    roles_.host.commandCopied();
}

void MenuBar::showAbout() {
    roles_.about.show(text::credits, std::string(Names::site));
}

std::string heldText(const std::vector<Hold>& holds, double now) {
    if (holds.empty()) {
        return {};
    }
    // Without a timer the expected end is the latest hold end, absent when any hold is open-ended.
    std::optional<std::string> left;
    if (const std::optional<double> end = expectedEnd(std::nullopt, holds)) {
        left = shortDuration(*end - now);
    }
    const std::string subject =
        holds.size() == 1 ? holds.front().name : std::to_string(holds.size()) + " sessions";
    return text::held(subject, left);
}

StatusLook statusLook(std::optional<bool> awake, std::optional<double> awakeUntil,
                      const std::vector<Hold>& holds, double now) {
    if (!awake) {
        return {text::statusUnknown, "questionmark.circle"};
    }
    if (!*awake) {
        return {text::statusAsleep, "moon"};
    }
    if (const std::optional<double> end = expectedEnd(awakeUntil, holds)) {
        return {text::statusAwakeLeft(shortDuration(*end - now)), "sun"};
    }
    return {text::statusAwake, "sun"};
}

namespace {

void appendItems(std::string& out, const Menu& menu, const std::string& indent) {
    for (const MenuItem& item : menu.items) {
        if (item.hidden) {
            continue;
        }
        out += '\n';
        out += indent;
        if (item.separator) {
            out += "───";
            continue;
        }
        out += item.on ? "✓ " : "  ";
        out += item.title;
        if (!item.key.key.empty()) {
            out += "    ";
            out += item.key.control ? "⌃" : "";
            out += item.key.option ? "⌥" : "";
            out += item.key.command ? "⌘" : "";
            for (char c : item.key.key) {
                out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
        }
        if (item.submenu) {
            out += "  ▸";
        }
        if (!item.enabled) {
            out += "    (disabled)";
        }
        if (item.submenu) {
            appendItems(out, *item.submenu, indent + "      ");
        }
    }
}

} // namespace

std::string menuTextOf(const Menu& menu, std::string_view symbol, std::string_view toolTip) {
    std::string out = "  [icon " + std::string(symbol) + ": " + std::string(toolTip) + "]";
    appendItems(out, menu, "  ");
    return out;
}

std::optional<IconVisibility> dryIconVisibility(bool testMode, const EnvLookup& env) {
    if (!testMode) {
        return std::nullopt;
    }
    const std::optional<std::string> value = env("OWL_DRY_ICON");
    return value ? iconVisibilityFromText(*value) : std::nullopt;
}

} // namespace owl
