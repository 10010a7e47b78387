/*
 * Feeds argument lists to readCommandLine and checks the CommandLineChoice it returns: an action
 * to run, answer or refuse, and the text that goes with it. A table covers the actions; the texts
 * are checked separately, also under a second program name.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

using Action = CommandLineChoice::Action;

// Options must match whole, so "--help=all" is refused. No arguments at all means run, while one
// empty argument is an unknown option.
TEST(CommandLine, KnownOptionsRunOrAnswerAndAnythingElseRefusesTheWholeLine) {
    const std::pair<std::vector<std::string>, Action> cases[] = {
        {{}, Action::run},
        {{"--setup"}, Action::run},
        {{"--reveal"}, Action::run},
        {{"--setup", "--reveal"}, Action::run},
        {{"--help"}, Action::help},
        {{"-h"}, Action::help},
        {{"--setup", "--help"}, Action::help},
        {{"--version"}, Action::version},
        {{"--verbose"}, Action::refuse},
        {{"--setup", "--setpu"}, Action::refuse},
        {{"setup"}, Action::refuse},
        {{"--help=all"}, Action::refuse},
        {{""}, Action::refuse},
        // A typo before --help is still a typo.
        {{"--hepl", "--help"}, Action::refuse},
    };
    for (const auto& [arguments, expected] : cases) {
        std::string line;
        for (const auto& argument : arguments) {
            // The brackets keep an empty argument visible in a failure: {""} prints as [], an
            // empty list as nothing.
            line += "[" + argument + "]";
        }
        EXPECT_EQ(readCommandLine(arguments).action, expected) << line;
    }
}

TEST(CommandLine, TextsSayWhatTheUserNeeds) {
    const std::string help = readCommandLine({"--help"}).text;
    // Just these parts are looked for, so the help's wording can change around them.
    for (const char* part : {"--setup", "--reveal", "--help", "--version", "at login", "owlstay --help"}) {
        EXPECT_NE(help.find(part), std::string::npos) << part << " in\n" << help;
    }
    EXPECT_EQ(readCommandLine({"--version"}).text, "Owlstay 1.3.3\n");
    const std::string refusal = readCommandLine({"--frobnicate"}).text;
    EXPECT_EQ(refusal, "Owlstay: unknown option “--frobnicate” (Owlstay --help lists the options)\n");
    // A line that runs has nothing to tell the user, so its text stays empty.
    EXPECT_TRUE(readCommandLine({"--setup"}).text.empty());

    // Started as the package's owlstay-app, the texts name that.
    EXPECT_TRUE(readCommandLine({"--help"}, "owlstay-app")
                    .text.starts_with(
                        "Usage: owlstay-app [--setup] [--reveal]\n       owlstay-app --help | --version\n"));
    EXPECT_EQ(readCommandLine({"-x"}, "owlstay-app").text,
              "owlstay-app: unknown option “-x” (owlstay-app --help lists the options)\n");
}

} // namespace
} // namespace owl
