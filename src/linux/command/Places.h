#pragma once

#include "system/ToolTable.h"

#include <string>

namespace owl::command {

// Where the command reads and writes: the app's own folders, as the app computes them.
struct Places {
    std::string support;
    std::string holds;
    std::string status;
    std::string events;
    std::string preferencesFolder;
};
Places places();

// The Owlstay.app whose helpers the command runs, most specific first: the bundle this program ships
// in, the bundle beside an installed bin (the package's lib/owlstay, or setup's link in
// ~/.local/lib/owlstay), then the applications folders. "" when none has helpers. Never found
// through a running process or a lock file: whoever could plant those would choose what runs.
std::string commandBundle(const std::string& executable);
// The bundle of the running command; empty where none is found.
std::string ownBundle();

// The tools of that bundle, chosen by the same table as the app's, with the test mode's stand-ins.
// In test mode a switching tool without a stand-in is an error, never the real one.
ToolTable commandTools();

// The path of tool name for running; ends the command when it cannot be trusted: in test mode, a
// switching tool that is no stand-in; running as root (when checkOwners), a file that somebody other
// than root can change (test mode outside sudo and pkexec is the caller's own choice).
std::string trustedTool(const ToolTable& tools, const std::string& name, bool checkOwners = true);

// Whether the caller runs in test mode with its own stand-ins (OWL_DRY_SLEEP=1, not under sudo or pkexec).
bool callersTestMode();

} // namespace owl::command
