#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace owl {

// The absolute paths of the system tools the core runs, and the platform's admin group.
// "pmset" is the copy that switches the setting through sudo or the admin prompt; "pmset-read" is
// the one run without root (-g, sleepnow, displaysleepnow). On macOS both are the system's pmset.
struct ToolTable {
    std::map<std::string, std::string, std::less<>> paths;
    std::string adminGroup;
    // pmset-read may switch for the user itself, with an own inhibitor where the system allows one;
    // it exits with Statuses::pmsetNeedsRoot when only the root switch can (Linux).
    bool ownSwitch = false;

    // The path of tool name; "" when the platform has none.
    std::string path(std::string_view name) const;
};

// The macOS tools at their system paths.
ToolTable macOSTools();

// The Linux tools: system tools at their Debian paths, the helpers inside the bundle. The switching
// pmset is the copy setup installs root-owned, or the bundle's own where packagedPmset finds one.
ToolTable linuxTools(const std::string& bundlePath);

// The bundle's pmset helper where a package manager installed the bundle (logic/Packaged) and the
// helper, like every folder above it, belongs to root and is writable by nobody else: a sudoers
// rule may name it as it is. Absent otherwise.
std::optional<std::string> packagedPmset(const std::string& bundlePath);

// Whether path and every folder above it belong to root and are writable by nobody else.
bool rootOwnedChain(const std::string& path);

// Test mode only: every tool with a file DIR/<name> resolves there instead.
ToolTable withDryTools(ToolTable table, const std::string& dir);

// The table of this platform, with OWL_DRY_TOOLS applied in test mode.
ToolTable hostTools(const std::string& bundlePath);

} // namespace owl
