// owlstay: keeps this machine awake for a terminal session or a coding agent, through Owlstay.
//
// The command and the app share files, not a connection: each session's request is one JSON hold file
// in the app's support folder, which the app reads on every poll; it lets the machine sleep again once
// every hold has ended. The command switches the sleep setting on itself, through the session's own
// inhibitor or the password-free rule that setup installs, so it works while the app is not running.
#include "base/Names.h"
#include "base/Translation.h"
#include "linux/command/Help.h"
#include "linux/command/Outcome.h"
#include "linux/command/Places.h"
#include "linux/command/Verbs.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace owl::command;
    owl::Translation::use(owl::Translation::folderIn(ownBundle()));
    try {
        if (argc < 2) {
            // TRANSLATORS: the subcommands' names stay as typed.
            failUsage(owl::tr(
                "no command given: on, off, run, status, list, events, wait-sleep, notifications or rules"));
        }
        const std::string verb = argv[1];
        const std::vector<std::string> arguments(argv + 2, argv + argc);
        // Hold names may be secrets: every file and folder the command writes is the user's alone. The
        // command that 'run' starts gets the user's own umask back.
        const mode_t userUmask = ::umask(077);
        if (verb == "on" || verb == "run") {
            return onOrRun(arguments, verb == "run", userUmask);
        }
        if (verb == "off") {
            return off(arguments);
        }
        if (verb == "list") {
            return list(arguments);
        }
        if (verb == "status") {
            return status(arguments);
        }
        if (verb == "events") {
            return events(arguments);
        }
        if (verb == "wait-sleep") {
            return waitSleep(arguments);
        }
        if (verb == "notifications") {
            return notifications(arguments);
        }
        if (verb == "rules") {
            return rules(arguments);
        }
        if (verb == "-h" || verb == "--help" || verb == "help") {
            printHelp(stdout);
            return 0;
        }
        if (verb == "-V" || verb == "--version" || verb == "version") {
            std::printf("owlstay %s\n", std::string(owl::Names::version).c_str());
            return 0;
        }
        // TRANSLATORS: %s is what the user typed as the subcommand.
        failUsage(owl::fill(owl::tr("unknown command: %s"), {verb}));
    } catch (const Exit& exit) {
        std::fflush(stdout);
        return exit.status;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "owlstay: %s\n", error.what());
        return 1;
    }
}
