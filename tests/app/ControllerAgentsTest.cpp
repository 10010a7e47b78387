// What the controller offers agents beyond the holds: who else keeps the machine awake, the screen
// kept on, and a line in the events file before keeping-awake ends on its own.
#include "agent/Checkpoints.h"
#include "agent/Events.h"
#include "tests/app/ControllerFixture.h"
#include "tests/support/ChildProcess.h"
#include "ui/MenuBar.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <thread>

namespace owl::test {
namespace {

using Lines = std::vector<std::string>;

class ControllerAgents : public ControllerFixture {
protected:
    nlohmann::json status() const { return nlohmann::json::parse(readFile(files().status)); }
    // Counts from 0 and cuts one line off the front per step. Once no newline is left, npos + 1
    // wraps to 0 and the text stays as it is, so an index past the end gives the last line instead
    // of failing.
    std::string menuLine(std::size_t index) {
        std::string text = controller->menuBar()->menuText();
        for (std::size_t i = 0; i < index; ++i) {
            text = text.substr(text.find('\n') + 1);
        }
        return text.substr(0, text.find('\n'));
    }
};

TEST_F(ControllerAgents, OtherProgramsThatBlockSleepAreReportedOnTheFullPoll) {
    // The entries give what, who, why, mode, uid and pid. The app's own entry must be missing from
    // the report, and the other three appear in it. The menu names just caffeine, the one that
    // blocks; the two in delay mode are left out there.
    inhibitors.all = std::vector<Inhibitor>{
        {"sleep:handle-lid-switch", "Owlstay", "Keeping awake", "block", 0, 10},
        {"sleep:idle", "caffeine", "Video playing", "block", 1000, 4242},
        {"shutdown", "NetworkManager", "Network", "delay", 0, 7},
        {"sleep", "UPower", "Pause device polling", "delay", 0, 8}, // holds sleep back, never off
    };
    launch();
    EXPECT_EQ(inhibitors.asked, 1) << "the first poll is a full one";
    EXPECT_EQ(
        status()["blockers"],
        nlohmann::json::parse(R"([{"mode":"block","pid":4242,"uid":1000,"what":"sleep:idle","who":"caffeine",
                                         "why":"Video playing"},{"mode":"delay","pid":7,"uid":0,"what":"shutdown",
                                         "who":"NetworkManager","why":"Network"},
                                         {"mode":"delay","pid":8,"uid":0,"what":"sleep","who":"UPower",
                                         "why":"Pause device polling"}])"));
    EXPECT_EQ(menuLine(2), "    Also kept awake by: caffeine    (disabled)")
        << controller->menuBar()->menuText();

    // The launch poll asked once, these five do not ask, and the next one does. That makes one
    // full poll in six, or every 30 seconds at the 5-second poll.
    for (int i = 0; i < 5; ++i) {
        poll();
    }
    EXPECT_EQ(inhibitors.asked, 1) << "asked again only on the next full poll";
    // An empty optional stands for a list that could not be had. The status file must then say
    // null, because an empty list would claim that nobody else blocks sleep.
    inhibitors.all.reset();
    poll();
    EXPECT_EQ(inhibitors.asked, 2);
    EXPECT_TRUE(status()["blockers"].is_null()) << "unknown, not empty";
    EXPECT_EQ(controller->menuBar()->menuText().find("Also kept awake"), std::string::npos);
}

TEST_F(ControllerAgents, TheScreenIsKeptOnWhileAwakeWhenTheChoiceOrAHoldAsks) {
    launch();
    // The choice is kept while asleep and takes effect at switchOn(). The recorded requests show
    // one entry per change, so a repeated request would fail these comparisons as well.
    controller->setChoice(MenuChoice::keepScreenOn, true);
    EXPECT_EQ(screen.requests, std::vector<bool>{}) << "not while asleep";
    switchOn();
    EXPECT_EQ(screen.requests, std::vector<bool>{true});
    EXPECT_EQ(status()["keep_screen_on"], true);
    controller->setChoice(MenuChoice::keepScreenOn, false);
    EXPECT_EQ(screen.requests, (std::vector<bool>{true, false}));

    Hold watched = hold("watch", 60);
    // The menu choice is off again by now, so this hold alone has to bring the screen request
    // back.
    watched.display = true;
    writeHold(watched);
    poll();
    EXPECT_EQ(screen.requests, (std::vector<bool>{true, false, true})) << "a live hold that wants it";
    controller->toggle("menu");
    settle();
    EXPECT_EQ(screen.requests, (std::vector<bool>{true, false, true, false})) << "never while asleep";
}

// The command warns of "Owlstay's own timer" from timer_until: a hold's end is no timer.
TEST_F(ControllerAgents, TimerUntilIsOnlyOwlstaysOwnTimerNotAHoldsEnd) {
    launch();
    switchOn();
    Hold agent = hold("agent", 60);
    // The hold ends in half an hour and no timer has been set, so the status gets a number in
    // until while timer_until stays null.
    agent.until = fake.clock.now() + 1800;
    writeHold(agent);
    poll();
    ASSERT_TRUE(status()["until"].is_number()) << status();
    EXPECT_TRUE(status()["timer_until"].is_null()) << status();

    controller->stayAwake(1, "menu");
    settle();
    poll();
    // One hour is 3600 seconds. The clock is a fake that does not move between stayAwake and this
    // check, so the sum can be compared exactly once the fraction is cut off.
    EXPECT_EQ(status()["timer_until"], static_cast<std::int64_t>(fake.clock.now() + 3600)) << status();
}

// A job that asked to checkpoint first: the event says how long the app will wait, and it waits.
TEST_F(ControllerAgents, AnEndingWaitsForTheJobsCheckpointsAndTheEventSaysHowLong) {
    launch();
    controller->stayAwake(1, "menu");
    settle();
    // A real process, because a checkpoint is registered by process id and start time, and the
    // wait ends when that process is gone.
    test::ChildProcess job("/bin/sleep", {"30"}, {});
    ASSERT_FALSE(Checkpoints::add(files().support,
                                  {job.pid(), Checkpoints::startTimeOf(job.pid()).value_or(0), "git stash"}));
    // The job is done a moment after the event says the machine may sleep.
    std::thread done([&] {
        // This needs a thread of its own, since pass() below does not return while the controller
        // waits for the job. It works only because the event is written before the wait begins.
        test::eventually([&] { return std::filesystem::exists(files().support + "/events.jsonl"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        job.signal(SIGTERM);
        // Waiting also reaps the child. A process that was killed but not reaped keeps its process
        // id as a zombie.
        job.wait(std::chrono::seconds(5));
    });
    pass(3600);
    done.join();
    ASSERT_TRUE(logged("timer: disablesleep -> 0"));
    const std::string events = readFile(files().support + "/events.jsonl");
    // 60 is the longest wait announced in the event. The job ends about 200 ms after the file
    // appears, so the real wait is far shorter and the log line further down is matched by its
    // start only.
    EXPECT_EQ(nlohmann::json::parse(events.substr(0, events.find('\n')))["wait"], 60);
    EXPECT_TRUE(logged("checkpoints: waiting for 1 before letting the machine sleep"));
    EXPECT_TRUE(loggedStarting("checkpoints: all done after "));
}

TEST_F(ControllerAgents, AnEndingOfItsOwnIsWrittenToTheEventsFileTheUsersOwnSwitchIsNot) {
    launch();
    controller->stayAwake(1, "menu");
    settle();
    // The hold has neither an end nor a process and is still live when the timer runs out, so the
    // event has to name it as one that was cut off.
    Hold agent = hold("agent", 60);
    agent.name = "codex";
    writeHold(agent);
    poll();
    pass(3600);
    ASSERT_TRUE(logged("timer: disablesleep -> 0"));
    const std::string events = readFile(files().support + "/events.jsonl");
    const auto line = nlohmann::json::parse(events.substr(0, events.find('\n')));
    EXPECT_EQ(line["kind"], "ending");
    EXPECT_EQ(line["reason"], "timer");
    EXPECT_EQ(line["holds"], nlohmann::json::parse(R"([{"id":"agent","name":"codex"}])"));
    // The first newline is also the last character, which proves a single, complete line.
    EXPECT_EQ(events.find('\n'), events.size() - 1) << "one line";

    switchOn();
    controller->toggle("menu");
    settle();
    EXPECT_EQ(readFile(files().support + "/events.jsonl"), events) << "the user's own switch is no event";
}

TEST(Events, AppendsWholeLinesAndRotatesPastItsSize) {
    TempDir dir;
    const std::string path = dir / "events.jsonl";
    const std::string line = Events::endingLine(1797400000.7, "battery", {});
    // The time is cut to whole seconds, .7 and all, not rounded. The keys come in alphabetical
    // order, as nlohmann's default objects keep them.
    EXPECT_EQ(line, R"({"at":1797400000,"holds":[],"kind":"ending","reason":"battery"})");
    // written adds up line and newline, so it equals the file's size. The loop ends just after the
    // append that takes the size past rotateAt, and that append does not rotate yet.
    for (long written = 0; written <= Events::rotateAt; written += static_cast<long>(line.size()) + 1) {
        ASSERT_FALSE(Events::append(path, line));
    }
    // This append finds the file already over the limit, so the old content moves to .1 and the
    // new file holds this one line.
    ASSERT_FALSE(Events::append(path, line));
    EXPECT_EQ(readFile(path), line + "\n");
    EXPECT_GT(readFile(path + ".1").size(), static_cast<std::size_t>(Events::rotateAt));
}

} // namespace
} // namespace owl::test
