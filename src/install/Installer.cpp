/*
 * Installs the command and the sudoers rule, by one of two routes. installOwn copies the command
 * into the user's own folder and needs no password. install gathers what is wanted in a plan,
 * turns it into one script, runs that as administrator, and only then links the app and asks sudo
 * whether it reads the rule. Both take their paths from the setup checks, log what happened and
 * return an Outcome for the user.
 */
#include "install/Installer.h"

#include "agent/AtomicWrite.h"
#include "install/Scripts.h"
#include "install/SetupChecks.h"
#include "install/Sudoers.h"
#include "system/Log.h"
#include "system/SleepControl.h"
#include "system/ToolTable.h"
#include "ui/Copy.h"

#include "base/Descriptor.h"
#include "base/ShellQuote.h"
#include "base/Text.h"
#include "platform/AdminError.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace owl {

namespace {

// stat follows links, so a link to a regular file counts; a path that cannot be examined counts as
// absent.
bool regularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::string debugQuoted(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escaped[12];
                std::snprintf(escaped, sizeof escaped, "\\u{%X}", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

// The runner, the tools and the checks are kept by reference and must outlive the installer.
Installer::Installer(AdminRunner& admin, const ToolTable& tools, SetupChecks& checks, std::string userName,
                     bool dry)
    : admin_(admin), tools_(tools), checks_(checks), userName_(std::move(userName)), dry_(dry) {}

namespace {

// Copies the file source to destination, executable, making its folders; the reason on failure.
std::optional<std::string> copyExecutable(const std::string& source, const std::string& destination) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(destination).parent_path(), error);
    if (error) {
        return "cannot create the folder of " + destination + ": " + error.message();
    }
    // The copy is made beside the destination, so the rename stays on one file system and replaces
    // an older command in a single step. The process id keeps two running copies from sharing a
    // temporary file.
    const std::string temporary = destination + "." + std::to_string(::getpid()) + ".tmp";
    std::filesystem::copy_file(source, temporary, std::filesystem::copy_options::overwrite_existing, error);
    // Each step runs only while error is clear, so the message gives the first failure. The mode
    // is set before the rename, so the command does not appear under its final name without being
    // executable.
    if (!error) {
        std::filesystem::permissions(temporary, std::filesystem::perms(0755), error);
    }
    if (!error) {
        std::filesystem::rename(temporary, destination, error);
    }
    if (error) {
        std::filesystem::remove(temporary);
        return "cannot install " + destination + ": " + error.message();
    }
    return std::nullopt;
}

// Points link at bundle, replacing an older link: an installed command outside the bundle finds the
// helpers through it, never through a running app another user could have planted.
std::optional<std::string> linkBundle(const std::string& bundle, const std::string& link) {
    // The layout may need no link, and then having nothing to do is success.
    if (link.empty() || bundle.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(link).parent_path(), error);
    const std::string temporary = link + "." + std::to_string(::getpid()) + ".tmp";
    ::unlink(temporary.c_str());
    // symlink refuses a name that exists, so the new link is made under a temporary name, cleared
    // just before, and renamed over the old one. The link is then at no moment missing.
    if (::symlink(bundle.c_str(), temporary.c_str()) != 0 || ::rename(temporary.c_str(), link.c_str()) != 0) {
        // Saved first, because unlink may change errno.
        const int saved = errno;
        ::unlink(temporary.c_str());
        return "cannot link " + link + " to " + bundle + ": " + errorText(saved);
    }
    return std::nullopt;
}

} // namespace

Installer::Outcome Installer::installOwn(bool tool) {
    const SetupPaths& paths = checks_.paths();
    std::string note(Copy::noPasswordNeeded);
    // A missing source is treated like a command nobody asked for: the outcome is still done, with
    // only the note that no password is needed.
    if (tool && regularFile(paths.commandSource)) {
        if (const auto error = copyExecutable(paths.commandSource, paths.userCommand)) {
            log("setup failed: " + *error);
            return Outcome::failed(Copy::setupFailed(*error));
        }
        if (const auto error = linkBundle(paths.bundle, paths.bundleLink)) {
            log("setup failed: " + *error);
            return Outcome::failed(Copy::setupFailed(*error));
        }
        log("setup: installed " + paths.userCommand + " (no password needed)");
        note += " " + Copy::commandInstalledAt(paths.userCommand);
    } else {
        log("setup: nothing to install, this session keeps the computer awake by itself");
    }
    return Outcome::done(note);
}

Installer::Outcome Installer::install(bool rule, bool tool) {
    const SetupPaths& paths = checks_.paths();
    InstallPlan plan;
    plan.sudoersFile = paths.sudoers;
    plan.cliDestination = paths.command;
    // A name that cannot go in a rule drops only the rule; the command can still be installed, and
    // the outcome at the end tells the user why the rule is missing.
    if (rule) {
        if (isRuleUser(userName_)) {
            plan.ruleUser = userName_;
            // The rule names the helper, so it goes in place, root-owned, before the rule does.
            plan.pmsetHelperSource = paths.pmsetHelperSource;
        } else {
            log("setup: account name " + debugQuoted(userName_) +
                " can't go in a sudoers rule, skipping the rule");
        }
    }
    if (tool && regularFile(paths.commandSource)) {
        plan.cliSource = paths.commandSource;
    }

    // Rule and command share one script, so the user is asked for the password once at most.
    if (const auto script = installScript(plan, tools_)) {
        if (const auto error = runAsAdmin(admin_, *script, dry_)) {
            // Dismissing the prompt is the user's choice, so it is reported as cancelled and not
            // as a failure.
            if (error->number == adminPromptCancelled) {
                log("setup: password prompt cancelled");
                return Outcome::cancelled();
            }
            if (error->number == adminPromptUnavailable) {
                log("setup: no password prompt here (" + error->message + "), offering the terminal");
                // The same script is saved for the user to run in a terminal, and the outcome
                // carries the command line for it. If saving fails, the log gets that reason while
                // the user is told why the prompt was unavailable.
                if (const auto problem = saveScript(paths.terminalScript, *script)) {
                    log("setup failed: " + *problem);
                    return Outcome::failed(Copy::setupFailed(error->message));
                }
                // shellWord quotes a script path with a space in it, so the line can be pasted as
                // it is.
                return Outcome::noPrompt(shellWord(tools_.path("sudo")) + " sh " +
                                         shellWord(paths.terminalScript));
            }
            log("setup failed (" + std::to_string(error->number) + "): " + error->message);
            return Outcome::failed(error->number == ruleCheckFailed ? std::string(Copy::ruleFailedCheck)
                                                                    : Copy::setupFailed(error->message));
        }
    }

    std::string installed = "setup: installed";
    if (plan.ruleUser) {
        installed += " " + plan.sudoersFile;
    }
    if (plan.cliSource) {
        installed += " " + plan.cliDestination;
    }
    log(installed);
    // The link is made by this process and not by the administrator script, and only when the
    // command was installed, since the command is what uses it.
    if (plan.cliSource) {
        if (const auto error = linkBundle(paths.bundle, paths.bundleLink)) {
            log("setup failed: " + *error);
            return Outcome::failed(Copy::setupFailed(*error));
        }
    }

    if (!rule) {
        return Outcome::done();
    }
    if (!plan.ruleUser) {
        return Outcome::done(std::string(Copy::accountNameNoRule));
    }
    // A rule file in place does not prove that sudo reads it, so sudo is asked. A refusal still
    // counts as done, with a note, because the files are installed.
    const RunResult check = checks_.checkRule();
    if (check.status == 0) {
        return Outcome::done();
    }
    log("setup: sudo isn't reading the rule: " + check.output);
    return Outcome::done(std::string(Copy::ruleNotRead));
}

} // namespace owl
