/*
 * Builds the whole menu once and from then on only rewrites titles, check marks, keys and
 * visibility in place. Clicks go out to the host, the login switch, the pasteboard or the about
 * panel; the click handlers leave the menu items as they are, and refreshChoices and refreshStatus
 * later read the outcome back. Both end in syncIfChanged, which compares a flat snapshot of the
 * menu with the last one handed to the tray. The functions outside the class turn holds, state and
 * menu items into text and work from their arguments alone.
 */
#include "ui/MenuBar.h"

#include "base/Names.h"
#include "base/Text.h"
#include "logic/Durations.h"
#include "logic/Forecast.h"
#include "logic/Holds.h"
#include "logic/Readings.h"
#include "platform/AboutPanel.h"
#include "platform/Pasteboard.h"
#include "platform/StatusItem.h"
#include "system/TestMode.h"
#include "ui/Copy.h"
#include "ui/LoginSwitch.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace owl {

namespace {

constexpr std::string_view via = "menu";

} // namespace

MenuBar::MenuBar(MenuRoles roles, std::vector<std::string> commandPaths)
    : roles_(roles), commandPaths_(std::move(commandPaths)) {
    // The items must exist before anything else runs: both refreshes write through the item
    // pointers that build stores, without checking them for null.
    build();
    roles_.statusItem.attach(menu_, [this] { menuWillOpen(); });
    refreshChoices();
    refreshStatus();
}

// Keeps pointers to items while more are still being added, so Menu has to leave its items where
// they are when it grows. Runs once, from the constructor; a second run would append every item
// again.
void MenuBar::build() {
    auto info = [this](std::string title) {
        MenuItem& item = menu_.add(std::move(title));
        item.enabled = false;
        return &item;
    };
    // The action does not touch the check mark. The mark changes when a refresh reads the new
    // state from the host.
    auto checkable = [](Menu& menu, const std::string& title, auto action) {
        MenuItem& item = menu.add(title);
        item.checkable = true;
        item.action = action;
        return &item;
    };

    statusLine_ = info("");
    heldLine_ = info("");
    blockersLine_ = info("");
    forecastItem_ = info("");
    reasonLine_ = info("");
    menu_.addSeparator();

    toggleItem_ = &menu_.add("");
    toggleItem_->action = [this](const MenuItem&) { roles_.host.toggle(via); };
    hotkeyLine_ = info(std::string(Copy::hotkeyTaken));

    stayAwakeItem_ = &menu_.add(std::string(Copy::stayAwakeFor));
    Menu& hours = stayAwakeItem_->makeSubmenu();
    // One action serves the whole submenu and tells the choices apart by tag: a tag of 3 asks for
    // three hours, 0 for no time limit. The "until off" item is given no tag below, so it depends
    // on a new item's tag being 0.
    auto stayAwake = [this](const MenuItem& sender) {
        roles_.host.stayAwake(sender.tag == 0 ? std::nullopt : std::optional<int>(sender.tag), via);
    };
    for (const auto& [count, title] : Copy::hourChoices()) {
        MenuItem* item = checkable(hours, title, stayAwake);
        item->tag = count;
        hourItems_.emplace_back(count, item);
    }
    hours.addSeparator();
    untilOffItem_ = checkable(hours, std::string(Copy::untilOffTitle), stayAwake);

    Menu& rules = menu_.add(std::string(Copy::keepAwakeAutomatically)).makeSubmenu();
    // A fixed set of slots is made up front, hidden and untitled; refreshChoices fills them with
    // the current rules. The tag is the slot's index into ruleIds_, which is looked up at the
    // click, and the bounds check drops a click on a slot that no longer has a rule.
    for (std::size_t i = 0; i < Copy::menuRules; ++i) {
        MenuItem* item = checkable(rules, "", [this](const MenuItem& sender) {
            const auto slot = static_cast<std::size_t>(sender.tag);
            if (slot < ruleIds_.size()) {
                // Asks for the opposite of the mark the user saw, not of the host's present state.
                roles_.host.setRuleEnabled(ruleIds_[slot], !sender.on);
            }
        });
        item->tag = static_cast<int>(i);
        item->hidden = true;
        ruleItems_.push_back(item);
    }
    noRulesLine_ = &rules.add(std::string(Copy::noRules));
    noRulesLine_->enabled = false;
    rules.addSeparator();
    rules.add(std::string(Copy::editRules)).action = [this](const MenuItem&) { roles_.host.editRules(); };
    menu_.addSeparator();

    Menu& guards = menu_.add(std::string(Copy::sleepAnywayIf)).makeSubmenu();
    // Makes a separate action for each choice; choice is captured by value because the action
    // outlives this call.
    auto flip = [this](MenuChoice choice) { return [this, choice](const MenuItem&) { flipChoice(choice); }; };
    batteryItem_ = checkable(guards, Copy::batteryGuardTitle(), flip(MenuChoice::batteryGuard));
    heatItem_ = checkable(guards, std::string(Copy::heatGuardTitle), flip(MenuChoice::heatGuard));
    offlineItem_ = checkable(guards, Copy::offlineGuardTitle(), flip(MenuChoice::offlineGuard));
    unpluggedItem_ =
        checkable(guards, std::string(Copy::unpluggedGuardTitle), flip(MenuChoice::unpluggedGuard));
    screenOffItem_ = checkable(menu_, std::string(Copy::screenOff), flip(MenuChoice::screenOffOnClose));
    keepScreenItem_ = checkable(menu_, std::string(Copy::keepScreenOn), flip(MenuChoice::keepScreenOn));
    menu_.addSeparator();

    auto setUp = [this](const MenuItem&) { roles_.host.showSetup(); };
    setUpItem_ = &menu_.add(std::string(Copy::setUpTitle));
    setUpItem_->action = setUp;

    Menu& app = menu_.add(Copy::appMenu()).makeSubmenu();
    // Reads the switch again at the click, so a change made elsewhere since the last refresh is
    // not undone by an old check mark.
    loginItem_ = checkable(app, std::string(Copy::openAtLogin),
                           [this](const MenuItem&) { roles_.login.set(!roles_.login.isOn()); });
    copyItem_ = &app.add(Copy::copyCommandTitle());
    copyItem_->action = [this](const MenuItem&) { copyCommand(); };
    installCommandItem_ = &app.add(Copy::installCommandMenu());
    installCommandItem_->action = setUp;
    app.addSeparator();
    app.add(Copy::aboutTitle()).action = [this](const MenuItem&) { showAbout(); };
    app.add(std::string(Copy::checkForUpdatesTitle)).action = [this](const MenuItem&) {
        roles_.host.checkForUpdates();
    };
    autoUpdateItem_ = checkable(app, std::string(Copy::autoUpdatesTitle),
                                [this](const MenuItem&) { roles_.host.toggleAutoUpdates(); });
    app.add(Copy::uninstallMenu()).action = [this](const MenuItem&) { roles_.host.uninstall(); };

    MenuItem& quit = menu_.add(std::string(Copy::quitTitle));
    quit.key = KeyEquivalent{"q", false, false, true};
    quit.action = [this](const MenuItem&) { roles_.host.quit(); };
}

// Copies the host's settings into the items. Items that make no sense on this machine are hidden,
// not disabled: the battery and unplugged guards without a battery, the screen choice without a
// lid.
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
    keepScreenItem_->on = choices.keepScreenOn;
    loginItem_->on = roles_.login.isOn();
    setUpItem_->hidden = choices.setupComplete;
    // Shown as soon as one of the paths exists. The error_code overload reports a path that cannot
    // be examined as missing instead of throwing out of a menu refresh.
    copyItem_->hidden = std::none_of(commandPaths_.begin(), commandPaths_.end(), [](const std::string& path) {
        std::error_code error;
        return std::filesystem::exists(path, error);
    });
    installCommandItem_->hidden = !choices.offerInstallCommand;
    // Rebuilt in step with the visible slots, so ruleIds_[i] is the rule shown in ruleItems_[i].
    // With two rules, slots 0 and 1 are shown and the others hidden. Rules beyond the last slot do
    // not appear in the menu.
    ruleIds_.clear();
    for (std::size_t i = 0; i < ruleItems_.size(); ++i) {
        MenuItem& item = *ruleItems_[i];
        item.hidden = i >= choices.rules.size();
        if (item.hidden) {
            continue;
        }
        const RuleChoice& rule = choices.rules[i];
        ruleIds_.push_back(rule.id);
        // TRANSLATORS: a rule in the menu that holds the computer awake now; %s is the rule ("while
        // rsync runs").
        item.title = rule.holding ? fill(tr("%s  (holding now)"), {escapedControls(rule.title)})
                                  : escapedControls(rule.title);
        item.on = rule.enabled;
    }
    noRulesLine_->hidden = !choices.rules.empty();
    syncIfChanged();
}

// Writes the live state into the items. The icon and tooltip go to the status item only when they
// differ from the last ones sent; the menu's own lines are rewritten each time and left for
// syncIfChanged to compare.
void MenuBar::refreshStatus() {
    const MenuState state = roles_.host.menuState();
    const StatusLook look = statusLook(state.awake, state.awakeUntil, state.holds, state.now);

    if (shownSymbol_ != look.symbol) {
        roles_.statusItem.setImage(look.symbol);
        shownSymbol_ = look.symbol;
    }
    if (shownToolTip_ != look.text) {
        roles_.statusItem.setToolTip(look.text);
        shownToolTip_ = look.text;
    }
    statusLine_->title = look.text;

    autoUpdateItem_->hidden = !state.updatesRunning;
    autoUpdateItem_->on = state.autoUpdates;

    heldLine_->title = heldText(state.holds, state.now);
    heldLine_->hidden = heldLine_->title.empty();

    blockersLine_->title = state.blockers.empty() ? std::string() : Copy::alsoKeptAwakeBy(state.blockers);
    blockersLine_->hidden = state.blockers.empty();

    forecastItem_->title = forecastLine(state.forecast).value_or("");
    forecastItem_->hidden = forecastItem_->title.empty();

    // The away line appears only when there is no reason to show.
    const std::optional<std::string>& reason = state.reason ? state.reason : state.awayLine;
    reasonLine_->title = reason.value_or("");
    reasonLine_->hidden = !reason;

    // awake has three states. While it is unknown the title reads as if asleep, but the item is
    // disabled, as is the timer submenu.
    toggleItem_->title =
        state.awake == true ? std::string(Copy::letItSleep) : std::string(Copy::stayAwakeLidClosed);
    toggleItem_->enabled = state.awake.has_value();
    // The shortcut is displayed only while it is really registered; otherwise the line saying it
    // is taken appears instead.
    toggleItem_->key = state.hotkeyRegistered ? KeyEquivalent{"l", true, true, true} : KeyEquivalent{};
    hotkeyLine_->hidden = state.hotkeyRegistered;
    stayAwakeItem_->enabled = state.awake.has_value();

    // At most one kind of choice is marked. Without a picked choice every mark here is cleared,
    // and an hour count that matches no item marks none.
    const std::optional<TimerChoice> choice = pickedChoice(state.awake, state.awakeUntil, state.picked);
    for (auto& [count, item] : hourItems_) {
        item->on = choice && choice->kind == TimerChoice::Kind::hours && choice->hours == count;
    }
    untilOffItem_->on = choice && choice->kind == TimerChoice::Kind::untilOff;
    syncIfChanged();
}

namespace {

// Flattens the menu depth first, each item directly followed by its submenu's items. Hidden items
// are included, so showing or hiding one counts as a change; tags and actions are not, so changing
// only those triggers no sync.
template <typename Look>
void collectLook(const Menu& menu, std::vector<Look>& out) {
    for (const MenuItem& item : menu.items) {
        out.push_back(Look{item.title, item.on, item.enabled, item.hidden, item.key});
        if (item.submenu) {
            collectLook(*item.submenu, out);
        }
    }
}

} // namespace

void MenuBar::syncIfChanged() {
    // Handing the menu to the tray rebuilds its items there (and, for a StatusNotifierItem, tells the
    // host over D-Bus), which most polls have no reason to do.
    std::vector<ItemLook> look;
    // The previous snapshot's size is a good guess, as the number of items stays fixed after
    // build.
    look.reserve(syncedLook_.size());
    collectLook(menu_, look);
    if (look == syncedLook_) {
        return;
    }
    syncedLook_ = std::move(look);
    roles_.statusItem.sync();
}

void MenuBar::menuWillOpen() {
    // The host prepares first so that both refreshes read what it has just brought up to date.
    roles_.host.prepareMenu();
    refreshChoices();
    refreshStatus();
}

// Refreshes first, so the text describes the present state and not the one from the last poll or
// opening.
std::string MenuBar::menuText() {
    refreshChoices();
    refreshStatus();
    return menuTextOf(menu_, shownSymbol_.value_or("none"), roles_.statusItem.toolTip());
}

// A dry-run answer wins over the real icon. Otherwise no facts at all means hidden, facts that
// cannot be measured mean unknown, and only measurable ones are judged.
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

bool MenuBar::trayMissing() const {
    return roles_.statusItem.hostMissing();
}

std::optional<ScreenRect> MenuBar::iconFrame() const {
    return roles_.statusItem.iconFrame();
}

void MenuBar::flipChoice(MenuChoice choice) {
    // The current value comes from the host, not from the item's mark, which may be older.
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
    case MenuChoice::keepScreenOn:
        current = choices.keepScreenOn;
        break;
    }
    roles_.host.setChoice(choice, !current);
    // Polls after the setting is stored, so the new value takes part at once instead of at the
    // next regular poll.
    roles_.host.pollNow();
}

void MenuBar::copyCommand() {
    roles_.pasteboard.setText(Copy::commandExample());
    roles_.host.commandCopied();
}

void MenuBar::showAbout() {
    roles_.about.show(Copy::credits(), std::string(Names::site));
}

// Names only the first hold and passes the total count along for the rest. With now at 1000 and
// the latest end at 4600, the remaining time is made from 3600; an open-ended hold leaves the time
// out.
std::string heldText(const std::vector<Hold>& holds, double now) {
    if (holds.empty()) {
        return {};
    }
    // Without a timer the expected end is the latest hold end, absent when any hold is open-ended.
    std::optional<std::string> left;
    if (const std::optional<double> end = expectedEnd(std::nullopt, holds)) {
        left = shownDuration(*end - now);
    }
    const Hold& first = holds.front();
    std::string name = first.why ? first.name + " — " + *first.why : first.name;
    if (first.rule) {
        // TRANSLATORS: what holds the computer awake, in "Held by %s": a rule ("while rsync runs").
        name = fill(tr("rule: %s"), {name});
    }
    // Control characters are escaped last, so the hold's name, its reason and the rule prefix are
    // all covered.
    return Copy::held(Copy::heldSubject(holds.size(), escapedControls(name)),
                      left ? std::optional<std::string_view>(*left) : std::nullopt);
}

// Unlike heldText, this passes the timer's end to expectedEnd together with the holds. Unknown and
// asleep return early, so a leftover end time never shows beside them.
StatusLook statusLook(std::optional<bool> awake, std::optional<double> awakeUntil,
                      const std::vector<Hold>& holds, double now) {
    if (!awake) {
        return {std::string(Copy::statusUnknown), "questionmark.circle"};
    }
    if (!*awake) {
        return {std::string(Copy::statusAsleep), "moon"};
    }
    if (const std::optional<double> end = expectedEnd(awakeUntil, holds)) {
        return {Copy::statusAwakeLeft(shownDuration(*end - now)), "sun"};
    }
    return {std::string(Copy::statusAwake), "sun"};
}

namespace {

// A hidden item is skipped before its line break, and its submenu goes with it. Each level adds
// six spaces: top-level items start after two, their submenus after eight.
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
        // The blank alternative is as wide as the mark, so titles line up whether checked or not.
        out += item.on ? "✓ " : "  ";
        out += item.title;
        if (!item.key.key.empty()) {
            out += "    ";
            out += Copy::keyText(item.key.control, item.key.option, item.key.command, item.key.key);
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

// An empty result means "use the real icon": outside test mode the variable is not even read, and
// in test mode it may be unset.
std::optional<IconVisibility> dryIconVisibility(bool testMode, const EnvLookup& env) {
    if (!testMode) {
        return std::nullopt;
    }
    const std::optional<std::string> value = env("OWL_DRY_ICON");
    return value ? iconVisibilityFromText(*value) : std::nullopt;
}

} // namespace owl
