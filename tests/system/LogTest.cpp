/*
 * Checks the time stamp, the log file and the process-wide log. File tests pass in a fixed moment,
 * so whole files can be compared as text. The last test uses the real log in the state folder,
 * which the test main has pointed at a temporary place.
 */
#include "system/Log.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <thread>

namespace owl {
namespace {

using std::chrono::system_clock;
const system_clock::time_point moment =
    system_clock::from_time_t(1741122475) + std::chrono::milliseconds(123);

TEST(LogStamp, IsUtcWithMillisecondsWhateverTheZone) {
    ::setenv("TZ", "Asia/Kolkata", 1);
    ::tzset();
    // Kolkata is 5 h 30 min ahead of UTC, so a stamp in local time would read 02:37 on the next
    // day.
    EXPECT_EQ(logStamp(moment), "2025-03-04T21:07:55.123Z");
    EXPECT_EQ(logStamp(system_clock::from_time_t(0)), "1970-01-01T00:00:00.000Z");
    ::unsetenv("TZ");
    ::tzset();
}

TEST(LogFile, CreatesThenAppendsThenRecreatesAfterDeletion) {
    test::TempDir dir;
    const LogFile file(dir / "Owlstay.log", false);

    // With this mask a file created with the usual 0666 would end up as 0644, so the 0600 below
    // must be asked for by the log itself.
    const mode_t old = ::umask(022);
    file.write("first", moment);
    ::umask(old);
    EXPECT_EQ(test::readFile(file.path()), "2025-03-04T21:07:55.123Z first\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the log names holds, which may be secrets";
    file.write("second", moment);
    EXPECT_EQ(test::readFile(file.path()),
              "2025-03-04T21:07:55.123Z first\n2025-03-04T21:07:55.123Z second\n");

    // A log that held on to its open file would keep writing to the deleted one, and nothing would
    // show up at the path.
    std::remove(file.path().c_str());
    file.write("third", moment);
    EXPECT_EQ(test::readFile(file.path()), "2025-03-04T21:07:55.123Z third\n");
}

TEST(LogFile, WritesMessagesByteForByte) {
    test::TempDir dir;
    const LogFile file(dir / "log", false);
    // Line breaks inside a message are not escaped or stamped again, so an entry can span several
    // lines. An empty message still leaves a stamp and a space.
    file.write("menu:\n  ✓ Keep awake\n\"quoted\" \\ tab\t", moment);
    file.write("", moment);
    EXPECT_EQ(test::readFile(file.path()),
              "2025-03-04T21:07:55.123Z menu:\n  ✓ Keep awake\n\"quoted\" \\ tab\t\n"
              "2025-03-04T21:07:55.123Z \n");
}

TEST(LogFile, LosesTheLineQuietlyWhenTheFolderIsMissingOrLocked) {
    test::TempDir dir;
    const LogFile missing(dir / "no/such/folder/log", false);
    missing.write("lost", moment);
    // The missing parent folders must not be created on the way.
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));

    if (::geteuid() != 0) { // root writes through any mode
        const std::string locked = dir / "locked";
        ::mkdir(locked.c_str(), 0500);
        const LogFile unwritable(locked + "/log", false);
        unwritable.write("lost", moment);
        EXPECT_FALSE(std::filesystem::exists(locked + "/log"));
    }
}

TEST(LogFile, ThreadsNeverMixTheirLines) {
    test::TempDir dir;
    const LogFile file(dir / "log", false);
    // Each message is one repeated letter, so a piece of the other thread's write inside a line
    // shows up at once.
    const std::string a(3000, 'a');
    const std::string b(3000, 'b');
    constexpr int perThread = 200;
    std::thread one([&] {
        for (int i = 0; i < perThread; ++i) {
            file.write(a, moment);
        }
    });
    std::thread two([&] {
        for (int i = 0; i < perThread; ++i) {
            file.write(b, moment);
        }
    });
    one.join();
    two.join();

    std::istringstream lines(test::readFile(file.path()));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // The stamp has 24 characters and a space follows it.
        const std::string body = line.substr(25);
        EXPECT_TRUE(body == a || body == b) << "mixed line " << count;
    }
    // Catches lines that were lost or overwritten, which the check of each body cannot see.
    EXPECT_EQ(count, 2 * perThread);
}

TEST(Log, ProcessLogGoesToTheStateFolderAndReachesObservers) {
    std::vector<std::string> seen;
    // The text arrives as a view, so it is copied. The observer refers to a local variable and has
    // to be removed before the test returns.
    setLogObserver([&](std::string_view m) { seen.emplace_back(m); });
    log("hello from a test");
    setLogObserver({});
    log("not observed");

    EXPECT_EQ(seen, std::vector<std::string>{"hello from a test"});
    const std::string written =
        test::readFile(std::string(std::getenv("XDG_STATE_HOME")) + "/Owlstay/Owlstay.log");
    EXPECT_TRUE(std::regex_search(
        written, std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z hello from a test\n)")));
}

} // namespace
} // namespace owl
