/*
 * Decides from the arguments whether the app runs, prints something or refuses; the first help,
 * version or unknown argument settles it, so "--version --help" prints the version.
 */
#include "app/CommandLine.h"

#include "base/Names.h"
#include "ui/Copy.h"

#include <string_view>

namespace owl {

CommandLineChoice readCommandLine(const std::vector<std::string>& arguments, std::string_view program) {
    CommandLineChoice choice;
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            return {CommandLineChoice::Action::help, Copy::appHelp(program)};
        }
        if (argument == "--version") {
            return {CommandLineChoice::Action::version, Copy::appVersionLine()};
        }
        if (argument != Copy::setupOption && argument != Names::reveal) {
            return {CommandLineChoice::Action::refuse, Copy::unknownOption(argument, program)};
        }
    }
    // Reached when there were no arguments or just known options, with the action still at its
    // default, run.
    return choice;
}

} // namespace owl
