/*
 * Checks how open at login is switched on and off across two mechanisms: the login service, tried
 * first, and an agent file used when the service refuses. A preference records which one was used,
 * as "service" or "agent". Whether the item counts as on is read from the service and the agent
 * file, not from that preference. Fakes count the calls and hold the state, so the tests can set
 * up leftovers and refusals.
 */
#include "install/LoginItem.h"
#include "system/Prefs.h"
#include "tests/support/FakeLoginAgent.h"
#include "tests/support/FakeLoginService.h"
#include "tests/support/FakePreferences.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

class LoginItemTest : public ::testing::Test {
protected:
    // Each call builds a new LoginItem over the same fakes, so a later isOn() sees what was stored
    // in them and not something an earlier object remembered.
    LoginItem item(bool testMode = false) { return LoginItem(service, agent, preferences, testMode); }
    std::optional<std::string> kind() { return Prefs::loginItem(preferences); }

    test::FakeLoginService service;
    test::FakeLoginAgent agent;
    test::FakePreferences preferences;
    test::LogRecorder log;
};

TEST_F(LoginItemTest, OnThroughTheServiceWritesNoAgent) {
    item().set(true);
    EXPECT_EQ(service.registrations, 1);
    EXPECT_EQ(agent.writes, 0);
    EXPECT_EQ(kind(), "service");
    // Nothing needs the user's approval here, so the settings must not open.
    EXPECT_EQ(service.settingsOpened, 0);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"login item: registered with XDG autostart"});
    EXPECT_TRUE(item().isOn());
}

TEST_F(LoginItemTest, ApprovalPendingOpensTheSettingsAndCountsAsOn) {
    // Registering succeeds but leaves the service waiting for the user. That is no refusal, so no
    // agent is written and the kind stays "service".
    service.afterRegistering = LoginStatus::requiresApproval;
    item().set(true);
    EXPECT_EQ(service.settingsOpened, 1);
    EXPECT_EQ(kind(), "service");
    EXPECT_TRUE(item().isOn());
}

TEST_F(LoginItemTest, RefusalFallsBackToTheAgent) {
    // A refusal text makes the fake service turn the registration down; the same text must appear
    // in the log.
    service.refusal = "Operation not permitted";
    item().set(true);
    EXPECT_EQ(agent.writes, 1);
    EXPECT_EQ(kind(), "agent");
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"login item: XDG autostart refused (Operation not permitted), "
                                       "writing " +
                                       agent.where});
    EXPECT_TRUE(item().isOn());
}

TEST_F(LoginItemTest, AnAgentThatCannotBeWrittenLeavesItOff) {
    service.refusal = "refused";
    agent.writeFailure = "Permission denied";
    item().set(true);
    // With both mechanisms failed, no kind may be recorded, or the preference would name one that
    // was never set up.
    EXPECT_EQ(kind(), std::nullopt);
    EXPECT_TRUE(log.contains("login item: couldn't write the systemd user unit: Permission denied"));
    EXPECT_FALSE(item().isOn());
}

TEST_F(LoginItemTest, OffRemovesBothMechanismsWhateverThePreferenceSays) {
    // An agent left over while the preference says "service", and the service still enabled.
    Prefs::setLoginItem(preferences, std::string("service"));
    // Both mechanisms are active at once, and unregistering is going to report a failure. Turning
    // off must still remove the agent and clear the preference.
    service.current = LoginStatus::enabled;
    service.unregisterFailure = "busy"; // ignored
    agent.present = true;
    item().set(false);
    EXPECT_EQ(service.unregistrations, 1);
    EXPECT_EQ(agent.removals, 1);
    EXPECT_EQ(kind(), std::nullopt);
    // The log names the kind from the preference, even though the agent was removed as well.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"login item: removed (service)"});
}

TEST_F(LoginItemTest, OffWithAnAgentOnlyAndWithNothing) {
    Prefs::setLoginItem(preferences, std::string("agent"));
    agent.present = true;
    item().set(false);
    // The service was not enabled, so it is not asked to unregister.
    EXPECT_EQ(service.unregistrations, 0);
    EXPECT_EQ(agent.removals, 1);
    // The second call finds no agent and no recorded kind: the removal count stays at 1 and the
    // log says the kind is unknown.
    item().set(false);
    EXPECT_EQ(agent.removals, 1);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"login item: removed (agent)",
                                                     "login item: removed (kind unknown)"}));
}

TEST_F(LoginItemTest, IsOnFollowsTheServiceThenTheAgentFile) {
    struct Case {
        LoginStatus status;
        bool agentFile;
        bool on;
    };
    // Enabled and waiting for approval both count as on without an agent file. For notRegistered
    // and notFound the agent file alone decides.
    for (const Case& c :
         {Case{LoginStatus::notRegistered, false, false}, Case{LoginStatus::enabled, false, true},
          Case{LoginStatus::requiresApproval, false, true}, Case{LoginStatus::notFound, false, false},
          Case{LoginStatus::notFound, true, true}, Case{LoginStatus::notRegistered, true, true}}) {
        service.current = c.status;
        agent.present = c.agentFile;
        EXPECT_EQ(item().isOn(), c.on) << static_cast<int>(c.status) << " " << c.agentFile;
    }
}

TEST_F(LoginItemTest, TestModeTouchesNothing) {
    agent.present = true;
    service.current = LoginStatus::enabled;
    Prefs::setLoginItem(preferences, std::string("service"));
    // Taken after the preference is set up, so that write is not counted as a change by the
    // test-mode calls.
    const int changes = preferences.changes;
    item(true).set(true);
    item(true).set(false);
    // The counters don't go below zero, so a sum of zero means that none of the three calls
    // happened.
    EXPECT_EQ(service.registrations + service.unregistrations + service.settingsOpened, 0);
    EXPECT_EQ(agent.writes + agent.removals, 0);
    EXPECT_EQ(preferences.changes, changes);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"test mode: would turn open at login on",
                                                     "test mode: would turn open at login off"}));
}

} // namespace
} // namespace owl
