/*
 * Checks the store of hold files, the cached folder reader and the atomic file writer against real
 * files in temporary folders. The store tests plant good, malformed and foreign entries, call the
 * functions, and compare both the holds returned and the names left on disk, because reading must
 * change nothing and removing must touch nothing else. The cached reader is fed made-up wall and
 * monotonic times, so no minute has to pass. Where a process of its own is needed, the test forks
 * and the child reports through its exit code, which the parent turns into an assertion.
 */
#include "agent/HoldsStore.h"
#include "agent/AtomicWrite.h"
#include "logic/HoldFileName.h"
#include "logic/HoldJson.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

namespace owl {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

Hold hold(std::string id, double since) {
    Hold h;
    h.id = id;
    h.name = id;
    h.since = since;
    return h;
}

// The listing is sorted because directory iteration gives no order, and the tests compare it with
// literal lists.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The mask drops the file type bits and keeps the permissions with the setuid, setgid and sticky
// bits, so a stray special bit would also fail a comparison with 0700.
int modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(Holds, MissingFolderReadsEmptyAndRemovesNothing) {
    TempDir dir;
    EXPECT_TRUE(Holds::readAll(dir / "holds").empty());
    // Neither removal may create the folder as a side effect, which the last check confirms.
    Holds::removeAll(dir / "holds");
    Holds::remove(hold("a", 1), dir / "holds");
    EXPECT_FALSE(fs::exists(dir / "holds"));
}

TEST(Holds, ReadsOnlyJsonFilesThatHoldAHold) {
    TempDir dir;
    // It carries no name, so a reader that accepts it has to fill the name in from the id. The
    // same text goes into c.txt and d.json.77.tmp, where only the file name can be the reason for
    // leaving it out.
    const std::string valid = R"({"id":"a","since":100})";
    writeFile(dir / "a.json", valid);
    writeFile(dir / "b.json", "{not json");
    writeFile(dir / "c.txt", valid);
    writeFile(dir / "d.json.77.tmp", valid);
    writeFile(dir / "e.json", R"([{"id":"e","since":1}])");
    writeFile(dir / "f.json", R"({"id":"f"})");
    // 1e400 follows the JSON grammar but exceeds the largest double, about 1.8e308, so this number
    // has no usable value.
    writeFile(dir / "g.json", R"({"id":"g","since":1e400})");
    writeFile(dir / "h.json", "");
    writeFile(dir / "i.json", "\"bare\"");
    fs::create_directory(dir / "j.json");

    const auto holds = Holds::readAll(dir.path());
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(holds[0].id, "a");
    EXPECT_EQ(holds[0].name, "a");
    // Nothing is deleted by reading.
    EXPECT_EQ(namesIn(dir.path()).size(), 10u);
}

// Whatever sits in the folder, reading returns at once and takes only the hold files the command
// writes: regular, small, shallow, named after their id.
TEST(Holds, ReadingNeverBlocksNorFollowsNorSwallowsWhatIsNotAHoldFile) {
    TempDir dir;
    writeFile(dir / "a.json", R"({"id":"a","since":100})");
    // Opening a FIFO for reading blocks until a writer appears, and none does here: a reader that
    // opens it plainly would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.json");
    // The target's own name lacks .json, and its id matches the link's name, so being a link is
    // the one thing that speaks against linked.json.
    writeFile(dir / "elsewhere", R"({"id":"linked","since":1})");
    fs::create_symlink(dir / "elsewhere", dir / "linked.json");
    // Well formed and named after its id, so its size alone has to exclude it. The next file nests
    // 100000 arrays, which could exhaust the stack of a parser that recurses.
    writeFile(dir / "big.json", R"({"id":"big","since":1,"name":")" + std::string(20000, 'x') + "\"}");
    writeFile(dir / "deep.json", R"({"id":"deep","since":1,"x":)" + std::string(100000, '[') + "}");
    // Its since of 1 would sort before the real hold's 100, so if it were accepted the checks
    // below would see two holds with the impostor first.
    writeFile(dir / "zz-impostor.json", R"({"id":"a","since":1,"name":"impostor"})");

    const auto holds = Holds::readAll(dir.path());
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(holds[0].name, "a");

    // The hold goes with its own file; the impostor, never read as a hold, stays.
    Holds::remove(holds[0], dir.path());
    EXPECT_FALSE(fs::exists(dir / "a.json"));
    EXPECT_TRUE(fs::exists(dir / "zz-impostor.json"));
}

TEST(Holds, LongNamesAreCutWhenRead) {
    TempDir dir;
    writeFile(dir / "a.json",
              R"({"id":"a","since":1,"name":"deploy\n2026 quit: disablesleep -> 0\u001b[2J"})");
    writeFile(dir / "b.json", R"({"id":"b","since":2,"name":")" + std::string(5000, 'y') + "\"}");
    const auto holds = Holds::readAll(dir.path());
    ASSERT_EQ(holds.size(), 2u);
    EXPECT_EQ(holds[0].name, "deploy\n2026 quit: disablesleep -> 0\x1b[2J") << "escaped where shown";
    // The ellipsis takes three bytes in UTF-8, so 197 letters and the ellipsis make 200 bytes. The
    // limit counts bytes, not characters.
    EXPECT_EQ(holds[1].name, std::string(197, 'y') + "\u2026");
}

TEST(Holds, AHoldsFolderThatIsALinkIsNeitherReadNorEmptied) {
    TempDir dir;
    fs::create_directory(dir / "project");
    // The file is named after its id and would pass as a hold. Following the link would therefore
    // let removeAll or remove delete a project's file.
    writeFile(dir / "project/package.json", R"({"id":"package","since":1})");
    fs::create_directory_symlink(dir / "project", dir / "holds");
    EXPECT_TRUE(Holds::readAll(dir / "holds").empty());
    Holds::removeAll(dir / "holds");
    Holds::remove(hold("package", 1), dir / "holds");
    EXPECT_TRUE(fs::exists(dir / "project/package.json"));
}

TEST(Holds, SortsBySinceThenById) {
    TempDir dir;
    // Written out of order on purpose: z comes first with the smallest since, and the tie at 50 is
    // settled by id, which puts a before b.
    for (const auto& h : {hold("b", 50), hold("z", 10), hold("a", 50)}) {
        ASSERT_FALSE(Holds::write(h, dir.path()));
    }
    std::vector<std::string> ids;
    for (const auto& h : Holds::readAll(dir.path())) {
        ids.push_back(h.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"z", "a", "b"}));
}

TEST(Holds, WriteCreatesPrivateFoldersAndWritesTheCommandsForm) {
    TempDir dir;
    const mode_t old = ::umask(022); // a usual umask would let others read names, which may be secrets
    const std::string folder = dir / "support/Owlstay/holds";
    // Times are cut to whole seconds on writing, not rounded: 100.9 is stored as 100, and the
    // until of 200.5 below as 200.
    Hold h = hold("term 1/a", 100.9);
    h.name = "Term \"one\"";
    h.pid = 12;
    h.until = 200.5;
    const auto error = Holds::write(h, folder);
    ::umask(old);
    // The umask is already restored here, because a failed assertion returns from the test and
    // would leave the changed one to later tests.
    ASSERT_FALSE(error) << *error;

    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"term_1_a.json"});
    EXPECT_EQ(readFile(folder + "/term_1_a.json"),
              R"({"id":"term 1/a","name":"Term \"one\"","pid":12,"since":100,"until":200})");
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(dir / "support"), 0700);
    EXPECT_EQ(modeOf(folder + "/term_1_a.json"), 0600);

    const auto back = Holds::readAll(folder);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].since, 100);
    EXPECT_EQ(back[0].until, 200);
    EXPECT_EQ(back[0].pid, 12);
}

TEST(Holds, WriteReportsAFolderThatCannotBeMade) {
    TempDir dir;
    writeFile(dir / "support", "a file in the way");
    const auto error = Holds::write(hold("a", 1), dir / "support/holds");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("not a folder"), std::string::npos) << *error;
}

TEST(Holds, RemoveDeletesOneFileAndRemoveAllOnlyHoldFiles) {
    TempDir dir;
    ASSERT_FALSE(Holds::write(hold("x y", 1), dir.path()));
    ASSERT_FALSE(Holds::write(hold("other", 2), dir.path()));
    writeFile(dir / "keep.txt", "");
    // This looks like a temporary of a write in progress. It does not end in .json, so removeAll
    // has to leave it.
    writeFile(dir / "late.json.99.tmp", "");

    Holds::remove(hold("x y", 1), dir.path());
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"keep.txt", "late.json.99.tmp", "other.json"}));
    Holds::removeAll(dir.path());
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"keep.txt", "late.json.99.tmp"}));
}

TEST(HoldFolderReader, ReadsTheFilesAgainOnlyWhenTheFolderMayHaveChanged) {
    TempDir dir;
    const std::string folder = dir / "holds";
    ASSERT_FALSE(Holds::write(hold("a", 1), folder));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    const double changed = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    struct Case {
        const char* what;
        double wall;
        double monotonic;
        bool full;
    };
    // Each case makes a full read at monotonic 100 and then a second one. At 130 only 30 seconds
    // have passed and the cached holds serve; at 160 the full minute is reached; at 50 the elapsed
    // time is negative and cannot be relied on. In the second case the folder changed just one
    // second before, so another change could still share its timestamp.
    for (const Case& c : {
             Case{"unchanged, settled, within the minute", changed + 20, 130, false},
             Case{"the folder's time is too recent to trust", changed + 1, 130, true},
             Case{"a minute since the last full read", changed + 100, 160, true},
             Case{"the monotonic clock went back", changed + 100, 50, true},
         }) {
        // A reader remembers its last full read, so each case needs a new one.
        HoldFolderReader reader(folder);
        EXPECT_EQ(reader.read(changed + 10, 100).size(), 1u);
        EXPECT_TRUE(reader.lastReadWasFull()) << "the first read";
        EXPECT_EQ(reader.read(c.wall, c.monotonic).size(), 1u) << c.what;
        EXPECT_EQ(reader.lastReadWasFull(), c.full) << c.what;
    }

    HoldFolderReader reader(folder);
    reader.read(changed + 10, 100);
    // A file rewritten in place leaves the folder's time alone: only the minute's full read sees it.
    writeFile(folder + "/" + holdFileName("a"), "not a hold");
    // Ten seconds later the old hold is still returned although its file no longer holds one. At
    // 161, 61 seconds after the full read, the files are opened again and the list is empty.
    EXPECT_EQ(reader.read(changed + 10, 110).size(), 1u);
    EXPECT_TRUE(reader.read(changed + 10, 161).empty());
    // A hold renamed into place moves the folder's time, and is seen at once.
    ASSERT_FALSE(Holds::write(hold("b", 2), folder));
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Only one second has passed since the full read at 161, so the folder's new time must be what
    // triggers this one. The single hold is b, as the file of a is still broken.
    EXPECT_EQ(reader.read(double(st.st_mtim.tv_sec) + 10, 162).size(), 1u);
    EXPECT_TRUE(reader.lastReadWasFull());
    // A missing folder is read every time (and is empty).
    HoldFolderReader missing(dir / "none");
    // The two reads are one second apart, so a remembered empty result would show as a read that
    // was not full.
    missing.read(changed + 10, 1);
    EXPECT_TRUE(missing.read(changed + 10, 2).empty());
    EXPECT_TRUE(missing.lastReadWasFull());
}

TEST(WriteAtomically, ReplacesTheFileAndLeavesNoTemporary) {
    TempDir dir;
    writeFile(dir / "status.json", "old");
    EXPECT_FALSE(writeAtomically(dir / "status.json", "new"));
    EXPECT_EQ(readFile(dir / "status.json"), "new");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"status.json"});
}

TEST(WriteAtomically, FailedRenameGivesTheSystemTextAndRemovesTheTemporary) {
    TempDir dir;
    // Renaming a plain file onto a folder fails with EISDIR, so the failure comes in the last
    // step, when the temporary already exists.
    fs::create_directories(dir / "status.json/inside");
    const auto error = writeAtomically(dir / "status.json", "x");
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, std::strerror(EISDIR));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"status.json"});
}

// What another process planted at a name it could guess (the writer's pid) is never opened: a FIFO
// would block the write for good, a link would have it write through to another file.
TEST(WriteAtomically, NothingPlantedBesideTheFileIsOpened) {
    TempDir dir;
    writeFile(dir / "victim", "untouched");
    // The child plants at the names built from its own pid and then does the writing itself. It
    // leaves through _exit, since a normal exit would run the parent's cleanup in the child too.
    // Code 3 means the planting failed, 1 that a write did.
    const pid_t writer = ::fork();
    if (writer == 0) {
        const std::string guessed = dir / ("status.json." + std::to_string(::getpid()) + ".tmp");
        if (::mkfifo(guessed.c_str(), 0600) != 0 ||
            ::symlink((dir / "victim").c_str(),
                      (dir / "holds.json." + std::to_string(::getpid()) + ".tmp").c_str()) != 0) {
            ::_exit(3);
        }
        const bool written = !writeAtomically(dir / "status.json", "new", privateFileMode) &&
                             !writeAtomically(dir / "holds.json", "new", 0644);
        ::_exit(written ? 0 : 1);
    }
    int status = -1;
    const bool ended = test::eventually([&] { return ::waitpid(writer, &status, WNOHANG) == writer; },
                                        std::chrono::seconds(5));
    // A blocked child is killed and reaped before the assertion below can return from the test.
    if (!ended) {
        ::kill(writer, SIGKILL);
        ::waitpid(writer, &status, 0);
    }
    ASSERT_TRUE(ended) << "the write blocked on a planted FIFO";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(dir / "status.json"), "new");
    EXPECT_EQ(readFile(dir / "holds.json"), "new");
    EXPECT_EQ(readFile(dir / "victim"), "untouched");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "holds.json").c_str(), &st), 0);
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask) << "the mode asked for, less the umask";
}

TEST(WriteAtomically, FailedWriteGivesTheSystemText) {
    TempDir dir;
    // The writer does not create the parent folder; a missing one is the caller's error.
    const auto error = writeAtomically(dir / "missing/status.json", "x");
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, std::strerror(ENOENT));
}

TEST(Holds, IsAlive) {
    // 0 and negative numbers address process groups in kill, and 2147483648 is one more than a
    // 32-bit pid can hold and would turn negative if narrowed. Passed on, each could get an answer
    // about processes nobody asked for.
    for (std::int64_t pid : {std::int64_t{0}, std::int64_t{-5}, std::int64_t{2147483648}}) {
        EXPECT_FALSE(Holds::isAlive(pid)) << pid;
    }
    EXPECT_TRUE(Holds::isAlive(::getpid()));
    // Process 1 belongs to root: alive whether kill answers success or EPERM.
    EXPECT_TRUE(Holds::isAlive(1));

    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    // The child has been reaped by now. Before that it would be a zombie, which kill still finds.
    EXPECT_FALSE(Holds::isAlive(child));

    // An ordinary user is refused a signal to another user's process (EPERM): still alive. Root
    // never gets that answer, so the check runs in a child that gives root up.
    const pid_t checker = ::fork();
    if (checker == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        ::_exit(Holds::isAlive(1) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(checker, &status, 0), checker);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: another user's process taken for dead; 2: could not give up root";
}

} // namespace
} // namespace owl
