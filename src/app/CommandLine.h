#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace owl {

// What the app's own command line asks for, decided before anything starts.
struct CommandLineChoice {
    enum class Action {
        run,     // start (or hand over to the running copy); the arguments go on to the controller
        help,    // print text to standard output, exit 0
        version, // print text to standard output, exit 0
        refuse,  // print text to standard error, exit usageStatus; nothing starts
    };
    Action action = Action::run;
    std::string text;
};

// The exit status of a command line the app does not understand.
inline constexpr int usageStatus = 2;

// Reads the arguments after the program name. Every argument must be one of the known options; the
// first one that is not refuses the whole line, so a typo never starts the app with a default.
// program is the name the app was started by, which the texts use (empty: the app's own name).
CommandLineChoice readCommandLine(const std::vector<std::string>& arguments, std::string_view program = {});

} // namespace owl
