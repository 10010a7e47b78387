// A simulated day: the controller on the fake platform and clock, polled every 5 seconds, with holds
// coming and going from several agents, the machine's state changing under it, switches from every
// source and tools that are slow or fail. After every step the invariants must hold.
//
// OWL_SOAK_HOURS=N runs N fake hours (24 by default); OWL_SOAK_SEED=S repeats the run of seed S,
// which every failure prints.
#include "app/Entry.h"
#include "base/Names.h"
#include "tests/app/ControllerFixture.h"

#include <nlohmann/json.hpp>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

extern char** environ;

namespace owl {
namespace {

using nlohmann::json;

constexpr double pollEvery = Limits::pollEvery;

std::optional<long> fromEnv(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    return std::strtol(text, nullptr, 10);
}

std::optional<double> fromEnvNumber(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    return std::strtod(text, nullptr);
}

int entriesIn(const char* folder) {
    int count = 0;
    if (DIR* dir = ::opendir(folder)) {
        while (const dirent* entry = ::readdir(dir)) {
            count += entry->d_name[0] != '.';
        }
        ::closedir(dir);
    }
    return count - 1; // the listing's own descriptor
}

// A process an agent's hold is bound to: "owlstay run" or a terminal session. Ended with the test,
// however it ends.
struct AgentProcess {
    pid_t pid = -1;
    AgentProcess() {
        char sleepPath[] = "/bin/sleep";
        char forever[] = "100000";
        char* argv[] = {sleepPath, forever, nullptr};
        if (::posix_spawn(&pid, sleepPath, nullptr, nullptr, argv, environ) != 0) {
            pid = -1;
        }
    }
    ~AgentProcess() { end(); }
    AgentProcess(const AgentProcess&) = delete;
    AgentProcess& operator=(const AgentProcess&) = delete;
    void end() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
};

class Soak : public test::ControllerFixture {
protected:
    void SetUp() override {
        fds = entriesIn("/proc/self/fd");
        threads = entriesIn("/proc/self/task") + 1;
        logStart = logSize();
    }

    std::uintmax_t logSize() const {
        std::error_code error;
        const auto size = std::filesystem::file_size(Paths::log(), error);
        return error ? 0 : size;
    }

    // The command, as `owlstay on`/`run` does it: the switch first, then the marker, then the file,
    // then the poll notification. Without a working rule it writes nothing.
    void commandOn(const std::string& id, std::optional<double> forSeconds, std::optional<pid_t> pid) {
        if (!machine.ruleWorks) {
            return;
        }
        machine.disabled = true;
        const auto marker = Prefs::enabledMarker(prefs());
        if (!(marker && marker->via && *marker->via != "cli")) {
            Prefs::setEnabledMarker(prefs(), EnabledMarker{fake.clock.now(), std::string("cli")});
        }
        Hold h = hold(id, 0, pid ? std::optional<std::int64_t>(*pid) : std::nullopt);
        h.name = "agent " + id;
        if (forSeconds) {
            h.until = fake.clock.now() + *forSeconds;
        }
        writeHold(h);
        fake.notifications.post(Names::poll);
    }

    // `owlstay off`: the hold is marked released and counts only for the quiet time.
    void commandOff(const std::string& id) {
        for (Hold h : holdFiles()) {
            if (h.id == id && !h.released) {
                h.released = fake.clock.now();
                writeHold(h);
                fake.notifications.post(Names::poll);
            }
        }
    }

    // Whether anything still asks to keep awake now: a running timer, a switch-on by the user
    // without one, or a hold that is neither over, gone nor released.
    bool reasonNow() const {
        const double now = fake.clock.now();
        const auto until = Prefs::awakeUntil(const_cast<Soak*>(this)->prefs());
        if (until && now < *until) {
            return true;
        }
        const auto marker = Prefs::enabledMarker(const_cast<Soak*>(this)->prefs());
        if (!until && marker && marker->via != std::optional<std::string>("cli")) {
            return true;
        }
        for (const Hold& h : holdFiles()) {
            const bool over = h.until && now >= *h.until;
            const bool gone = h.pid && ::kill(static_cast<pid_t>(*h.pid), 0) != 0;
            if (!over && !gone && !h.released) {
                return true;
            }
        }
        return false;
    }

    void checkInvariants(bool pollDone) {
        const std::optional<bool> awake = controller->awake();
        ASSERT_EQ(controller->activityHeld(), awake == true) << "the activity is held exactly while awake";
        ASSERT_EQ(activity.held.size(), awake == true ? 1u : 0u);

        if (pollDone) {
            std::ifstream in(files().status);
            const json status = json::parse(in, nullptr, false);
            ASSERT_FALSE(status.is_discarded()) << "the status file is valid JSON";
            ASSERT_EQ(status["awake"], awake ? json(*awake) : json(nullptr)) << status.dump();
            ASSERT_EQ(status["holds"].size(), controller->holds().size()) << status.dump();
        }

        const double now = fake.clock.now();
        if (reasonNow() || controller->autoOffFailed() || controller->busy() || !toolsWork()) {
            lastReason = now;
        }
        // A released hold keeps it awake for the quiet time after its release, which the bound allows.
        for (const Hold& h : holdFiles()) {
            if (h.released && *h.released > lastReason) {
                lastReason = *h.released;
            }
        }
        for (; linesSeen < log.lines().size(); ++linesSeen) {
            ASSERT_FALSE(log.lines()[linesSeen].empty()) << "a log line says something";
        }
        ASSERT_FALSE(awake == true && now - lastReason > 2 * pollEvery + Limits::quietFor)
            << "awake " << now - lastReason << " s after the last reason to; the log ends:\n"
            << logTail();
    }

    std::string logTail() const {
        std::string tail;
        const auto& lines = log.lines();
        for (std::size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i) {
            tail += lines[i] + "\n";
        }
        return tail;
    }

    bool toolsWork() const { return machine.ruleWorks && machine.readable; }

    int fds = 0;
    int threads = 0;
    std::uintmax_t logStart = 0;
    double lastReason = 0;
    std::size_t linesSeen = 0;
};

// Whether text starts with a log stamp, "2025-03-04T21:07:55.123Z ".
bool stamped(const std::string& text) {
    return text.size() >= 25 && text[4] == '-' && text[10] == 'T' && text[19] == '.' && text[23] == 'Z' &&
           text[24] == ' ';
}

TEST_F(Soak, ASimulatedDayKeepsEveryInvariant) {
    const double hours = fromEnvNumber("OWL_SOAK_HOURS").value_or(24);
    const auto seed = static_cast<std::uint32_t>(fromEnv("OWL_SOAK_SEED").value_or(std::random_device{}()));
    SCOPED_TRACE("seed " + std::to_string(seed) + " (OWL_SOAK_SEED=" + std::to_string(seed) + " repeats it)");
    std::mt19937 random(seed);
    const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };

    Prefs::setOfflineGuard(prefs(), true);
    launch();
    routeSignals(fake.loop, *controller);
    lastReason = fake.clock.now();

    std::map<std::string, AgentProcess> processes; // by hold id
    int nextHold = 0;
    double toolsBackAt = 0;
    double workBackAt = 0;
    // A step is one poll period; events fall at its start, as they would anywhere within it.
    const auto steps = static_cast<long>(hours * 3600 / pollEvery);
    // The app is quit by each ending signal in turn over the day, and started again.
    constexpr auto signalCount = static_cast<long>(std::size(endingSignals));
    const long quitEvery = std::max(2L, steps / (signalCount + 1));
    long quits = 0;
    for (long step = 0; step < steps; ++step) {
        if (step % quitEvery == quitEvery / 2) {
            const int signo = endingSignals[quits++ % signalCount];
            SCOPED_TRACE("quit by signal " + std::to_string(signo));
            const bool switchedByOwlstay = Prefs::enabledMarker(prefs()).has_value();
            const bool toolsWorked = toolsWork();
            const std::size_t before = log.lines().size();
            ASSERT_TRUE(fake.loop.raise(signo));
            settle();
            ASSERT_NE(std::find(log.lines().begin() + static_cast<std::ptrdiff_t>(before), log.lines().end(),
                                "quit"),
                      log.lines().end())
                << "quits as Quit does";
            if (switchedByOwlstay && toolsWorked && toolsWork()) {
                ASSERT_FALSE(machine.disabled) << "sleep given back; the log ends:\n" << logTail();
            }
            controller.reset();
            settle();
            activity.held.clear(); // the process ended, and its activity with it
            launch();
            routeSignals(fake.loop, *controller);
            lastReason = fake.clock.now();
        }
        const double now = fake.clock.now();
        // The machine changes under the app.
        if (chance(0.01)) {
            fake.power.battery(pick(0, 100), chance(0.5));
        }
        if (chance(0.005)) {
            fake.power.thermal = pick(0, 3);
        }
        if (chance(0.005)) {
            fake.network.report(chance(0.8));
        }
        if (chance(0.005)) {
            machine.lid = Lid{chance(0.4), true};
        }
        if (chance(0.0025)) {
            fake.power.displayList =
                chance(0.5) ? std::vector<Display>{{1, true}} : std::vector<Display>{{1, true}, {2, false}};
        }
        // Tools fail for a while, or are slow: the work queue stalls.
        if (now >= toolsBackAt && chance(0.0025)) {
            toolsBackAt = now + pick(10, 300);
            machine.ruleWorks = chance(0.5);
            machine.promptAnswered = chance(0.5);
            machine.readable = chance(0.7);
        } else if (now >= toolsBackAt) {
            machine.ruleWorks = machine.promptAnswered = machine.readable = true;
        }
        if (now >= workBackAt && chance(0.005)) {
            workBackAt = now + pick(1, 30);
        }

        // The user switches from every source.
        if (chance(0.004)) {
            switch (pick(0, 5)) {
            case 0:
                controller->toggle("menu");
                break;
            case 1:
                fake.hotkeys.press();
                break;
            case 2:
                controller->toggle("SIGUSR1");
                break;
            case 3:
                controller->stayAwake(pick(1, 8), "menu");
                break;
            case 4:
                controller->stayAwake(std::nullopt, "menu");
                break;
            case 5:
                controller->diagnostics();
                break;
            }
        }
        if (chance(0.0015)) {
            switch (pick(0, 2)) {
            case 0:
                controller->setChoice(MenuChoice::batteryGuard, chance(0.5));
                break;
            case 1:
                controller->setChoice(MenuChoice::unpluggedGuard, chance(0.5));
                break;
            default:
                controller->setChoice(MenuChoice::offlineGuard, chance(0.5));
                break;
            }
        }
        // Agents come and go.
        if (chance(0.015)) {
            const std::string id = "h" + std::to_string(nextHold++);
            switch (pick(0, 2)) {
            case 0:
                commandOn(id, pick(60, 7200), std::nullopt);
                break;
            case 1: {
                if (processes.size() < 4) {
                    const pid_t pid = processes.try_emplace(id).first->second.pid;
                    ASSERT_GT(pid, 0);
                    commandOn(id, std::nullopt, pid);
                }
                break;
            }
            default:
                commandOn(id, chance(0.5) ? std::optional<double>(pick(60, 3600)) : std::nullopt,
                          std::nullopt);
            }
        }
        if (chance(0.01)) {
            const auto holds = holdFiles();
            if (!holds.empty()) {
                commandOff(holds[static_cast<std::size_t>(pick(0, static_cast<int>(holds.size()) - 1))].id);
            }
        }
        if (!processes.empty() && chance(0.01)) {
            auto it = std::next(processes.begin(), pick(0, static_cast<int>(processes.size()) - 1));
            it->second.end();
            processes.erase(it);
        }

        // A poll period passes; a stalled work queue holds its tasks back.
        const int pollsBefore = controller->polls();
        fake.clock.advance(pollEvery);
        fake.loop.advance(pollEvery);
        if (fake.clock.now() >= workBackAt) {
            settle();
        } else {
            fake.loop.drain();
        }
        const bool settled = fake.clock.now() >= workBackAt && work.tasks.empty();
        if (!settled) {
            lastReason = fake.clock.now(); // slow tools: the bound counts from when they answer
        }
        ASSERT_NO_FATAL_FAILURE(checkInvariants(settled && controller->polls() != pollsBefore));
    }

    EXPECT_GE(quits, signalCount) << "every ending signal quit the app once";
    processes.clear();
    controller->terminate();
    settle();
    controller.reset();
    settle();

    EXPECT_EQ(entriesIn("/proc/self/fd"), fds) << "no descriptor is left open";
    EXPECT_EQ(entriesIn("/proc/self/task") + 1, threads) << "no thread is left running";
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child is left";
    EXPECT_EQ(errno, ECHILD);

    // The log file gained every message whole, each on a line of its own that starts with its stamp
    // (the menu written for SIGUSR2 goes on over more lines).
    std::ifstream file(Paths::log());
    file.seekg(static_cast<std::streamoff>(logStart));
    std::stringstream appended;
    appended << file.rdbuf();
    const std::string text = appended.str();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> starts;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (stamped(line)) {
            starts.push_back(line.substr(25));
        }
    }
    const auto& messages = log.lines();
    ASSERT_EQ(starts.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const std::string first = messages[i].substr(0, messages[i].find_first_of("\n\r\t"));
        ASSERT_EQ(starts[i].substr(0, first.size()), first) << "line " << i;
    }
}

} // namespace
} // namespace owl
