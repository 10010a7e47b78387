/*
 * Drives the real SetupWindow through a fake view, loop, alerts and administrator runner, and
 * checks the card it shows, the script handed to the password prompt, the log and what closing
 * records. Behind the window are the real SetupChecks over a temp folder, where a scripted sudo
 * and pmset-read give the answers that pick the mode. A test usually sets those answers, shows the
 * window, presses a button on the fake view and reads the outcome from the fakes. The card is
 * built when a closed window is shown, so answers must be in place before that; to change a sudo
 * answer between two shows, the tests also move the clock on.
 */
#include "install/SetupWindow.h"
#include "install/SetupCards.h"
#include "system/Prefs.h"
#include "tests/install/SetupFixture.h"
#include "tests/support/FakeAdminRunner.h"
#include "tests/support/FakeAlerts.h"
#include "tests/support/FakeLoop.h"
#include "tests/support/FakeSetupView.h"
#include "tests/support/LogRecorder.h"
#include "ui/Copy.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace owl {
namespace {

namespace fs = std::filesystem;

// Expected in place of plain spaces inside a command, so a line can't break between its words.
const std::string nbsp = "\u00A0";
// The zero-width word joiner, expected after the hyphen, the other spot where "-a" could be split
// over two lines.
const std::string wj = "\u2060";

// The members are declared in the order they depend on each other: the installer is built from the
// world and the admin runner, and the window from nearly everything above it. Members are
// destroyed in reverse, so the window goes before the fakes it was given.
class SetupWindowTest : public ::testing::Test {
protected:
    // The window's callbacks only record into the fixture or read from it. They look at the
    // members when called, so a test can change an answer such as readOnly or loginOn between two
    // shows.
    SetupWindowTest() {
        actions.offerMove = [this] {
            ++moveOffers;
            return moverRelocates;
        };
        actions.onReadOnlyVolume = [this] { return readOnly; };
        actions.loginIsOn = [this] { return loginOn; };
        // Besides recording the call this updates loginOn, so a later loginIsOn answers as if the
        // switch had really taken place.
        actions.setLogin = [this](bool on) {
            loginSets.push_back(on);
            loginOn = on;
        };
        actions.copyText = [this](const std::string& text) { copied.push_back(text); };
    }

    // Builds the window on the first call and returns the same one afterwards. closeAfter
    // therefore counts only on that first call; a later window(3.0) would change nothing.
    SetupWindow& window(std::optional<double> closeAfter = std::nullopt) {
        if (!window_) {
            window_ = std::make_unique<SetupWindow>(view, loop, alerts, world.preferences, *world.checks,
                                                    installer, actions, closeAfter);
            // Counts closes however they come about: by Escape, the close box, Done or the timer.
            window_->setOnClose([this] { ++closes; });
        }
        return *window_;
    }
    // Picks the lines written when a card goes on screen out of the rest of the log, so other
    // messages don't disturb the count of openings.
    std::vector<std::string> openLines() const {
        std::vector<std::string> lines;
        for (const auto& line : log.lines()) {
            if (line.starts_with("setup window open")) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // Both a row number past the end and a row that holds a check box throw here, which fails the
    // test instead of reading the wrong kind of row.
    const CardText& textRow(std::size_t index) const { return std::get<CardText>(view.card.rows.at(index)); }

    test::SetupWorld world;
    test::FakeSetupView view;
    test::FakeLoop loop;
    test::FakeAlerts alerts;
    test::FakeAdminRunner admin;
    test::LogRecorder log;
    // Must stay below admin and world, whose members it takes while the fixture is being
    // constructed.
    Installer installer{admin, world.tools, *world.checks, "alice", false};
    SetupActions actions;
    int moveOffers = 0;
    // What the offer to move answers: true means the app is being relocated and this show must
    // stop.
    bool moverRelocates = false;
    // Three answers: on a read-only volume, not on one, or empty when it can't be told.
    std::optional<bool> readOnly = false;
    bool loginOn = false;
    std::vector<bool> loginSets;
    std::vector<std::string> copied;
    int closes = 0;
    // Last on purpose, so it is destroyed first.
    std::unique_ptr<SetupWindow> window_;
};

TEST_F(SetupWindowTest, FirstShowBuildsTheFinishCard) {
    // A failing sudo means the rule isn't in place yet, which leads to the finish card and not to
    // one of the command cards.
    world.sudoAnswers(1);
    window().show();

    EXPECT_EQ(moveOffers, 1);
    EXPECT_EQ(view.title, "Owlstay");
    // The order is part of the check: the card is set before the window is centred and raised, and
    // the default button gets the focus last.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"create", "setCard", "center", "bringToFront",
                                                    "focusDefaultButton"}));
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().mode(), SetupMode::finish);
    EXPECT_EQ(openLines(),
              std::vector<std::string>{"setup window open (finish), default button: Finish setup"});

    const SetupCard& card = view.card;
    EXPECT_EQ(card.title, "Finish setting up Owlstay");
    EXPECT_EQ(card.secondaryButton, "Skip for now");
    EXPECT_EQ(card.defaultButton, "Finish setup");
    // The intro, the two check boxes and the note, which is why the note is read at index 3 below.
    ASSERT_EQ(card.rows.size(), 4u);
    EXPECT_EQ(textRow(0), (CardText{{{Copy::setupIntro(), false}}, TextSize::regular, TextTone::primary}));
    EXPECT_EQ(*view.box(SetupBox::cli),
              (CardCheckBox{SetupBox::cli,
                            {{"Install the ", false}, {"owlstay", true}, {" command for your agents", false}},
                            true,
                            true}));
    EXPECT_EQ(*view.box(SetupBox::login),
              (CardCheckBox{SetupBox::login, {{"Open at login", false}}, true, true}))
        << "never shown before: ticked whatever open at login is now";
    const CardText& note = textRow(3);
    EXPECT_EQ(note.size, TextSize::small);
    EXPECT_EQ(note.tone, TextTone::secondary);
    EXPECT_EQ(note.pieces, (std::vector<TextPiece>{{std::string(Copy::ruleNote.xdg), false}}));
    // The Mac's note names its two commands as code that never breaks inside.
    EXPECT_EQ(cardPieces(Copy::ruleNote.macOS),
              (std::vector<TextPiece>{
                  {"Adds one rule. It allows these two commands and nothing else:\n", false},
                  {"pmset" + nbsp + "-" + wj + "a" + nbsp + "disablesleep" + nbsp + "1", true},
                  {" and ", false},
                  {"pmset" + nbsp + "-" + wj + "a" + nbsp + "disablesleep" + nbsp + "0", true},
              }));
}

// With sudo answering 0 the rule already works, so only the command can be lacking. A file that
// differs from the bundle's command gives the update card, no file at all the install card.
TEST_F(SetupWindowTest, EachModeHasItsCard) {
    struct Case {
        std::optional<std::string> installed;
        SetupMode mode;
        std::string title, body, button;
    };
    const std::vector<Case> cases{
        {"#!/bin/sh\necho old\n", SetupMode::updateCommand, "Update the owlstay command",
         std::string(Copy::updateCommandMessage), "Update"},
        {std::nullopt, SetupMode::installCommand, "Install the owlstay command",
         std::string(Copy::installCommandMessage), "Install"},
    };
    for (const auto& c : cases) {
        // Hides the fixture's world. Each case needs a fresh folder, or the old command from the
        // first case would still be there in the second, which expects none.
        test::SetupWorld world;
        world.sudoAnswers(0);
        if (c.installed) {
            world.installCommand(*c.installed);
        }
        test::FakeSetupView view;
        test::LogRecorder log;
        // The installer still belongs to the fixture's world, not to this case's. That does no
        // harm only because no button is pressed here.
        SetupWindow window(view, loop, alerts, world.preferences, *world.checks, installer, actions,
                           std::nullopt);
        window.show();
        EXPECT_EQ(window.mode(), c.mode);
        EXPECT_EQ(view.card, (SetupCard{c.title, {CardText{{{c.body, false}}}}, "Skip for now", c.button}));
        EXPECT_EQ(log.lines().back(), "setup window open (" + std::string(setupModeName(c.mode)) +
                                          "), default button: " + c.button);
    }
}

TEST_F(SetupWindowTest, ShowingAgainWhileOnScreenOnlyBringsItForward) {
    // No sudo answer was set, so the scripted sudo finds no status file and falls back to 1: the
    // window opens on the finish card.
    window().show();
    // Cleared so that the next comparison sees the second show alone.
    view.calls.clear();
    window().show();
    EXPECT_EQ(view.calls, std::vector<std::string>{"bringToFront"});
    EXPECT_EQ(openLines().size(), 1u);
    EXPECT_EQ(moveOffers, 1) << "no second offer to move";

    // Closed, it is rebuilt from the checks of the moment, in the same window.
    view.pressEscape();
    world.sudoAnswers(0);
    // The answer about the rule may be reused for a short time; moving the clock makes the checks
    // ask sudo again and see the new status.
    world.clock.up += 5;
    window().show();
    EXPECT_EQ(window().mode(), SetupMode::installCommand);
    // The calls were cleared after the first show, so no "create" here means the closed window was
    // reused.
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "create"), 0);
    EXPECT_EQ(openLines().size(), 2u);
}

// Once setup is marked as shown, the box starts from the present state of open at login, where a
// first show ticks it regardless.
TEST_F(SetupWindowTest, LoginBoxFollowsOpenAtLoginOnceSetupWasShown) {
    Prefs::setSetupShown(world.preferences, true);
    loginOn = false;
    window().show();
    EXPECT_FALSE(view.box(SetupBox::login)->checked);
    // Without the close, the next show would only bring the window forward and keep the old card.
    view.close();
    loginOn = true;
    window().show();
    EXPECT_TRUE(view.box(SetupBox::login)->checked);
    EXPECT_TRUE(view.box(SetupBox::login)->enabled);
}

TEST_F(SetupWindowTest, ReadOnlyVolumeTurnsTheLoginBoxOffForGood) {
    readOnly = true;
    // Makes the state differ from the unticked box. If the press compared the two without looking
    // at enabled, it would switch open at login off, and loginSets would not stay empty.
    loginOn = true;
    window().show();
    const CardCheckBox* box = view.box(SetupBox::login);
    EXPECT_EQ(box->title, cardPieces("Open at login (needs Owlstay in Applications)"));
    EXPECT_FALSE(box->checked);
    EXPECT_FALSE(box->enabled);
    EXPECT_TRUE(log.contains("setup: running from a read-only disk, open at login stays off"));

    // A disabled box never switches open at login, even when it differs from the state now.
    world.sudoAnswers(0);
    view.pressReturn();
    EXPECT_TRUE(loginSets.empty());
    EXPECT_EQ(view.card.title, Copy::livesInMenuBar());

    // When the volume cannot be told, the box is the usual one.
    log.clear();
    readOnly = std::nullopt;
    // Sudo has to fail again, with the clock moved on, to get back to the finish card; with the
    // rule working, the show would give a command card.
    world.sudoAnswers(1);
    world.clock.up += 5;
    view.close();
    window().show();
    ASSERT_EQ(window().mode(), SetupMode::finish);
    EXPECT_TRUE(view.box(SetupBox::login)->enabled);
    EXPECT_FALSE(log.contains("setup: running from a read-only disk, open at login stays off"));
}

// When the offer to move returns true, show ends before it touches the view: not even "create" is
// called, and no opening is logged.
TEST_F(SetupWindowTest, MoverThatRelocatesEndsTheShow) {
    moverRelocates = true;
    window().show();
    EXPECT_TRUE(view.calls.empty());
    EXPECT_TRUE(openLines().empty());
}

// A view that can't be created ends the show with a log line, and the window doesn't count as
// visible.
TEST_F(SetupWindowTest, NoDisplayIsSaidAndNothingOpens) {
    view.canCreate = false;
    window().show();
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(log.contains("setup: no display, the setup window can't open"));
    EXPECT_TRUE(openLines().empty());
}

TEST_F(SetupWindowTest, FinishWithoutTheCommandInstallsTheRuleAndSwitchesLogin) {
    window().show();
    view.setBox(SetupBox::cli, false);
    // From here sudo answers as it would with the rule in place.
    world.sudoAnswers(0);
    view.calls.clear();
    view.pressReturn();

    ASSERT_EQ(admin.commands.size(), 1u);
    // The unticked box must keep the command's destination out of the script that runs as root.
    EXPECT_EQ(admin.commands[0].find(world.paths.command), std::string::npos);
    EXPECT_TRUE(log.contains("setup: installed " + world.paths.sudoers));
    EXPECT_EQ(loginSets, std::vector<bool>{true}) << "the ticked box differs from open at login being off";

    EXPECT_EQ(
        view.card,
        (SetupCard{
            Copy::livesInMenuBar(), {CardText{{{Copy::pressOrClick(), false}}}}, std::nullopt, "Done"}));
    // The done card is swapped into the open window, without creating, centring or raising it
    // again.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"setCard", "focusDefaultButton"}));
    EXPECT_EQ(closes, 0);

    // Escape acts as Skip for now, so on a card without that button it does nothing.
    view.pressEscape();
    EXPECT_TRUE(window().isVisible()) << "the done card has no Skip for now";
    view.pressReturn();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Prefs::setupShown(world.preferences));
    EXPECT_EQ(admin.commands.size(), 1u) << "Done only closes";
}

// pmset-read answers "own" here, so the session can switch without root. Setup then copies the
// command into the user's own folder, and no administrator script is run unless the SSH box is
// ticked.
TEST_F(SetupWindowTest, WhereTheSessionsOwnSwitchWorksSetupAsksForNoPassword) {
    world.ownSwitch(true);
    window().show();
    EXPECT_EQ(window().mode(), SetupMode::finishOwn);
    EXPECT_EQ(openLines(),
              std::vector<std::string>{"setup window open (finishOwn), default button: Finish setup"});
    EXPECT_EQ(view.card.title, "Finish setting up Owlstay");
    EXPECT_EQ(textRow(0).pieces, cardPieces(Copy::ownSetupIntro()));
    ASSERT_TRUE(view.box(SetupBox::ssh));
    // Unticked at first, because ticking it is what brings in the rule and its password prompt, as
    // the end of this test shows.
    EXPECT_EQ(
        *view.box(SetupBox::ssh),
        (CardCheckBox{SetupBox::ssh, {{"Also allow keeping awake from SSH sessions", false}}, false, true}));
    EXPECT_TRUE(view.isChecked(SetupBox::cli));

    view.pressReturn();
    EXPECT_TRUE(admin.commands.empty()) << "no password prompt";
    // The installed file is a plain copy of the bundle's command, compared byte for byte.
    EXPECT_EQ(test::readFile(world.paths.userCommand), test::commandText);
    struct stat st {};
    ASSERT_EQ(::stat(world.paths.userCommand.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // The installed command finds the bundle's helpers through setup's link, beside its bin folder.
    EXPECT_EQ(fs::read_symlink(world.paths.bundleLink), world.paths.bundle);
    EXPECT_EQ(loginSets, std::vector<bool>{true});
    EXPECT_EQ(view.card.title, Copy::livesInMenuBar());
    ASSERT_EQ(view.card.rows.size(), 2u);
    EXPECT_EQ(textRow(1).pieces, cardPieces(std::string(Copy::noPasswordNeeded) + " " +
                                            Copy::commandInstalledAt(world.paths.userCommand)));
    EXPECT_TRUE(log.contains("setup: installed " + world.paths.userCommand + " (no password needed)"));
    // Installed in the user's place, it counts; setup is complete without any rule.
    EXPECT_TRUE(world.checks->setupComplete());
    EXPECT_FALSE(world.checks->offerInstallCommand());
    // Closes the done card, so that the next show builds a new one.
    view.pressReturn();

    // Asking for SSH sessions too takes the rule, through the password prompt.
    fs::remove(world.paths.userCommand);
    // With the user's copy gone and none in the system place, the command counts as missing again.
    EXPECT_TRUE(world.checks->offerInstallCommand());
    window().show();
    view.setBox(SetupBox::ssh, true);
    view.pressReturn();
    ASSERT_EQ(admin.commands.size(), 1u);
    EXPECT_NE(admin.commands[0].find(world.paths.sudoers), std::string::npos);
    // Both the rule and the command travel in the one script, and the command now goes to the
    // system path instead of the user's folder.
    EXPECT_NE(admin.commands[0].find(world.paths.command), std::string::npos);
}

TEST_F(SetupWindowTest, WhereNoLoginManagerRunsSetupSaysWhyAndAsksForNothing) {
    // The answer is "none: " followed by a reason. The window cuts off that prefix and shows the
    // rest, "no login manager: no system bus to reach it on", as the second row.
    world.switchAnswer("none: no login manager: no system bus to reach it on");
    window().show();
    EXPECT_EQ(window().mode(), SetupMode::noSwitch);
    EXPECT_EQ(view.card.title, Copy::noLoginManagerTitle);
    EXPECT_EQ(textRow(0).pieces, cardPieces(Copy::noLoginManagerMessage));
    EXPECT_EQ(textRow(1).pieces, cardPieces("no login manager: no system bus to reach it on"));
    EXPECT_EQ(view.card.defaultButton, "Done");
    EXPECT_EQ(view.box(SetupBox::cli), nullptr);
    // On this card the button only closes: nothing is copied and no prompt is run.
    view.pressReturn();
    EXPECT_TRUE(admin.commands.empty()) << "no password that cannot help";
    EXPECT_FALSE(fs::exists(world.paths.userCommand));
    EXPECT_EQ(closes, 1);
}

// Where the hot key does not answer (taken, or no shortcut service), the welcome and the done card
// name only the moon.
TEST_F(SetupWindowTest, WithoutAWorkingHotkeyTheCardsNameOnlyTheMoon) {
    // A packaged copy is used because its first card carries the hot key text in row 1.
    test::SetupWorld packaged(true);
    packaged.ownSwitch(true);
    packaged.sudoAnswers(1);
    // Bound to the packaged world's tools and checks; the fixture's installer would work on the
    // other folder.
    Installer packagedInstaller{admin, packaged.tools, *packaged.checks, "alice", false};
    SetupWindow setup(view, loop, alerts, packaged.preferences, *packaged.checks, packagedInstaller, actions,
                      std::nullopt);
    // Called before show, since the card's text is put together there.
    setup.setHotkeyWorks(false);
    setup.show();
    ASSERT_EQ(setup.mode(), SetupMode::finishOwn);
    const std::string moonOnly = Copy::pressOrClick(PathLayout::xdg, false);
    EXPECT_EQ(moonOnly.find("Ctrl+Alt+Super+L"), std::string::npos) << moonOnly;
    EXPECT_EQ(textRow(1).pieces, cardPieces(moonOnly));
    view.pressReturn();
    ASSERT_FALSE(view.card.rows.empty());
    // Typed as a CardRow so that it compares with the row itself, kind and content together.
    const CardRow doneRow = CardText{{{moonOnly, false}}};
    EXPECT_EQ(view.card.rows[0], doneRow) << "the done card too";
}

TEST_F(SetupWindowTest, APackagedCopyInstallsNoSecondCommand) {
    // The package's /usr/bin/owlstay is the command: nothing in ~/.local/bin or /usr/local/bin to
    // shadow it and outlive the package, with the session's own switch and with the rule.
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "own switch" : "the rule");
        test::SetupWorld packaged(true);
        packaged.ownSwitch(own);
        // In the second pass the rule already works and the package's command is in place, so
        // neither command card applies and the window opens on the finish card.
        packaged.sudoAnswers(own ? 1 : 0);
        Installer packagedInstaller{admin, packaged.tools, *packaged.checks, "alice", false};
        SetupWindow setup(view, loop, alerts, packaged.preferences, *packaged.checks, packagedInstaller,
                          actions, std::nullopt);
        setup.show();
        ASSERT_EQ(setup.mode(), own ? SetupMode::finishOwn : SetupMode::finish);
        EXPECT_FALSE(view.box(SetupBox::cli)) << "no box offers a second command";
        if (own) {
            // The first start's welcome: what it does, the hot key, open at login ticked.
            EXPECT_EQ(textRow(0).pieces, cardPieces(Copy::ownPackagedIntro()));
            EXPECT_EQ(textRow(1).pieces, cardPieces(Copy::pressOrClick()));
            ASSERT_TRUE(view.box(SetupBox::login));
            EXPECT_TRUE(view.isChecked(SetupBox::login));
        }
        // The runner is shared by both passes; clearing it leaves only the commands of this press
        // for the loop below.
        admin.commands.clear();
        view.pressReturn();
        EXPECT_FALSE(fs::exists(packaged.paths.userCommand));
        EXPECT_FALSE(fs::exists(packaged.paths.command));
        for (const auto& command : admin.commands) {
            EXPECT_EQ(command.find(packaged.paths.command), std::string::npos) << command;
        }
    }
}

TEST_F(SetupWindowTest, WithoutAPasswordPromptSetupShowsTheTerminalCommandAndCarriesOnWhenItWorks) {
    // This particular error code is not treated as a failure: the window offers the same script to
    // be run by hand.
    admin.outcome = AdminError{adminPromptUnavailable, "Error creating textual authentication agent: no tty"};
    window().show();
    view.pressReturn();

    const std::string command = world.tools.path("sudo") + " sh " + world.paths.terminalScript;
    // The second argument tells whether the command has been copied yet: false now, true after the
    // press below.
    EXPECT_EQ(view.card, terminalCard(command, false));
    EXPECT_EQ(view.card.title, "The password prompt can’t open here");
    EXPECT_TRUE(view.sheets.empty()) << "not a raw pkexec error";
    // The script is the one the prompt would have run, private to the user.
    ASSERT_EQ(admin.commands.size(), 1u);
    EXPECT_EQ(test::readFile(world.paths.terminalScript), "#!/bin/sh\n" + admin.commands[0] + "\n");
    struct stat st {};
    ASSERT_EQ(::stat(world.paths.terminalScript.c_str(), &st), 0);
    // Readable and writable by the user alone. It needs no execute bit, since the command passes
    // it to sh as an argument.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The default button of this card copies the command and does not run the prompt again.
    view.pressReturn();
    EXPECT_EQ(copied, std::vector<std::string>{command});
    EXPECT_EQ(view.card, terminalCard(command, true));
    EXPECT_TRUE(window().isVisible());

    // Back in the window before the command ran: the card stays.
    world.sudoAnswers(1, "a password is required");
    // Coming back to the window makes it look at the rule again; while sudo still fails, neither
    // the card nor open at login changes.
    view.activate();
    EXPECT_EQ(view.card, terminalCard(command, true));
    EXPECT_TRUE(loginSets.empty());

    world.clock.up += 5; // the rule answer is asked afresh
    world.sudoAnswers(0);
    view.activate();
    EXPECT_EQ(view.card.title, Copy::livesInMenuBar());
    EXPECT_EQ(loginSets, std::vector<bool>{true}) << "the login box's choice is carried out";
    EXPECT_TRUE(log.contains("setup: the rule works now (installed from a terminal)"));
    view.activate(); // nothing more to do
    EXPECT_EQ(loginSets, std::vector<bool>{true});
}

// The press calls setLogin only when the box differs from the present state. Here both are on, so
// nothing is recorded.
TEST_F(SetupWindowTest, LoginLeftAloneWhenItAlreadyMatches) {
    Prefs::setSetupShown(world.preferences, true);
    loginOn = true;
    window().show();
    world.sudoAnswers(0);
    view.pressReturn();
    EXPECT_TRUE(loginSets.empty());

    // Unticking turns it off.
    view.close();
    // Takes the rule away again to get a second finish card, now with open at login on and the box
    // ticked to match.
    world.sudoAnswers(1);
    world.clock.up += 5;
    window().show();
    ASSERT_EQ(window().mode(), SetupMode::finish);
    view.setBox(SetupBox::login, false);
    view.pressReturn();
    EXPECT_EQ(loginSets, std::vector<bool>{false});
}

TEST_F(SetupWindowTest, CommandModesShowTheNoteOnTheDoneCard) {
    world.sudoAnswers(0);
    // A name with a space is refused for a sudoers rule. In the command modes no rule is wanted,
    // so the command is installed and the name is never complained about.
    Installer refused(admin, world.tools, *world.checks, "bad name", false);
    SetupWindow window(view, loop, alerts, world.preferences, *world.checks, refused, actions, std::nullopt);
    window.show();
    ASSERT_EQ(window.mode(), SetupMode::installCommand);
    view.pressReturn();
    EXPECT_EQ(admin.commands.size(), 1u);
    EXPECT_TRUE(log.contains("setup: installed " + world.paths.command));
    EXPECT_FALSE(
        log.contains("setup: account name \"bad name\" can't go in a sudoers rule, skipping the rule"))
        << "no rule was asked for";
    // No rows: the note about the account name belongs only to a setup that wanted the rule.
    EXPECT_EQ(view.card, (SetupCard{"The owlstay command is ready.", {}, std::nullopt, "Done"}));

    // In finish mode a refused name gives the note under the usual text.
    test::SetupWorld fresh;
    // A second view, so the first window and its card stay out of this half.
    test::FakeSetupView finishView;
    Installer refusedFresh(admin, fresh.tools, *fresh.checks, "bad name", false);
    SetupWindow finish(finishView, loop, alerts, fresh.preferences, *fresh.checks, refusedFresh, actions,
                       std::nullopt);
    finish.show();
    finishView.pressReturn();
    ASSERT_EQ(finishView.card.rows.size(), 2u);
    EXPECT_EQ(std::get<CardText>(finishView.card.rows[1]),
              (CardText{cardPieces(Copy::accountNameNoRule), TextSize::small, TextTone::secondary}));
}

TEST_F(SetupWindowTest, CancelledPromptLeavesTheCard) {
    window().show();
    // A copy, because view.card is what a new card would overwrite.
    const SetupCard before = view.card;
    // This code stands for a cancelled prompt. It is logged and nothing else happens: no warning,
    // no new card, and the ticked login box is not carried out.
    admin.outcome = AdminError{-128, "User cancelled."};
    view.pressReturn();
    EXPECT_EQ(view.card, before);
    EXPECT_TRUE(view.sheets.empty());
    EXPECT_TRUE(log.contains("setup: password prompt cancelled"));
    for (const auto& line : log.lines()) {
        EXPECT_FALSE(line.starts_with("setup: installed")) << line;
    }
    EXPECT_TRUE(loginSets.empty());
}

TEST_F(SetupWindowTest, FailureShowsAWarningOnTheWindow) {
    // Before any window exists the warning is a modal alert of its own.
    admin.outcome = AdminError{1, "install: permission denied"};
    // Runs the installation without a show, so there is no window for a sheet to hang on.
    window().setUp();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "Setup didn’t finish: install: permission denied");
    EXPECT_EQ(alerts.shown[0].style, Alert::Style::warning);

    window().show();
    const SetupCard before = view.card;
    // The administrator script exits with 3 when the rule fails its check. The error text is empty
    // here, so the warning has to come from the window's own wording for that status.
    admin.outcome = AdminError{3, ""};
    view.pressReturn();
    ASSERT_EQ(view.sheets.size(), 1u);
    EXPECT_EQ(view.sheets[0].message, Copy::ruleFailedCheck);
    EXPECT_EQ(view.sheets[0].style, Alert::Style::warning);
    EXPECT_TRUE(view.sheets[0].buttons.empty());
    EXPECT_EQ(view.card, before);
    // Still only the alert from before the window existed; the second warning went onto the window
    // as a sheet.
    EXPECT_EQ(alerts.shown.size(), 1u);
}

TEST_F(SetupWindowTest, EveryCloseMarksSetupShownForThisVersion) {
    // An outdated command: the offer stands until the window is closed once for this version.
    world.sudoAnswers(0);
    world.installCommand("#!/bin/sh\necho old\n");
    EXPECT_TRUE(world.checks->offerSetupAgain());
    window().show();
    view.pressEscape();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Prefs::setupShown(world.preferences));
    // The same version as in the VERSION line of the fixture's command text.
    EXPECT_EQ(Prefs::setupOfferedFor(world.preferences), "1.3.3");
    EXPECT_FALSE(world.checks->offerSetupAgain());

    window().show();
    // The close box must go through the same path as Escape, and so counts as the second close.
    view.clickCloseBox();
    EXPECT_EQ(closes, 2);
}

TEST_F(SetupWindowTest, TestModeClosesItselfAfterTheGivenSeconds) {
    window(3.0).show();
    // Just short of the 3 seconds; the next step brings the total to 3.1 and sets the timer off.
    loop.advance(2.9);
    EXPECT_TRUE(window().isVisible());
    loop.advance(0.2);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Prefs::setupShown(world.preferences));

    // A window closed by hand meanwhile is not closed again.
    window().show();
    view.pressEscape();
    loop.advance(5);
    // One close by the timer and one by Escape. A timer still running from the second show would
    // have made it three.
    EXPECT_EQ(closes, 2);
}

TEST(DryCloseSetup, OnlyAFiniteDecimalNumberInTestMode) {
    const auto with = [](std::optional<std::string> value) {
        return
            [value](std::string_view name) { return name == "OWL_DRY_CLOSE_SETUP" ? value : std::nullopt; };
    };
    EXPECT_EQ(dryCloseSetup(true, with("3")), 3.0);
    EXPECT_EQ(dryCloseSetup(true, with("0.5")), 0.5);
    EXPECT_EQ(dryCloseSetup(true, with("+2")), 2.0);
    EXPECT_EQ(dryCloseSetup(true, with("1e1")), 10.0);
    // The whole text must be a finite decimal number with at most one plus sign in front. strtod
    // would accept " 3", "inf", "nan" and "0x10", and would read "3s" as 3, so its result alone
    // would not be enough to refuse these.
    for (const char* refused : {"", " 3", "3 ", "3s", "inf", "nan", "0x10", "three", "+", "+-3", "++3"}) {
        EXPECT_EQ(dryCloseSetup(true, with(refused)), std::nullopt) << refused;
    }
    EXPECT_EQ(dryCloseSetup(true, with(std::nullopt)), std::nullopt);
    EXPECT_EQ(dryCloseSetup(false, with("3")), std::nullopt) << "outside test mode";
}

} // namespace
} // namespace owl
