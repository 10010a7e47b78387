#include "linux/command/Switch.h"

#include "base/Environment.h"
#include "base/Translation.h"
#include "linux/HelperSettings.h"
#include "linux/OwnSwitch.h"
#include "linux/SleepHolder.h"
#include "linux/SleepSwitch.h"
#include "linux/SystemBus.h"
#include "linux/command/Outcome.h"
#include "linux/command/Places.h"
#include "linux/command/Spawn.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace owl::command {

namespace {

void setupHint() {
    // TRANSLATORS: "Set up..." is the menu item's name as the menu shows it.
    std::fprintf(stderr, "%s\n",
                 tr("Run Owlstay's setup once: choose Set up... in the Owlstay menu (or start Owlstay with "
                    "--setup)."));
}

// The prefix is 7 characters long, so "pmset: no" becomes "no"; other text passes unchanged.
std::string withoutToolName(const std::string& text) {
    return text.starts_with("pmset: ") ? text.substr(7) : text;
}

bool executable(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

// lstat looks at the entry itself, so a link whose target is gone still counts as existing.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string notAwake(const std::string& said) {
    // TRANSLATORS: %s is what the system said, or "pmset failed".
    return fill(tr("couldn't keep the machine awake: %s"), {said.empty() ? tr("pmset failed") : said});
}

} // namespace

// Every doubt answers false, which makes switchOn run the helper; true needs a live holder with a
// record and a matching logind entry.
bool ownHolderLive(const ToolTable& tools) {
    HelperSettings settings = helperSettings(processEnv);
    // The helper starts the holder beside itself.
    const std::string helper = tools.path("pmset-read");
    // Keeps the helper's folder with its slash: "/a/pmset-read" gives "/a/". Without a slash, npos
    // + 1 wraps to 0 and the folder part is empty.
    settings.tools.paths["owlstay-holder"] =
        helper.substr(0, helper.rfind('/') + 1) + std::string(holderProgram);
    HolderReading reading;
    if (settings.callerIsRoot()) {
        reading = readHolder(settings.stateFolder, holderIdentity(settings));
    } else {
        if (settings.userFolder.empty() || rememberedPath(settings, std::time(nullptr)) == SwitchPath::root) {
            return false;
        }
        const HelperSettings own = settings.ownHolder();
        reading = readHolder(own.stateFolder, holderIdentity(own));
    }
    if (!reading.alive || !reading.record) {
        return false;
    }
    // Running is not enough: a holder another switch just started counts once logind lists it, asked
    // in this process. Where logind cannot be asked, the helper decides.
    // (The holder's own small client: no bus library loaded for every command.)
    SystemBus bus;
    // connect returns a problem when it fails, so a true result here means there is no connection.
    if (bus.connect(SystemBus::socketPath(), std::chrono::seconds(2))) {
        return false;
    }
    const BusMessage listed =
        bus.call("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                 "ListInhibitors", {}, std::chrono::seconds(2));
    // Four strings (what, who, why, mode) and two numbers (uid, pid) an entry.
    if (listed.type != 2 || listed.strings.size() != listed.numbers.size() * 2) {
        return false;
    }
    for (std::size_t i = 0; i * 2 < listed.numbers.size(); ++i) {
        // Colons at both ends let a whole word match wherever it stands: "idle:sleep" becomes
        // ":idle:sleep:", which contains ":sleep:".
        const std::string what = ":" + listed.strings[i * 4] + ":";
        // Entry 1 has its strings at 4 to 7 and its pid at number 3. The mode must be "block",
        // since a "delay" inhibitor only postpones sleep.
        if (listed.numbers[i * 2 + 1] == static_cast<std::uint32_t>(reading.record->pid) &&
            listed.strings[i * 4 + 3] == "block" && what.find(":sleep:") != std::string::npos &&
            what.find(":handle-lid-switch:") != std::string::npos) {
            return true;
        }
    }
    return false;
}

SwitchedOn switchOn(const ToolTable& tools) {
    SwitchedOn result;
    std::string ownOutput;
    const std::string own = trustedTool(tools, "pmset-read", false);
    if (executable(own)) {
        trustedTool(tools, "pmset-read");
        if (ownHolderLive(tools)) {
            return result;
        }
        const Ran ran = spawnAndWait(own, {"-a", "disablesleep", "1"});
        if (ran.status == 0) {
            result.madeIt = true;
            result.tool = own;
            return result;
        }
        if (ran.status != Status::notSetUp) {
            warn(notAwake(ran.output));
            result.status = Status::failed;
            return result;
        }
        ownOutput = ran.output; // this session may not: the rule's turn
    }
    const std::string sudo = trustedTool(tools, "sudo");
    const std::string pmset = trustedTool(tools, "pmset", exists(tools.path("pmset")));
    if (!executable(pmset)) {
        if (!ownOutput.empty()) {
            warn(withoutToolName(ownOutput));
        }
        // TRANSLATORS: %s is the switch's program.
        warn(fill(tr("the sleep switch is not installed (%s is missing)."), {pmset}));
        setupHint();
        result.status = Status::notSetUp;
        return result;
    }
    const Ran ran = spawnAndWait(sudo, {"-n", pmset, "-a", "disablesleep", "1"});
    if (ran.status != 0) {
        const std::string& said = ran.output;
        for (std::string_view refusal : {"password", "not allowed", "may not run", "sudoers"}) {
            if (said.find(refusal) != std::string::npos) {
                if (!ownOutput.empty()) {
                    warn(withoutToolName(ownOutput));
                }
                // TRANSLATORS: %s is what sudo said.
                warn(fill(tr("the password-free switch is not set up: %s"), {said}));
                setupHint();
                result.status = Status::notSetUp;
                return result;
            }
        }
        warn(notAwake(said));
        result.status = Status::failed;
        return result;
    }
    result.madeIt = true;
    result.tool = pmset;
    result.throughSudo = true;
    result.sudo = sudo;
    return result;
}

void undoSwitch(const SwitchedOn& made) {
    if (!made.madeIt) {
        return;
    }
    const Ran ran = made.throughSudo ? spawnAndWait(made.sudo, {"-n", made.tool, "-a", "disablesleep", "0"})
                                     : spawnAndWait(made.tool, {"-a", "disablesleep", "0"});
    if (ran.status != 0) {
        // TRANSLATORS: %s is what the system said, or "pmset failed"; 'owlstay off' is as typed.
        warn(fill(tr("couldn't let the machine sleep again (%s); it stays awake until Owlstay or 'owlstay "
                     "off' ends it"),
                  {ran.output.empty() ? tr("pmset failed") : ran.output}));
    } else {
        warn(tr("the machine may sleep again as before"));
    }
}

} // namespace owl::command
