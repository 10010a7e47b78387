/*
 * Runs the real Updater over a framework that cannot update, with a fake loop and browser around
 * it. The reason is logged on construction, and a requested check opens a web page instead.
 */
#include "linux/NoUpdateFramework.h"
#include "install/Updater.h"

#include "tests/support/FakeLoop.h"
#include "tests/support/FakeUrlOpener.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

namespace owl {
namespace {

TEST(NoUpdateFramework, TheUpdaterSaysWhyItIsOffAndChecksOpenTheUpdatePage) {
    test::LogRecorder log;
    NoUpdateFramework framework;
    test::FakeLoop loop;
    test::FakeUrlOpener browser;
    Updater updater(
        UpdaterRoles{framework, loop, browser}, [] { return true; }, false);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(
        log.lines().front(),
        "updates: off, no update framework on this system; Owlstay is updated with the system's packages");
    EXPECT_FALSE(updater.running());
    EXPECT_FALSE(updater.automaticChecks());
    updater.check();
    ASSERT_EQ(browser.opened.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(browser.opened.front().rfind("https://", 0), 0u);
}

} // namespace
} // namespace owl
