/*
 * Builds the cards of the setup window as plain data: a title, rows and button labels, with
 * nothing shown or stored here. The wording comes from Copy; body, note and loginBox turn it into
 * rows by way of cardPieces, which separates code from prose. Rows are pushed in a fixed order and
 * some depend on the arguments, so a change of state means building a new card.
 */
#include "install/SetupCards.h"

#include "ui/Copy.h"

namespace owl {

namespace {

constexpr std::string_view noBreakSpace = "\u00A0";
constexpr std::string_view wordJoiner = "\u2060";

// Works byte by byte, which is sound for UTF-8, as neither a space nor a hyphen occurs inside a
// longer sequence. "pmset -a" becomes pmset, a no-break space, a hyphen, a word joiner and a. The
// result is for display: a shell would not read it as the same words.
std::string unbreakable(std::string_view code) {
    std::string out;
    for (const char c : code) {
        if (c == ' ') {
            out += noBreakSpace;
        } else {
            out += c;
            if (c == '-') {
                out += wordJoiner;
            }
        }
    }
    return out;
}

CardText body(std::string_view text) {
    return CardText{cardPieces(text), TextSize::regular, TextTone::primary};
}

// Off and disabled where the app cannot open at login from where it runs.
CardCheckBox loginBox(const LoginBoxState& login) {
    // A read-only volume overrides login.checked, so the box does not start ticked where it is
    // disabled.
    if (login.readOnlyVolume) {
        return CardCheckBox{SetupBox::login, cardPieces(Copy::openAtLoginNeedsApplications()), false, false};
    }
    return CardCheckBox{SetupBox::login, cardPieces(Copy::openAtLogin), login.checked, true};
}

CardText note(std::string_view text) {
    return CardText{cardPieces(text), TextSize::small, TextTone::secondary};
}

} // namespace

// code flips at each backtick, also where the piece before it is empty, so "`ls` lists" gives ls
// as code and " lists" as plain text. After an unclosed backtick the rest counts as code.
std::vector<TextPiece> cardPieces(std::string_view text) {
    std::vector<TextPiece> pieces;
    bool code = false;
    for (;;) {
        const auto tick = text.find('`');
        // With no backtick left, tick is npos and substr takes the whole rest.
        const std::string_view piece = text.substr(0, tick);
        if (!piece.empty()) {
            pieces.push_back(TextPiece{code ? unbreakable(piece) : std::string(piece), code});
        }
        if (tick == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(tick + 1);
        code = !code;
    }
}

SetupCard setupCard(SetupMode mode, const LoginBoxState& login, bool packagedCommand, bool hotkeyWorks) {
    SetupCard card;
    // noSwitch returns a card of its own, without this button.
    card.secondaryButton = std::string(Copy::skipForNow);
    switch (mode) {
    case SetupMode::finish: {
        card.title = Copy::finishSettingUp();
        card.rows.push_back(body(Copy::setupIntro()));
        if (!packagedCommand) {
            card.rows.push_back(
                CardCheckBox{SetupBox::cli, cardPieces(Copy::installCommandBox()), true, true});
        }
        card.rows.push_back(loginBox(login));
        card.rows.push_back(note(Copy::ruleNote));
        card.defaultButton = std::string(Copy::finishSetup);
        break;
    }
    case SetupMode::finishOwn:
        card.title = Copy::finishSettingUp();
        card.rows.push_back(body(packagedCommand ? Copy::ownPackagedIntro() : Copy::ownSetupIntro()));
        card.rows.push_back(body(Copy::pressOrClick(Copy::layout(), hotkeyWorks)));
        if (!packagedCommand) {
            card.rows.push_back(
                CardCheckBox{SetupBox::cli, cardPieces(Copy::installOwnCommandBox()), true, true});
        }
        card.rows.push_back(loginBox(login));
        // Unticked at first: the session's own switch works here, so the rule is an extra the user
        // must choose.
        card.rows.push_back(CardCheckBox{SetupBox::ssh, cardPieces(Copy::sshBox), false, true});
        card.rows.push_back(note(Copy::sshNote));
        card.defaultButton = std::string(Copy::finishSetup);
        break;
    case SetupMode::updateCommand:
        card.title = Copy::updateCommandTitle();
        card.rows.push_back(body(Copy::updateCommandMessage));
        card.defaultButton = std::string(Copy::update);
        break;
    case SetupMode::installCommand:
        card.title = Copy::installCommandTitle();
        card.rows.push_back(body(Copy::installCommandMessage));
        card.defaultButton = std::string(Copy::install);
        break;
    case SetupMode::noSwitch:
        // No reason reaches this function, so the empty string leaves out the row that would give
        // it.
        return noSwitchCard("");
    }
    return card;
}

SetupCard doneCard(SetupMode mode, const std::optional<std::string>& noteText, bool hotkeyWorks) {
    SetupCard card;
    if (mode == SetupMode::finish || mode == SetupMode::finishOwn) {
        card.title = Copy::livesInMenuBar();
        card.rows.push_back(body(Copy::pressOrClick(Copy::layout(), hotkeyWorks)));
    } else {
        card.title = Copy::commandReady();
    }
    if (noteText) {
        card.rows.push_back(note(*noteText));
    }
    card.defaultButton = std::string(Copy::done);
    return card;
}

SetupCard noSwitchCard(const std::string& reason) {
    SetupCard card;
    card.title = std::string(Copy::noLoginManagerTitle);
    card.rows.push_back(body(Copy::noLoginManagerMessage));
    if (!reason.empty()) {
        card.rows.push_back(note(reason));
    }
    card.rows.push_back(body(Copy::noLoginManagerSetup));
    card.defaultButton = std::string(Copy::done);
    return card;
}

SetupCard terminalCard(const std::string& command, bool copied) {
    SetupCard card;
    card.title = std::string(Copy::noPromptTitle);
    card.rows.push_back(body(Copy::noPromptMessage));
    // Built directly and not through cardPieces: the command must keep its plain spaces, hyphens
    // and backticks to work when pasted into a terminal.
    card.rows.push_back(CardText{{TextPiece{command, true}}, TextSize::regular, TextTone::primary});
    if (copied) {
        card.rows.push_back(note(Copy::copiedCommand));
    }
    card.secondaryButton = std::string(Copy::skipForNow);
    card.defaultButton = std::string(Copy::copyCommandButton);
    return card;
}

} // namespace owl
