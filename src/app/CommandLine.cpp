#include "app/CommandLine.h"

#include "base/Names.h"
#include "ui/Copy.h"

#include <string_view>

namespace owl {

CommandLineChoice readCommandLine(const std::vector<std::string>& arguments) {
    CommandLineChoice choice;
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            return {CommandLineChoice::Action::help, Copy::appHelp()};
        }
        if (argument == "--version") {
            return {CommandLineChoice::Action::version, Copy::appVersionLine()};
        }
        if (argument != Copy::setupOption && argument != Names::reveal) {
            return {CommandLineChoice::Action::refuse, Copy::unknownOption(argument)};
        }
    }
    return choice;
}

} // namespace owl
