/*
 * Turns install and uninstall plans into one-line shell scripts, and saves such a script to a file
 * for running by hand. Each step is added as a separate command, and script joins them behind "set
 * -e", so a failing step stops those after it. The order of the steps therefore matters, and paths
 * from the plans are quoted for the shell before they are added.
 */
#include "install/Scripts.h"

#include "agent/AtomicWrite.h"
#include "base/ShellQuote.h"
#include "install/Sudoers.h"
#include "system/SleepControl.h"
#include "system/ToolTable.h"

#include <filesystem>

namespace owl {

namespace {

// An empty list gives no script at all rather than a bare "set -e", so callers can tell there is
// nothing to run.
std::optional<std::string> script(const std::vector<std::string>& commands) {
    if (commands.empty()) {
        return std::nullopt;
    }
    return "set -e; " + joined(commands, "; ");
}

// The text starts with a space because it is appended straight after other options; when not
// installing as root it is empty and the files keep the running user as owner.
std::string ownership(bool asRoot, const ToolTable& tools) {
    return asRoot ? " -o root -g " + tools.adminGroup : std::string();
}

// The holder program beside the pmset helper at helper.
std::string besideHelper(const std::string& helper) {
    return parentFolder(helper) + "/owlstay-holder";
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace

std::optional<std::string> installScript(const InstallPlan& plan, const ToolTable& tools) {
    std::vector<std::string> commands;
    if (plan.pmsetHelperSource) {
        // The rule lets any process of the account run this file as root, so it and every folder above
        // it must be root's alone, whatever umask the prompt passed on.
        const std::string destination = tools.path("pmset");
        commands.push_back("umask 022");
        commands.push_back(tools.path("install") + " -d -m 0755" + ownership(plan.asRoot, tools) + " " +
                           shellQuote(parentFolder(destination)));
        commands.push_back(tools.path("install") + " -m 0755" + ownership(plan.asRoot, tools) + " " +
                           shellQuote(*plan.pmsetHelperSource) + " " + shellQuote(destination));
        // The holder it starts as root lives beside it, as root's alone as the helper.
        commands.push_back(tools.path("install") + " -m 0755" + ownership(plan.asRoot, tools) + " " +
                           shellQuote(besideHelper(*plan.pmsetHelperSource)) + " " +
                           shellQuote(besideHelper(destination)));
    }
    if (plan.ruleUser) {
        append(commands, sudoersLines(*plan.ruleUser, true, plan.sudoersFile, plan.asRoot, tools));
    }
    if (plan.cliSource) {
        // install without -d does not create missing folders, so the destination's folder is made
        // first.
        commands.push_back(tools.path("mkdir") + " -p " + shellQuote(parentFolder(plan.cliDestination)));
        commands.push_back(tools.path("install") + " -m 0755" + ownership(plan.asRoot, tools) + " " +
                           shellQuote(*plan.cliSource) + " " + shellQuote(plan.cliDestination));
    }
    return script(commands);
}

std::optional<std::string> uninstallScript(const UninstallPlan& plan, const ToolTable& tools) {
    std::vector<std::string> commands;
    // Comes first, while the rule and the helper are still in place; the later steps may delete
    // both.
    if (plan.turnOff) {
        commands.push_back(pmsetCommand(tools, false));
    }
    if (plan.ruleUser) {
        append(commands, sudoersLines(*plan.ruleUser, false, plan.sudoersFile, plan.asRoot, tools));
    }
    if (!plan.files.empty()) {
        // -f makes a file that is already gone count as success; otherwise "set -e" would end the
        // script before the helper step.
        std::string remove = tools.path("rm") + " -f";
        for (const auto& file : plan.files) {
            remove += " " + shellQuote(file);
        }
        commands.push_back(remove);
    }
    if (plan.pmsetHelper) {
        // As the left side of "||", a failing test does not trip "set -e"; it leads into the
        // braces. rmdir removes the folder only when it is empty, and "|| :" turns a refusal into
        // success, so a folder holding other files stays and the script still succeeds.
        commands.push_back("[ -f " + shellQuote(plan.sudoersFile) + " ] || { " + tools.path("rm") + " -f " +
                           shellQuote(*plan.pmsetHelper) + " " + shellQuote(besideHelper(*plan.pmsetHelper)) +
                           "; " + tools.path("rmdir") + " " + shellQuote(parentFolder(*plan.pmsetHelper)) +
                           " 2>/dev/null || :; }");
    }
    return script(commands);
}

std::optional<std::string> saveScript(const std::string& path, const std::string& script) {
    std::error_code error;
    // The error is not looked at here: if the folder could not be made, the write below fails and
    // gives the reason.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (const auto failed = writeAtomically(path, "#!/bin/sh\n" + script + "\n", privateFileMode)) {
        return "cannot write " + path + ": " + *failed;
    }
    return std::nullopt;
}

} // namespace owl
