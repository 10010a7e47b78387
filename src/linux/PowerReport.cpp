/*
 * Builds the report texts as plain strings from values the caller passes in; nothing here asks the
 * system for its state. The settings text takes a definite bool, while the registry listing takes
 * optionals and lets addFlag decide line by line what appears.
 */
#include "linux/PowerReport.h"

namespace owl {

namespace {

// Appends one indented line to text, or nothing when value is absent, so an unknown fact is not
// shown as No. SleepDisabled with true gives "SleepDisabled" = Yes, quotes around the name
// included.
void addFlag(std::string& text, const char* name, const std::optional<bool>& value) {
    if (value) {
        text += std::string("    \"") + name + "\" = " + (*value ? "Yes" : "No") + "\n";
    }
}

} // namespace

std::string pmsetSettingsText(bool sleepDisabled) {
    return std::string("System-wide power settings:\n SleepDisabled\t\t") + (sleepDisabled ? "1" : "0") +
           "\n";
}

std::string pmsetUsage() {
    return "Usage: pmset -g\n"
           "       pmset -g switch\n"
           "       pmset -a disablesleep 0|1\n"
           "       pmset sleepnow\n"
           "       pmset displaysleepnow\n"
           "  -g                   show the system-wide power settings\n"
           "  -g switch            which inhibitor a switch takes: own (this session's, no\n"
           "                       password) or root (through sudo; exit status 3 asks for it);\n"
           "                       none: why, where no login manager answers (exit status 4)\n"
           "  -a disablesleep 1    keep the machine awake, also with the lid closed\n"
           "  -a disablesleep 0    let it sleep normally again\n"
           "  sleepnow             suspend now\n"
           "  displaysleepnow      turn the displays off now\n";
}

// The header and braces are written whatever is known, so a registry with all three values absent
// still gives a complete, empty block.
std::string registryText(const PowerRegistry& registry) {
    std::string text = "+-o PowerState  <class OwlstayPowerState>\n  {\n";
    addFlag(text, "AppleClamshellState", registry.lidClosed);
    addFlag(text, "AppleClamshellCausesSleep", registry.closingSleeps);
    addFlag(text, "SleepDisabled", registry.sleepDisabled);
    return text + "  }\n";
}

} // namespace owl
