// The jobs the app waits for before it lets the machine sleep.
#include "agent/Checkpoints.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace owl {
namespace {

using Checkpoints::Checkpoint;

Checkpoint of(const test::ChildProcess& child, const std::string& name) {
    return Checkpoint{child.pid(), Checkpoints::startTimeOf(child.pid()).value_or(0), name};
}

TEST(Checkpoints, OnlyRunningJobsCountAndWhatIsLeftOfOthersGoes) {
    test::TempDir support;
    EXPECT_EQ(Checkpoints::live(support.path()), std::vector<Checkpoint>{}) << "no folder yet";
    test::ChildProcess job("/bin/sleep", {"30"}, {});
    test::ChildProcess ended("/bin/true", {}, {});
    const Checkpoint running = of(job, "make checkpoint");
    ASSERT_NE(running.start, 0u);
    ASSERT_FALSE(Checkpoints::add(support.path(), running));
    ASSERT_FALSE(Checkpoints::add(support.path(), of(ended, "gone")));
    ASSERT_TRUE(ended.wait(std::chrono::seconds(5)));
    // The pid of a job that ended, reused by another process: its start time tells them apart.
    ASSERT_FALSE(Checkpoints::add(support.path(), Checkpoint{::getpid(), 1, "reused pid"}));
    const std::string folder = Checkpoints::folderOf(support.path());
    // One job cannot speak for another, and anything but a small regular file is none.
    test::writeFile(folder + "/1.json", R"({"pid":)" + std::to_string(job.pid()) + R"(,"name":"x"})");
    ASSERT_EQ(::mkfifo((folder + "/2.json").c_str(), 0600), 0);

    EXPECT_EQ(Checkpoints::live(support.path()), std::vector<Checkpoint>{running});
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + std::to_string(ended.pid()) + ".json"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + std::to_string(::getpid()) + ".json"));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    Checkpoints::remove(support.path(), job.pid());
    EXPECT_EQ(Checkpoints::live(support.path()), std::vector<Checkpoint>{});
}

TEST(Checkpoints, TheWaitEndsWhenTheJobsAreDoneOrAtTheLimit) {
    test::TempDir support;
    double now = 0;
    const auto clock = [&] { return now; };
    // Done in time: the job ends half a second into the wait.
    auto job = std::make_unique<test::ChildProcess>("/bin/sleep", std::vector<std::string>{"30"},
                                                    std::map<std::string, std::optional<std::string>>{});
    ASSERT_FALSE(Checkpoints::add(support.path(), of(*job, "quick")));
    auto late = Checkpoints::waitFor(support.path(), 60, clock, [&](double seconds) {
        now += seconds;
        if (now >= 0.5 && job) {
            job->signal(SIGTERM);
            job->wait(std::chrono::seconds(5));
        }
    });
    EXPECT_EQ(late, std::vector<Checkpoint>{});
    EXPECT_NEAR(now, 0.5, 0.15);

    // Never done: the limit, and who was late.
    test::ChildProcess stuck("/bin/sleep", {"30"}, {});
    ASSERT_FALSE(Checkpoints::add(support.path(), of(stuck, "stuck")));
    now = 0;
    late = Checkpoints::waitFor(support.path(), 60, clock, [&](double seconds) { now += seconds; });
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].name, "stuck");
    EXPECT_NEAR(now, 60, 0.01);
}

} // namespace
} // namespace owl
