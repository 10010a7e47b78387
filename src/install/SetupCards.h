#pragma once

#include "install/Plans.h"
#include "platform/SetupView.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace owl {

// text cut at every backtick into plain and code pieces, the backticks dropped. In code every space
// becomes a no-break space and every hyphen is followed by a word joiner, so code never breaks
// across lines. Empty pieces are left out.
std::vector<TextPiece> cardPieces(std::string_view text);

// How the "Open at login" box of the finish card starts.
struct LoginBoxState {
    bool checked = true;
    bool readOnlyVolume = false; // the app cannot open at login from where it runs: box off and disabled
};

// The card that offers mode. The finish card holds the cli box (ticked) and the login box.
// With packagedCommand the package's command is the command: no box to install a second one.
SetupCard setupCard(SetupMode mode, const LoginBoxState& login, bool packagedCommand = false,
                    bool hotkeyWorks = true);

// The card shown once a setup in mode is done, with the installer's note when it has one.
SetupCard doneCard(SetupMode mode, const std::optional<std::string>& note, bool hotkeyWorks = true);

// The card shown when the password prompt cannot open: the command that does the same setup from a
// terminal, and once copied a line saying so.
SetupCard terminalCard(const std::string& command, bool copied);

// Where nothing can keep the computer awake: why, and no password asked.
SetupCard noSwitchCard(const std::string& reason);

} // namespace owl
