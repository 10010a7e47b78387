/*
 * Checks when an update may install, using a fake update framework, a loop that the tests drain by
 * hand and a fake browser. The framework announces a version, the Updater asks the fixture's
 * `idle` flag, and it either lets the relaunch go ahead or keeps a continuation for later. That
 * continuation runs from `installIfIdle()`, from `check()` or from a task on the loop, and a newer
 * version replaces the one being kept. Changing `idle` does nothing by itself; one of those calls
 * has to follow. If the framework did not start, `check()` goes to the update page instead.
 */
#include "install/Updater.h"

#include "base/Names.h"
#include "logic/UpdatePage.h"

#include "tests/support/FakeLoop.h"
#include "tests/support/FakeUpdateFramework.h"
#include "tests/support/FakeUrlOpener.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <memory>

namespace owl {
namespace {

using Strings = std::vector<std::string>;

class UpdaterTest : public ::testing::Test {
protected:
    // The lambda reads `idle` each time it is called, so tests can change the flag after starting.
    // On a second call the new Updater is built before the assignment destroys the old one. The
    // waiting callback is set after construction, so only later notices are counted.
    Updater& start(bool testMode = false) {
        updater = std::make_unique<Updater>(
            UpdaterRoles{framework, loop, browser}, [this] { return idle; }, testMode);
        updater->setOnWaiting([this] { ++waitingNotices; });
        return *updater;
    }

    test::LogRecorder log;
    test::FakeUpdateFramework framework;
    test::FakeLoop loop;
    test::FakeUrlOpener browser;
    bool idle = true;
    int waitingNotices = 0;
    // Declared last and so destroyed first, while the fakes it works with still exist.
    std::unique_ptr<Updater> updater;
};

TEST_F(UpdaterTest, StartingSaysWhetherAndHowItChecks) {
    struct Case {
        bool testMode;
        std::optional<std::string> failure;
        bool automatic;
        std::string line;
        bool running;
        Strings calls;
    };
    // A framework that fails to start is asked nothing more, and in test mode it is not even
    // started, hence the shorter call lists.
    const Case cases[] = {
        {false, std::nullopt, true, "updates: on, checking once a day", true, {"start", "automaticChecks"}},
        {false,
         std::nullopt,
         false,
         "updates: on, checking only when asked",
         true,
         {"start", "automaticChecks"}},
        {false, "no feed", true, "updates: off, no feed", false, {"start"}},
        {true, std::nullopt, true, "test mode: updates off", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Assigns a fresh state to the same object, so calls from the previous row don't count in
        // this one.
        framework = test::FakeUpdateFramework{};
        framework.failure = c.failure;
        framework.automatic = c.automatic;
        // Starting writes the line under test, so the log has to be emptied before `start()`.
        log.clear();
        Updater& u = start(c.testMode);
        EXPECT_EQ(log.lines(), Strings{c.line});
        EXPECT_EQ(u.running(), c.running);
        EXPECT_EQ(framework.calls, c.calls);
        // While not running, automatic checks read false and switching them reaches nothing.
        framework.calls.clear();
        EXPECT_EQ(u.automaticChecks(), c.running && c.automatic);
        u.setAutomaticChecks(!c.automatic);
        // In the first row true becomes false. In the "no feed" row the framework keeps its true,
        // because the Updater is not running.
        EXPECT_EQ(framework.automatic, c.running ? !c.automatic : c.automatic);
        EXPECT_FALSE(u.relaunching());
    }
}

TEST_F(UpdaterTest, AnUpdateWaitsWhileBusyAndInstallsAtTheFirstIdleMoment) {
    Updater& u = start();
    idle = false;
    log.clear();
    framework.found("1.4.0");
    EXPECT_TRUE(framework.readyToRelaunch("1.4.0")); // postponed
    EXPECT_EQ(log.lines(), (Strings{"updates: 1.4.0 is out", "updates: 1.4.0 waits until Owlstay is off"}));
    EXPECT_EQ(waitingNotices, 1);
    EXPECT_TRUE(u.waiting());

    // Busy: the poll's install and the user's check both leave it waiting; the check says so.
    u.installIfIdle();
    u.check();
    // One notice came from the postponement and one from `check()`; the poll's `installIfIdle()`
    // adds none, or it would repeat at each poll.
    EXPECT_EQ(waitingNotices, 2);
    EXPECT_TRUE(framework.installed.empty());
    EXPECT_EQ(framework.calls, (Strings{"start", "automaticChecks"})); // no framework check meanwhile

    idle = true;
    log.clear();
    u.installIfIdle();
    EXPECT_EQ(framework.installed, Strings{"1.4.0"});
    EXPECT_EQ(log.lines(), Strings{"updates: installing, then relaunching"});
    EXPECT_FALSE(u.waiting());
    u.installIfIdle(); // runs once only
    EXPECT_EQ(framework.installed.size(), 1u);

    // Installing alone does not set the flag; it turns true when the framework reports the
    // relaunch.
    framework.relaunch();
    EXPECT_TRUE(u.relaunching());
}

// The second postponement replaces the first, so the older version is never installed.
TEST_F(UpdaterTest, TwoPostponementsKeepOnlyTheLatestContinuation) {
    Updater& u = start();
    idle = false;
    framework.readyToRelaunch("1.4.0");
    framework.readyToRelaunch("1.4.1");
    idle = true;
    u.installIfIdle();
    EXPECT_EQ(framework.installed, Strings{"1.4.1"});
    EXPECT_FALSE(u.waiting());
}

TEST_F(UpdaterTest, AnIdleAppRelaunchesAtOnceAndAnIdleCheckInstallsWhatWaits) {
    Updater& u = start();
    log.clear();
    EXPECT_FALSE(framework.readyToRelaunch("1.4.0")); // not postponed: the framework relaunches
    EXPECT_FALSE(u.waiting());
    EXPECT_TRUE(log.lines().empty());

    u.check(); // nothing waits: the framework checks
    EXPECT_EQ(framework.calls.back(), "checkForUpdates");

    idle = false;
    framework.readyToRelaunch("1.4.1");
    idle = true;
    // Emptied so that the check below proves the waiting update was installed without a new
    // framework check.
    framework.calls.clear();
    u.check();
    EXPECT_EQ(framework.installed, Strings{"1.4.1"});
    EXPECT_TRUE(framework.calls.empty());
    EXPECT_EQ(waitingNotices, 1); // only from the postponement
}

TEST_F(UpdaterTest, AnUpdateForQuitInstallsFromTheMainQueueOnceIdle) {
    Updater& u = start();
    idle = false;
    log.clear();
    // True tells the framework that the Updater takes the installation on. It is put on the loop,
    // so nothing is installed while the framework's callback is still running.
    EXPECT_TRUE(framework.installsOnQuit("1.4.0"));
    EXPECT_EQ(log.lines(), Strings{"updates: 1.4.0 is ready"});
    EXPECT_TRUE(framework.installed.empty()); // scheduled, not run inline
    loop.drain();
    EXPECT_TRUE(framework.installed.empty()); // busy: keeps waiting
    EXPECT_TRUE(u.waiting());

    // Replaces 1.4.0, which was still waiting, and queues another task; draining then installs
    // 1.4.1 alone.
    framework.installsOnQuit("1.4.1");
    idle = true;
    loop.drain();
    EXPECT_EQ(framework.installed, Strings{"1.4.1"});

    // A task still queued when the updater goes away does nothing.
    framework.installsOnQuit("1.4.2");
    // From here `u` refers to a destroyed object and must not be used. The queued task has to
    // notice that as well.
    updater.reset();
    loop.drain();
    EXPECT_EQ(framework.installed, Strings{"1.4.1"});
}

TEST_F(UpdaterTest, CycleErrorsAreLoggedExceptFindingNoUpdate) {
    start();
    log.clear();
    using Error = UpdateFramework::Error;
    framework.finish();
    framework.finish(Error{"No update.", test::FakeUpdateFramework::domain, 1001});
    EXPECT_TRUE(log.lines().empty());
    framework.finish(Error{"The signature is invalid.", test::FakeUpdateFramework::domain, 3001});
    // The same code 1001 as above but from another domain: an error is only passed over when
    // domain and code both match.
    framework.finish(Error{"The network connection was lost.", "NetworkErrorDomain", 1001});
    EXPECT_EQ(log.lines(), (Strings{"updates: The signature is invalid. (FakeUpdateErrorDomain 3001)",
                                    "updates: The network connection was lost. (NetworkErrorDomain 1001)"}));
}

TEST_F(UpdaterTest, WithoutTheFrameworkACheckOpensTheUpdatePage) {
    const std::string page = *updatePageURL(Names::version);
    ASSERT_EQ(page, std::string(Names::updatePage) + "?v=" + std::string(Names::version));

    // A framework that can't start leaves the Updater not running, and that is what sends
    // `check()` to the browser.
    framework.failure = "no framework";
    start().check();
    EXPECT_EQ(browser.opened, Strings{page});
    EXPECT_EQ(log.lines().back(), "update page: " + page);

    browser.works = false;
    start().check();
    EXPECT_EQ(log.lines().back(), "update page: the browser could not be opened");

    // Test mode: no framework call, and the page is only named.
    browser.opened.clear();
    framework.calls.clear();
    // The failure is still set but plays no part, since test mode doesn't start the framework at
    // all.
    start(true).check();
    EXPECT_TRUE(browser.opened.empty());
    EXPECT_TRUE(framework.calls.empty());
    EXPECT_EQ(log.lines().back(), "test mode: would open " + page);
}

} // namespace
} // namespace owl
