// owlstay-holder: keeps logind's sleep and lid-switch inhibitor for as long as someone watches.
//
//   owlstay-holder FOLDER   takes the inhibitor and holds its descriptor; FOLDER is the holder's state
//                           folder, where the askers it keeps awake for are recorded
//   owlstay-holder --try    takes it and lets go at once: whether logind grants it to this caller
//
// It ends when switched off (SIGTERM), when logind or the system bus goes away, and by itself when for
// two minutes no Owlstay app of its users runs and no hold of theirs is alive, so a crash, a signal, a
// removed package or an app never started again cannot keep the machine awake with nobody applying the
// guards. Why it ended by itself goes to its users' logs.
#include "base/Names.h"
#include "linux/HolderWatch.h"
#include "linux/SleepSwitch.h"
#include "linux/SystemBus.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto answerWithin = 10s;
constexpr const char* login = "org.freedesktop.login1";

int fail(const std::string& message) {
    std::fprintf(stderr, "owlstay-holder: %s\n", message.c_str());
    return 1;
}

// Without logind (or elogind) nothing can hold the machine awake, and no password changes that.
int noLogin(const std::string& detail) {
    fail(std::string(owl::noLoginManagerWords) + ": " + detail);
    return owl::Statuses::noLoginManager;
}

// The bus's answers when the name has no owner and none can be started for it.
bool nobodyOwns(const std::string& error) {
    return error == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           error == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
           error.starts_with("org.freedesktop.DBus.Error.Spawn.") ||
           error == "org.freedesktop.systemd1.NoSuchUnit" || error == "org.freedesktop.systemd1.UnitMasked";
}

double wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Ends keeping awake, then says why to everyone it kept awake for.
int letGo(int inhibitor, const std::vector<owl::HolderOwner>& owners, const std::string& why) {
    ::close(inhibitor);
    for (const owl::HolderOwner& owner : owners) {
        owl::tellOwner(owner,
                       "sleep holder: ended by itself: " + why + "; sleep and the lid work as usual again");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool trial = argc == 2 && std::strcmp(argv[1], "--try") == 0;
    if (argc != 2 || (!trial && argv[1][0] != '/')) {
        std::fputs("usage: owlstay-holder FOLDER | --try\n", stderr);
        return 2;
    }
    owl::SystemBus bus;
    if (auto problem = bus.connect(owl::SystemBus::socketPath(), answerWithin)) {
        return noLogin("no system bus to reach it on (" + *problem + ")");
    }
    // Asked before the inhibitor, so logind cannot leave unnoticed in between.
    const owl::BusMessage match =
        bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch",
                 {"type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                  "member='NameOwnerChanged',arg0='" +
                  std::string(login) + "'"},
                 answerWithin);
    if (match.type != 2) {
        return fail("the system bus refused to report logind's leaving: " + match.errorName);
    }
    const owl::BusMessage inhibited =
        bus.call(login, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
                 {"sleep:handle-lid-switch", std::string(owl::holderWho),
                  std::string(trial ? owl::holderTrialWhy : owl::holderWhy), "block"},
                 answerWithin);
    if (inhibited.type != 2 || inhibited.fds.empty()) {
        if (nobodyOwns(inhibited.errorName)) {
            return noLogin("nothing owns " + std::string(login) + " on the system bus (" +
                           inhibited.errorName + ")");
        }
        const std::string text = inhibited.strings.empty() ? std::string() : ": " + inhibited.strings.front();
        return fail(
            "logind did not grant the inhibitor (" +
            (inhibited.errorName.empty() ? std::string("no descriptor in its answer") : inhibited.errorName) +
            ")" + text);
    }
    const int inhibitor = inhibited.fds.front();
    if (trial) {
        ::close(inhibitor);
        return 0;
    }

    const std::string folder = argv[1];
    const owl::HolderPatience patience = owl::holderPatience();
    auto lastSeen = Clock::now();
    auto nextLook = lastSeen + patience.every;
    for (;;) {
        owl::BusMessage message;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextLook - Clock::now());
        const owl::SystemBus::Next next = bus.next(message, std::max(wait, std::chrono::milliseconds(0)));
        if (next == owl::SystemBus::Next::closed) {
            return letGo(inhibitor, owl::holderOwners(folder), "the system bus went away");
        }
        if (next == owl::SystemBus::Next::message && message.member == "NameOwnerChanged" &&
            message.strings.size() == 3 && message.strings[0] == login && message.strings[2].empty()) {
            return letGo(inhibitor, owl::holderOwners(folder), "logind went away");
        }
        const auto now = Clock::now();
        if (now < nextLook) {
            continue;
        }
        nextLook = now + patience.every;
        // Read afresh each time: a user who asks later joins while it holds.
        const std::vector<owl::HolderOwner> owners = owl::holderOwners(folder);
        for (const owl::HolderOwner& owner : owners) {
            if (owl::ownerWatches(owner, wallNow())) {
                lastSeen = now;
                break;
            }
        }
        if (now - lastSeen >= patience.quiet) {
            const long ms = patience.quiet.count();
            return letGo(
                inhibitor, owners,
                "no Owlstay app ran and no hold was alive for " +
                    (ms % 60000 == 0 ? std::to_string(ms / 60000) + " minutes" : std::to_string(ms) + " ms"));
        }
    }
}
