#include "install/Installer.h"

#include "install/Scripts.h"
#include "install/SetupChecks.h"
#include "install/Sudoers.h"
#include "system/Log.h"
#include "system/SleepControl.h"
#include "ui/Copy.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace owl {

namespace {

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

Installer::Installer(AdminRunner& admin, const ToolTable& tools, SetupChecks& checks, std::string userName,
                     bool dry)
    : admin_(admin), tools_(tools), checks_(checks), userName_(std::move(userName)), dry_(dry) {}

Installer::Outcome Installer::install(bool rule, bool tool) {
    const SetupPaths& paths = checks_.paths();
    InstallPlan plan;
    plan.sudoersFile = paths.sudoers;
    plan.cliDestination = paths.command;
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

    if (const auto script = installScript(plan, tools_)) {
        if (const auto error = runAsAdmin(admin_, *script, dry_)) {
            if (error->number == adminPromptCancelled) {
                log("setup: password prompt cancelled");
                return Outcome::cancelled();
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

    if (!rule) {
        return Outcome::done();
    }
    if (!plan.ruleUser) {
        return Outcome::done(std::string(Copy::accountNameNoRule));
    }
    const RunResult check = checks_.checkRule();
    if (check.status == 0) {
        return Outcome::done();
    }
    log("setup: sudo isn't reading the rule: " + check.output);
    return Outcome::done(std::string(Copy::ruleNotRead));
}

} // namespace owl
