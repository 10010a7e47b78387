#include "system/SleepControl.h"

#include "base/Names.h"
#include "base/ShellQuote.h"
#include "logic/PmsetParsing.h"
#include "platform/AdminRunner.h"
#include "system/Log.h"
#include "system/Run.h"
#include "system/ToolTable.h"

namespace owl {

namespace {

const char* disableValue(bool on) {
    return on ? "1" : "0";
}

RunResult registryListing(const ToolTable& tools) {
    return run(tools.path("ioreg"), {"-r", "-k", "AppleClamshellState", "-d", "4"});
}

} // namespace

std::optional<bool> readSleepDisabled(const ToolTable& tools) {
    // The exit statuses are not consulted: the parsers decide from the text alone.
    const RunResult settings = run(tools.path("pmset-read"), {"-g"});
    if (auto disabled = sleepDisabledFromPmset(settings.output)) {
        return disabled;
    }
    return sleepDisabledFallback(settings.output, registryListing(tools).output);
}

std::optional<Lid> readLid(const ToolTable& tools) {
    return lidFromRegistry(registryListing(tools).output);
}

QuietSwitch pmsetWithSudo(const ToolTable& tools, bool on, std::string_view label) {
    RunResult own;
    if (tools.ownSwitch) {
        // No password where the session may hold the machine awake itself; the rule otherwise.
        own = run(tools.path("pmset-read"), {"-a", "disablesleep", disableValue(on)});
        if (own.status == 0) {
            return QuietSwitch::done;
        }
        if (own.status != Statuses::pmsetNeedsRoot) {
            log(std::string(label) + ": pmset failed (" + std::to_string(own.status) + "): " + own.output);
            if (own.status == Statuses::noLoginManager) {
                return QuietSwitch::impossible;
            }
            // The session's own holder would not end: root's switch ends only root's, so asking for a
            // password could only make it look ended.
            return on ? QuietSwitch::needsPassword : QuietSwitch::failed;
        }
    }
    const RunResult result =
        run(tools.path("sudo"), {"-n", tools.path("pmset"), "-a", "disablesleep", disableValue(on)});
    if (result.status == 0) {
        return QuietSwitch::done;
    }
    if (!own.output.empty()) {
        log(std::string(label) + ": " + own.output);
    }
    log(std::string(label) + ": sudo -n pmset failed (" + std::to_string(result.status) +
        "): " + result.output);
    // The rule ran the helper, and no login manager answered it: a password would change nothing.
    return result.status == Statuses::noLoginManager ? QuietSwitch::impossible : QuietSwitch::needsPassword;
}

std::string pmsetCommand(const ToolTable& tools, bool on) {
    return shellWord(tools.path("pmset")) + " -a disablesleep " + disableValue(on);
}

std::optional<AdminError> pmsetAsAdmin(AdminRunner& admin, const ToolTable& tools, bool on,
                                       std::string_view label, bool dry) {
    auto error = runAsAdmin(admin, pmsetCommand(tools, on), dry);
    if (!error) {
        return std::nullopt;
    }
    if (error->number == adminPromptCancelled) {
        log(std::string(label) + ": password prompt cancelled");
    } else {
        log(std::string(label) + ": pmset as admin failed (" + std::to_string(error->number) +
            "): " + error->message);
    }
    return error;
}

std::optional<AdminError> runAsAdmin(AdminRunner& admin, std::string_view command, bool dry) {
    if (dry) {
        log("test mode: would ask for the admin password to run: " + std::string(command));
        return AdminError{adminPromptCancelled, "test mode"};
    }
    return admin.run(command);
}

void sleepNow(const ToolTable& tools, std::string_view label, bool dry) {
    if (dry) {
        log(std::string(label) + ": would sleep now (lid closed, OWL_DRY_SLEEP=1)");
        return;
    }
    log(std::string(label) + ": lid closed, sleeping now");
    // The machine is usually asleep before the result could be looked at.
    run(tools.path("pmset-read"), {"sleepnow"});
}

void displayOff(const ToolTable& tools, bool dry) {
    if (dry) {
        log("lid closed: would turn the display off");
        return;
    }
    const RunResult result = run(tools.path("pmset-read"), {"displaysleepnow"});
    if (result.status == 0) {
        log("lid closed: display off");
    } else {
        log("lid closed: pmset displaysleepnow failed (" + std::to_string(result.status) +
            "): " + result.output);
    }
}

} // namespace owl
