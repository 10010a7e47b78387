// Bundles and the freedesktop.org Trash on the real file system.
#include "linux/LinuxBundleFiles.h"
#include "linux/XdgTrash.h"
#include "tests/support/BundleFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace owl {
namespace {

namespace fs = std::filesystem;
using test::makeBundle;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Works on real files in a temp folder. The bundle is not created up front; each test makes the
// ones it needs.
class BundleFilesTest : public ::testing::Test {
protected:
    std::string bundle() { return dir / "Owlstay.app"; }
    // Nothing creates this folder beforehand, so trashing has to make it along with the trash
    // inside it.
    std::string data() { return dir / "data home"; }
    LinuxBundleFiles files() { return LinuxBundleFiles(bundle(), data()); }

    TempDir dir;
};

TEST_F(BundleFilesTest, ReadsIdentifierAndVersionFromTheInformationDictionary) {
    makeBundle(bundle(), "app.owlstay", "1.3.3");
    // The identifier and the version are read separately: a missing version must not hide the
    // identifier.
    makeBundle(dir / "NoVersion.app", "com.example", std::nullopt);
    fs::create_directories(dir / "Plain folder");
    writeFile(dir / "Broken.app", "not a bundle");
    fs::create_directories(dir / "Garbage.app/Contents");
    // Cut off in the middle of a key, so the parser meets unfinished XML and the result has to be
    // empty, not a crash or half a value.
    writeFile(dir / "Garbage.app/Contents/Info.plist", "<plist><dict><key>CFBundleIdentifier");
    fs::create_directories(dir / "Number.app/Contents");
    // The version is a number and not a string, and there is no identifier at all, so both reads
    // come back empty.
    writeFile(dir / "Number.app/Contents/Info.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key>"
              "<real>1.5</real></dict></plist>");

    auto f = files();
    EXPECT_EQ(f.bundlePath(), bundle());
    EXPECT_EQ(f.bundleIdentifier(bundle()), "app.owlstay");
    EXPECT_EQ(f.bundleVersion(bundle()), "1.3.3");
    EXPECT_EQ(f.bundleIdentifier(dir / "NoVersion.app"), "com.example");
    EXPECT_EQ(f.bundleVersion(dir / "NoVersion.app"), std::nullopt);
    for (const char* other : {"Plain folder", "Broken.app", "Garbage.app", "Number.app", "Missing.app"}) {
        EXPECT_EQ(f.bundleIdentifier(dir / other), std::nullopt) << other;
        EXPECT_EQ(f.bundleVersion(dir / other), std::nullopt) << other;
    }
    // `exists` asks about the path only, so a plain file with a bundle's name counts.
    EXPECT_TRUE(f.exists(dir / "Broken.app"));
    EXPECT_FALSE(f.exists(dir / "Missing.app"));
    EXPECT_EQ(f.originalLocation(bundle()), bundle());
}

TEST_F(BundleFilesTest, CopiesATreeExactlyIntoAFolderItMakes) {
    makeBundle(bundle(), "app.owlstay", "1.3.3");
    const std::string target = dir / "Applications/Owlstay.app";
    auto f = files();
    ASSERT_EQ(f.copyTree(bundle(), target), std::nullopt);
    EXPECT_TRUE(f.sameTree(bundle(), target));
    // Content alone is not enough: without the owner's execute bit the copied app could not be
    // started.
    EXPECT_EQ(fs::status(target + "/Contents/MacOS/Owlstay").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    // The link has to be copied as a link, not replaced by what it points to.
    EXPECT_TRUE(fs::is_symlink(target + "/Contents/Resources/app"));
    // Only the bundle lands in the folder: the staging folder is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Applications"), fs::directory_iterator()), 1);

    // Copying over something already there is refused and leaves it alone.
    const auto refused = f.copyTree(bundle(), target);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("already exists"), std::string::npos) << *refused;
}

TEST_F(BundleFilesTest, AFailedCopyLeavesNothingBehind) {
    makeBundle(bundle(), "app.owlstay", "1.3.3");
    // A pipe cannot be copied, for root neither; the copy fails after the first files were made.
    ASSERT_EQ(::mkfifo((bundle() + "/Contents/zz-pipe").c_str(), 0600), 0);
    const std::string target = dir / "Applications/Owlstay.app";
    const auto error = files().copyTree(bundle(), target);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->starts_with("“Owlstay.app” couldn’t be copied to “" + dir / "Applications" + "”: "))
        << *error;
    EXPECT_FALSE(fs::exists(target));
    // The target's parent folder was made for the copy and stays, but the partly filled staging
    // folder inside it has been cleared away. `is_empty` would throw if the parent were missing.
    EXPECT_TRUE(fs::is_empty(dir / "Applications"));
}

TEST_F(BundleFilesTest, TreesDifferByContentNameKindOrLink) {
    makeBundle(bundle(), "app.owlstay", "1.3.3");
    auto f = files();
    // Copies the bundle, applies one change to the copy and returns its path, so each comparison
    // differs from the original in a single respect.
    const auto variant = [&](const std::string& name, auto change) {
        const std::string other = dir / name;
        // Without `copy_symlinks` the copy would follow the link and hold the target's contents,
        // and even the unchanged variant would differ.
        fs::copy(bundle(), other, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        change(other);
        return other;
    };
    // The control case: it shows that the copying itself causes no difference, so the failures
    // below come from the changes.
    EXPECT_TRUE(f.sameTree(bundle(), variant("same", [](const std::string&) {})));
    EXPECT_FALSE(f.sameTree(bundle(), variant("content", [](const std::string& p) {
                                writeFile(p + "/Contents/MacOS/Owlstay", "#!/bin/sh\nexit 1\n");
                            })));
    EXPECT_FALSE(f.sameTree(
        bundle(), variant("extra", [](const std::string& p) { writeFile(p + "/Contents/extra", ""); })));
    EXPECT_FALSE(f.sameTree(bundle(), variant("link", [](const std::string& p) {
                                fs::remove(p + "/Contents/Resources/app");
                                fs::create_symlink("../MacOS/Other", p + "/Contents/Resources/app");
                            })));
    // A regular file containing a path stands where the link was. The comparison has to look at
    // the kind of entry, not only at its name and text.
    EXPECT_FALSE(f.sameTree(bundle(), variant("kind", [](const std::string& p) {
                                fs::remove(p + "/Contents/Resources/app");
                                writeFile(p + "/Contents/Resources/app", "../MacOS/Owlstay");
                            })));
    EXPECT_FALSE(f.sameTree(bundle(), dir / "missing"));
}

TEST_F(BundleFilesTest, ReadOnlyVolumeFromTheMountFlags) {
    auto f = files();
    EXPECT_FALSE(f.isReadOnlyVolume(dir.path()));
    // A path that can't be examined counts as writable, not as read-only.
    EXPECT_FALSE(f.isReadOnlyVolume(dir / "missing"));
    // A read-only mount of this machine, when there is one to look at.
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point, type, options;
    // Each line has six fields; four are read here and `getline` discards the other two, so the
    // next round starts on a new line.
    while (mounts >> device >> point >> type >> options) {
        std::string rest;
        std::getline(mounts, rest);
        // The mount's own state comes first among the options, so "ro,relatime" matches while
        // "rw,errors=remount-ro" does not. The mount table writes a space in a path as \040, so a
        // point with a backslash is not the real path and is passed over.
        if ((options == "ro" || options.starts_with("ro,")) && point.find('\\') == std::string::npos) {
            EXPECT_TRUE(f.isReadOnlyVolume(point)) << point;
            // One read-only mount is enough. On a machine without any, the loop ends and only the
            // two checks above count.
            return;
        }
    }
}

// The trash files and records under a trash folder, by name.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a missing folder gives an empty list and not an exception, so a failed
    // comparison still shows which names were found.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(BundleFilesTest, TrashLandsInTheHomeTrashWithItsRecordEvenWithoutADataFolder) {
    makeBundle(bundle(), "app.owlstay", "1.3.3");
    const std::string second = dir / "b/Owlstay.app";
    makeBundle(second, "app.owlstay", "1.2");
    ASSERT_FALSE(fs::exists(data()));
    // Run from an empty folder of our own: a careless trash would leave things in the current one.
    fs::create_directories(dir / "cwd");
    // Takes the current folder when it is created and restores it on leaving the test, also when
    // an ASSERT returns early. That happens before the fixture deletes the temp folder, so the
    // process is not left in a deleted one.
    struct Back {
        fs::path to = fs::current_path();
        ~Back() { fs::current_path(to); }
    } back;
    fs::current_path(dir / "cwd");
    auto f = files();

    ASSERT_EQ(f.moveToTrash(bundle()), std::nullopt);
    // Same name as the first bundle, so it must get a name of its own and not overwrite what is in
    // the trash.
    ASSERT_EQ(f.moveToTrash(second), std::nullopt);
    EXPECT_FALSE(fs::exists(bundle()));
    EXPECT_FALSE(fs::exists(second));

    const std::string trash = data() + "/Trash";
    EXPECT_EQ(namesIn(trash + "/files"), (std::vector<std::string>{"Owlstay.app", "Owlstay.app.2"}));
    // Sorted, the second record comes first, because '2' is before 't'.
    EXPECT_EQ(namesIn(trash + "/info"),
              (std::vector<std::string>{"Owlstay.app.2.trashinfo", "Owlstay.app.trashinfo"}));
    // Exactly 0700: what a user throws away is not for other accounts to read.
    EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);
    // Version 1.2 belongs to the bundle trashed second, which confirms that the suffix went to the
    // newcomer and the first one kept its name.
    EXPECT_EQ(f.bundleVersion(trash + "/files/Owlstay.app.2"), "1.2");

    const std::string record = readFile(trash + "/info/Owlstay.app.trashinfo");
    EXPECT_TRUE(record.starts_with("[Trash Info]\nPath=" + bundle() + "\nDeletionDate=")) << record;
    EXPECT_TRUE(fs::is_empty(dir / "cwd"));
}

TEST_F(BundleFilesTest, TrashRecordEncodesThePathAndStampsLocalTime) {
    const char* before = std::getenv("TZ");
    // Copied into a string before `setenv`, which may invalidate the pointer that `getenv`
    // returned.
    const std::optional<std::string> zone = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The space, the percent sign and the quotes are encoded, while the slashes stay. The time is
    // 12692 days and 81728 seconds after the epoch; in UTC that is 1 October 2004, and 22 hours,
    // 42 minutes and 8 seconds.
    EXPECT_EQ(
        XdgTrash::trashInfo("/home/me/My Apps/Owl%stay \"1\".app", 1096670528),
        "[Trash Info]\nPath=/home/me/My%20Apps/Owl%25stay%20%221%22.app\nDeletionDate=2004-10-01T22:42:08\n");
    // The accented letter is two bytes in UTF-8, and each is encoded on its own.
    EXPECT_EQ(XdgTrash::trashInfo("/tmp/jos\xc3\xa9", 0),
              "[Trash Info]\nPath=/tmp/jos%C3%A9\nDeletionDate=1970-01-01T00:00:00\n");
    // A variable that was unset is removed again, not set to an empty string, because an empty TZ
    // means UTC and not the system's zone.
    if (zone) {
        ::setenv("TZ", zone->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST_F(BundleFilesTest, TrashingSomethingMissingOrTheRootFails) {
    auto f = files();
    const auto missing = f.moveToTrash(dir / "gone.app");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, "“gone.app” couldn’t be moved to the Trash: No such file or directory.");
    EXPECT_TRUE(f.moveToTrash("/").has_value());
}

TEST_F(BundleFilesTest, AFileOnAnotherVolumeGoesToThatVolumesTrash) {
    struct stat shm {};
    struct stat tmp {};
    // The test means something only if /dev/shm is a different device from the temp folder;
    // otherwise the file would rightly go to the home trash.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second writable volume";
    }
    // `mkdtemp` replaces the X's in place, so this has to be a writable array.
    char pattern[] = "/dev/shm/owl-trash-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string file = folder + "/note";
    writeFile(file, "x");
    // Where the volume trash sits depends on the volume's top folder.
    std::string top = "/dev/shm";
    // Climbs from /dev for as long as the parent is on the same device as /dev/shm. Where /dev/shm
    // is a mount of its own, the first comparison differs and it remains the top. The stop at "/"
    // is needed because the root is its own parent.
    for (std::string up = "/dev";; up = fs::path(up).parent_path().string()) {
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != shm.st_dev) {
            break;
        }
        top = up;
        if (up == "/") {
            break;
        }
    }
    const std::string trash = (top == "/" ? "" : top) + "/.Trash-" + std::to_string(::getuid());
    // Remembered so that the cleanup removes the trash folder only if this test brought it into
    // being.
    const bool hadTrash = fs::exists(trash);
    const std::string relative = file.substr(top.size() + 1);

    const auto error = files().moveToTrash(file);
    const std::string name = fs::path(folder).filename().string();
    EXPECT_EQ(error, std::nullopt);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(readFile(trash + "/files/note"), "x");
    // A volume's trash records the path relative to the volume's top folder, where the home trash
    // records an absolute one.
    EXPECT_TRUE(
        readFile(trash + "/info/note.trashinfo").starts_with("[Trash Info]\nPath=" + relative + "\n"));
    EXPECT_FALSE(fs::exists(data() + "/Trash/files/note"));

    // All this lies outside the temp folder, so the fixture won't remove it. Errors are ignored so
    // that one missing file doesn't stop the rest of the cleanup.
    std::error_code ignored;
    fs::remove(trash + "/files/note", ignored);
    fs::remove(trash + "/info/note.trashinfo", ignored);
    if (!hadTrash) {
        fs::remove_all(trash, ignored);
    }
    fs::remove_all(folder, ignored);
}

TEST_F(BundleFilesTest, AFolderThatMayNotBeSearchedCannotRuleAnythingOut) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another account";
    }
    // The modes set below matter together: 0750 shuts other accounts out of `locked`, while 0755
    // on the temp folder lets them get that far. Otherwise `absent` could not be ruled out either.
    fs::create_directories(dir / "locked");
    test::writeFile(dir / "locked/owlstay", "");
    ::chmod((dir / "locked").c_str(), 0750);
    ::chmod(dir.path().c_str(), 0755);
    LinuxBundleFiles probe(dir / "Owlstay.app", dir / "data");
    // As an account outside the folder's group, like a user on a system with a 0750 sudoers.d.
    const pid_t child = ::fork();
    // The child leaves through `_exit` on each path, so it doesn't run the fixture's destructors
    // and delete the temp folder under the parent.
    if (child == 0) {
        // The group goes first: once the user id is no longer root, the process may not change its
        // group any more.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
            ::_exit(3);
        }
        // Being refused a look must count as "there", while a missing name in a folder that can be
        // searched counts as absent.
        const bool locked = probe.exists(dir / "locked/owlstay");
        const bool missing = probe.exists(dir / "absent");
        ::_exit(locked && !missing ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_TRUE(WIFEXITED(status));
    // 0 means both answers were right, 1 that one was wrong, and 3 that the child could not change
    // its account.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace owl
