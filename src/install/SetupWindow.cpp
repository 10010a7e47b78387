/*
 * Runs the app's one setup window: it picks a card for the current state, runs the install behind
 * the default button and shows the result. show() fixes the mode, and setUp(), finished() and
 * focused() work from it until the window is shown anew. Install outcomes go through finished(),
 * which keeps the card, reports a failure, switches to a terminal command or ends on the done
 * card. While a terminal command waits, regaining focus checks the sudo rule and may complete the
 * setup. showingDone_ and terminalCommand_ decide what the default button does, so a change of
 * card must keep them in step.
 */
#include "install/SetupWindow.h"

#include "base/Names.h"
#include "install/SetupCards.h"
#include "install/SetupChecks.h"
#include "platform/Alerts.h"
#include "system/Log.h"
#include "system/Prefs.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace owl {

std::optional<double> dryCloseSetup(bool testMode, const EnvLookup& env) {
    if (!testMode) {
        return std::nullopt;
    }
    const auto value = env("OWL_DRY_CLOSE_SETUP");
    if (!value || value->empty()) {
        return std::nullopt;
    }
    std::string_view text = *value;
    // from_chars takes no plus sign; only one may stand before the digits.
    if (text.front() == '+') {
        // "+5" is parsed as "5", while a lone "+" and "+-5" give nothing.
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') {
            return std::nullopt;
        }
    }
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds, std::chars_format::general);
    // The whole text must be used up: "2.5s" stops at the s and is refused. from_chars also reads
    // "inf" and "nan", hence the finite test. "-3" passes, and show() raises it to 0.
    if (error != std::errc() || stop != end || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    return seconds;
}

SetupWindow::SetupWindow(SetupView& view, Loop& loop, Alerts& alerts, PreferencesStore& preferences,
                         SetupChecks& checks, Installer& installer, SetupActions actions,
                         std::optional<double> closeAfter)
    : view_(view), loop_(loop), alerts_(alerts), preferences_(preferences), checks_(checks),
      installer_(installer), actions_(std::move(actions)), closeAfter_(closeAfter) {
    // These callbacks hold a bare this, so the destructor has to replace them: the view is only
    // borrowed and can outlive this object.
    view_.setEvents(SetupView::Events{
        [this] { defaultButton(); },
        [this] { close(); },
        [this] { windowWillClose(); },
        [this] { focused(); },
    });
}

SetupWindow::~SetupWindow() {
    // The timer's task captures this too and must not stay pending.
    if (closeTimer_) {
        loop_.cancel(*closeTimer_);
    }
    view_.setEvents({});
}

bool SetupWindow::isVisible() const {
    return view_.exists() && view_.isVisible();
}

void SetupWindow::bringToFront() {
    if (isVisible()) {
        view_.bringToFront();
    }
}

void SetupWindow::show() {
    if (isVisible()) {
        view_.bringToFront();
        return;
    }
    if (actions_.offerMove && actions_.offerMove()) {
        return; // the copy in the applications folder shows setup itself
    }
    // A view that exists but is hidden gets used again; one is created only where there is none.
    if (!view_.exists() && !view_.create(Names::display)) {
        log("setup: no display, the setup window can't open");
        return;
    }

    mode_ = checks_.setupMode();
    LoginBoxState login;
    if (mode_ == SetupMode::finish || mode_ == SetupMode::finishOwn) {
        // An error telling where the app runs from counts as a writable place.
        const auto readOnly = actions_.onReadOnlyVolume ? actions_.onReadOnlyVolume() : std::nullopt;
        if (readOnly.value_or(false)) {
            log("setup: running from a read-only disk, open at login stays off");
            login.readOnlyVolume = true;
        } else if (Prefs::setupShown(preferences_)) {
            // The box follows the real login state only once an earlier close was recorded; until
            // then it keeps the default of LoginBoxState.
            login.checked = actions_.loginIsOn && actions_.loginIsOn();
        }
    }
    const bool finish = mode_ == SetupMode::finish || mode_ == SetupMode::finishOwn;
    loginBoxEnabled_ = finish && !login.readOnlyVolume;
    // A command left from an earlier opening would make the default button copy it instead of
    // starting the install.
    terminalCommand_.reset();
    // Nothing to set up where nothing can switch: the card says why and its one button closes it.
    showingDone_ = mode_ == SetupMode::noSwitch;
    SetupCard card =
        showingDone_ ? noSwitchCard(checks_.noSwitchReason().value_or(""))
                     // The package's command is the command: a second copy would shadow it and outlive it.
                     : setupCard(mode_, login, checks_.packagedCommandInPlace(), hotkeyWorks_);
    view_.setCard(card);
    view_.center();
    view_.bringToFront();
    view_.focusDefaultButton();
    log("setup window open (" + std::string(setupModeName(mode_)) +
        "), default button: " + (card.defaultButton.empty() ? std::string("none") : card.defaultButton));

    if (closeAfter_) {
        // Showing the window again restarts the countdown, so an older timer can't close it early.
        if (closeTimer_) {
            loop_.cancel(*closeTimer_);
        }
        closeTimer_ = loop_.postAfter(std::max(0.0, *closeAfter_), [this] {
            // The timer has fired, so its id is dropped before anything could try to cancel it.
            closeTimer_.reset();
            if (isVisible()) {
                view_.close();
            }
        });
    }
}

void SetupWindow::defaultButton() {
    if (showingDone_) {
        close();
    } else if (terminalCommand_) {
        if (actions_.copyText) {
            actions_.copyText(*terminalCommand_);
        }
        // terminalCommand_ stays set: a further press copies again, and focused() keeps looking
        // for the rule.
        view_.setCard(terminalCard(*terminalCommand_, true));
        view_.focusDefaultButton();
    } else {
        setUp();
    }
}

void SetupWindow::setUp() {
    const bool own = mode_ == SetupMode::finishOwn;
    const bool finish = mode_ == SetupMode::finish || own;
    // With the session's own switch the rule is optional and follows the ssh box; in the finish
    // mode it is always installed.
    const bool rule = mode_ == SetupMode::finish || (own && view_.isChecked(SetupBox::ssh));
    const bool tool = !checks_.packagedCommandInPlace() && (finish ? view_.isChecked(SetupBox::cli) : true);
    // No root where none is needed: the session's own switch, and a command that lives in ~/.local/bin.
    const bool userPlace = !rule && (own || checks_.installedCommand() == checks_.paths().userCommand);
    // In finishOwn with the ssh box clear, rule is false and userPlace true, so installOwn() runs.
    // Ticking the box makes rule true, and install() then handles the rule and the command
    // together.
    const Installer::Outcome outcome =
        userPlace ? installer_.installOwn(tool) : installer_.install(rule, tool);
    // Kept in a member because a terminal install completes later, through focused(), and still
    // needs this choice. The reset stops an older choice from being applied when the box is
    // disabled.
    loginWanted_.reset();
    if (finish && loginBoxEnabled_) {
        loginWanted_ = view_.isChecked(SetupBox::login);
    }
    finished(outcome, finish);
}

// Only the done outcome gets past the switch. After a cancel or a failure the card and its state
// stay as they were, so the default button can try again.
void SetupWindow::finished(const Installer::Outcome& outcome, bool finish) {
    switch (outcome.kind) {
    case Installer::Outcome::Kind::cancelled:
        return;
    case Installer::Outcome::Kind::failed: {
        const Alert alert{outcome.failure, "", {}, Alert::Style::warning};
        if (view_.exists()) {
            view_.showSheet(alert);
        } else {
            alerts_.run(alert);
        }
        return;
    }
    case Installer::Outcome::Kind::noPrompt:
        // For this outcome the failure field carries the command to show, not an error text.
        terminalCommand_ = outcome.failure;
        view_.setCard(terminalCard(*terminalCommand_, false));
        view_.focusDefaultButton();
        log("setup: showing the terminal command");
        return;
    case Installer::Outcome::Kind::done:
        break;
    }

    terminalCommand_.reset();
    if (finish && loginWanted_ && actions_.setLogin) {
        // Without loginIsOn the state counts as off, so only a wish for on then reaches setLogin.
        const bool on = actions_.loginIsOn && actions_.loginIsOn();
        if (*loginWanted_ != on) {
            actions_.setLogin(*loginWanted_);
        }
    }
    showingDone_ = true;
    view_.setCard(doneCard(mode_, outcome.note, hotkeyWorks_));
    view_.focusDefaultButton();
}

// The cheap tests come first, so sudo is asked only while a visible window waits on a terminal
// command. checkRule() is used because ruleWorks() could repeat an answer from before the command
// ran.
void SetupWindow::focused() {
    // Back from the terminal: the rule may be in place now.
    if (!terminalCommand_ || !isVisible() || checks_.checkRule().status != 0) {
        return;
    }
    log("setup: the rule works now (installed from a terminal)");
    finished(Installer::Outcome::done(), mode_ == SetupMode::finish || mode_ == SetupMode::finishOwn);
}

void SetupWindow::close() {
    if (view_.exists()) {
        view_.close();
    }
}

// Skipping setup counts as well: any close the view reports marks it as shown and as offered for
// this version. Both are stored before onClose_ runs, so the handler can rely on them.
void SetupWindow::windowWillClose() {
    Prefs::setSetupShown(preferences_, true);
    Prefs::setSetupOfferedFor(preferences_, std::string(Names::version));
    if (onClose_) {
        onClose_();
    }
}

} // namespace owl
