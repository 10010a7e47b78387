/*
 * Inspects, compares, copies and trashes app bundles on a Linux file system. copyTree builds the
 * copy in a staging folder and renames it into place; it returns a readable sentence on failure
 * and nothing on success. sameTree walks two trees in step, comparing entry names, link targets
 * and file bytes. Identifier and version are read from the bundle's info, and moveToTrash hands
 * over to the trash built on the data home.
 */
#include "linux/LinuxBundleFiles.h"

#include "agent/AtomicWrite.h"
#include "linux/BundleInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace owl {

namespace fs = std::filesystem;

namespace {

std::string nameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

// Compares in 64 KiB steps, so large files are never held in memory whole. A file that can't be
// opened counts as different.
bool sameFileContents(const std::string& a, const std::string& b) {
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second) {
        return false;
    }
    constexpr std::size_t chunk = 64 * 1024;
    std::vector<char> x(chunk);
    std::vector<char> y(chunk);
    while (true) {
        first.read(x.data(), chunk);
        second.read(y.data(), chunk);
        const auto got = first.gcount();
        if (got != second.gcount() || !std::equal(x.begin(), x.begin() + got, y.begin())) {
            return false;
        }
        // A short chunk sets both the end and fail flags: a 100 KiB file ends in the second round,
        // with 36 KiB. A file of exactly 64 KiB needs a further round that reads 0 bytes. A stream
        // that stopped for an error rather than at its end makes the files differ.
        if (got == 0 || !first || !second) {
            return first.eof() && second.eof() && got == second.gcount();
        }
    }
}

// Names are sorted because a directory yields them in no fixed order. ok turns false when the
// listing broke off, as a partial list could otherwise match another folder.
std::vector<std::string> entriesOf(const std::string& folder, bool& ok) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    ok = !error;
    std::sort(names.begin(), names.end());
    return names;
}

// Only the file type is taken from the mode: differing permissions, owners or times still count as
// the same tree. lstat keeps links from being followed, so a link equals only a link with the same
// target text.
bool sameTreeAt(const std::string& a, const std::string& b) {
    struct stat x {};
    struct stat y {};
    if (::lstat(a.c_str(), &x) != 0 || ::lstat(b.c_str(), &y) != 0 ||
        (x.st_mode & S_IFMT) != (y.st_mode & S_IFMT)) {
        return false;
    }
    if (S_ISLNK(x.st_mode)) {
        std::error_code e1;
        std::error_code e2;
        return fs::read_symlink(a, e1) == fs::read_symlink(b, e2) && !e1 && !e2;
    }
    if (S_ISREG(x.st_mode)) {
        // The size check spares reading files that can't match.
        return x.st_size == y.st_size && sameFileContents(a, b);
    }
    if (S_ISDIR(x.st_mode)) {
        bool okA = false;
        bool okB = false;
        const auto first = entriesOf(a, okA);
        const auto second = entriesOf(b, okB);
        if (!okA || !okB || first != second) {
            return false;
        }
        // The two name lists are equal here, so one list serves to pair the entries.
        return std::all_of(first.begin(), first.end(), [&](const std::string& name) {
            return sameTreeAt(a + "/" + name, b + "/" + name);
        });
    }
    return false; // devices, sockets and pipes are never part of a bundle
}

} // namespace

std::string xdgDataHome(const std::optional<std::string>& variable, const std::string& home) {
    if (variable && !variable->empty() && variable->front() == '/') {
        return *variable;
    }
    return home + "/.local/share";
}

LinuxBundleFiles::LinuxBundleFiles(std::string bundle, std::string dataHome)
    : bundle_(std::move(bundle)), trash_(std::move(dataHome)) {}

std::string LinuxBundleFiles::bundlePath() {
    return bundle_;
}

std::optional<std::string> LinuxBundleFiles::bundleIdentifier(const std::string& path) {
    return bundleInfoText(path, "CFBundleIdentifier");
}

std::optional<std::string> LinuxBundleFiles::bundleVersion(const std::string& path) {
    return bundleInfoText(path, "CFBundleShortVersionString");
}

// lstat makes a dangling link count as existing.
bool LinuxBundleFiles::exists(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        return true;
    }
    // A folder this account may not search (/etc/sudoers.d is 0750 on some systems) cannot say no:
    // the root-run scripts that act on the answer look again and skip what is not there.
    return errno == EACCES;
}

bool LinuxBundleFiles::isReadOnlyVolume(const std::string& path) {
    struct statvfs volume {};
    return ::statvfs(path.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
}

std::string LinuxBundleFiles::originalLocation(const std::string& path) {
    return path;
}

std::optional<std::string> LinuxBundleFiles::copyTree(const std::string& from, const std::string& to) {
    const auto refusal = [&](const std::string& why) {
        return "“" + nameOf(from) + "” couldn’t be copied to “" + fs::path(to).parent_path().string() +
               "”: " + why + ".";
    };
    struct stat st {};
    // lstat also refuses a dangling link at the destination.
    if (::lstat(to.c_str(), &st) == 0) {
        return refusal("an item with the same name already exists");
    }
    const std::string folder = fs::path(to).parent_path().string();
    // The applications folder of a Linux home is often missing; it is made like any other folder.
    if (auto error = makeFolders(folder)) {
        return refusal(*error);
    }
    // The copy is built under a hidden name and renamed into place, so a failure never leaves a half
    // bundle where the installed copy belongs.
    std::string pattern = folder + "/." + nameOf(to) + ".copy-XXXXXX";
    // mkdtemp fills in the X's inside pattern itself, so for "Foo.app" it then reads like
    // "folder/.Foo.app.copy-Ab12Cd". Staging beside the destination keeps the later rename on one
    // file system.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return refusal(std::strerror(errno));
    }
    const std::string staging = pattern;
    const std::string built = staging + "/" + nameOf(to);
    std::error_code error;
    fs::copy(from, built, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    // RENAME_NOREPLACE makes the kernel refuse if something has appeared at the destination since
    // the first check.
    if (!error && ::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        error = std::error_code(errno, std::generic_category());
    }
    std::error_code ignored;
    // After a success only the emptied staging folder is left to remove, after a failure the
    // partial copy too. An error here is dropped so that it can't hide the copy's own result.
    fs::remove_all(staging, ignored);
    if (error) {
        return refusal(error.message());
    }
    return std::nullopt;
}

bool LinuxBundleFiles::sameTree(const std::string& a, const std::string& b) {
    return sameTreeAt(a, b);
}

std::optional<std::string> LinuxBundleFiles::moveToTrash(const std::string& path) {
    return trash_.moveToTrash(path);
}

} // namespace owl
