/*
 * Answers where a tool lives: a platform builder fills a map from names to paths, and
 * ToolTable::path looks names up in it. hostTools chooses the builder at compile time and lets
 * test mode replace single entries last, so scripted files win over the platform's paths. On Linux
 * the entry for the switching pmset also depends on file ownership, checked while the table is
 * built.
 */
#include "system/ToolTable.h"

#include "base/Environment.h"
#include "logic/Packaged.h"
#include "system/TestMode.h"

#include <sys/stat.h>

namespace owl {

std::string ToolTable::path(std::string_view name) const {
    auto found = paths.find(name);
    // The second lookup asks for "pmset", which cannot match this condition again, so the
    // recursion ends after one step, with "" if that name is missing too.
    if (found == paths.end() && name == "pmset-read") {
        return path("pmset"); // one pmset serves both where the platform has only one
    }
    return found == paths.end() ? std::string() : found->second;
}

ToolTable macOSTools() {
    ToolTable t;
    t.paths = {
        {"pmset", "/usr/bin/pmset"},
        {"pmset-read", "/usr/bin/pmset"},
        {"ioreg", "/usr/sbin/ioreg"},
        {"sudo", "/usr/bin/sudo"},
        {"ipconfig", "/usr/sbin/ipconfig"},
        {"defaults", "/usr/bin/defaults"},
        {"xattr", "/usr/bin/xattr"},
        {"launchctl", "/bin/launchctl"},
        {"sh", "/bin/sh"},
        {"open", "/usr/bin/open"},
        {"mktemp", "/usr/bin/mktemp"},
        {"awk", "/usr/bin/awk"},
        {"printf", "/usr/bin/printf"},
        {"visudo", "/usr/sbin/visudo"},
        {"mkdir", "/bin/mkdir"},
        {"install", "/usr/bin/install"},
        {"rm", "/bin/rm"},
        {"notifyutil", "/usr/bin/notifyutil"},
    };
    t.adminGroup = "wheel";
    return t;
}

// Checks the file itself, then each parent up to the root: /usr/bin/sudo, /usr/bin, /usr, /. One
// link, foreign owner, group or world write bit, or failed lstat anywhere rejects the whole path,
// because whoever can write a folder can replace what lies in it.
bool rootOwnedChain(const std::string& path) {
    if (path.empty() || path.front() != '/') {
        return false;
    }
    std::string at = path;
    for (;;) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != 0 ||
            (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            return false;
        }
        if (at == "/") {
            return true;
        }
        const auto slash = at.find_last_of('/');
        // A slash at index 0 means the parent is the root; substr would give an empty string there
        // and lstat would fail.
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
}

std::optional<std::string> packagedPmset(const std::string& bundlePath) {
    const std::string helper = bundlePath + "/Contents/Helpers/pmset";
    if (!installedByPackage(bundlePath) || !rootOwnedChain(helper)) {
        return std::nullopt;
    }
    return helper;
}

ToolTable linuxTools(const std::string& bundlePath) {
    const std::string helpers = bundlePath + "/Contents/Helpers/";
    ToolTable t;
    t.paths = {
        // The sudoers rule may only name a root-owned file, so the switch runs the installed copy;
        // reading, sleepnow and displaysleepnow need no root and work before setup from the bundle.
        {"pmset", packagedPmset(bundlePath).value_or("/usr/local/libexec/owlstay/pmset")},
        {"pmset-read", helpers + "pmset"},
        {"ioreg", helpers + "ioreg"},
        {"ipconfig", helpers + "ipconfig"},
        {"defaults", helpers + "defaults"},
        {"xattr", helpers + "xattr"},
        {"open", helpers + "open"},
        {"notifyutil", helpers + "notifyutil"},
        {"owlstay-holder", helpers + "owlstay-holder"},
        {"sudo", "/usr/bin/sudo"},
        {"sh", "/bin/sh"},
        {"mktemp", "/usr/bin/mktemp"},
        {"awk", "/usr/bin/awk"},
        {"printf", "/usr/bin/printf"},
        {"visudo", "/usr/sbin/visudo"},
        {"mkdir", "/bin/mkdir"},
        {"install", "/usr/bin/install"},
        {"rm", "/bin/rm"},
        {"rmdir", "/bin/rmdir"},
        {"pkexec", "/usr/bin/pkexec"},
        {"systemctl", "/usr/bin/systemctl"},
        {"systemd-inhibit", "/usr/bin/systemd-inhibit"},
        {"busctl", "/usr/bin/busctl"},
        {"xset", "/usr/bin/xset"},
    };
    t.adminGroup = "root";
    t.ownSwitch = true;
    return t;
}

ToolTable withDryTools(ToolTable table, const std::string& dir) {
    // With an empty dir the candidates below would become paths such as /pmset.
    if (dir.empty()) {
        return table;
    }
    auto scripted = [&dir](const std::string& name) {
        struct stat st {};
        const std::string candidate = dir + "/" + name;
        // stat follows links, so a link to a regular file counts, while a folder of that name does
        // not.
        return ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };
    // Only names already in the table are visited; a file with another name adds no entry.
    for (auto& [name, path] : table.paths) {
        if (scripted(name)) {
            path = dir + "/" + name;
        } else if (name == "pmset-read" && scripted("pmset")) {
            path = dir + "/pmset"; // one scripted pmset answers the reading commands too
        }
    }
    return table;
}

ToolTable hostTools(const std::string& bundlePath) {
#ifdef __APPLE__
    (void)bundlePath;
    ToolTable table = macOSTools();
#else
    ToolTable table = linuxTools(bundlePath);
#endif
    if (testMode()) {
        if (auto dir = processEnv("OWL_DRY_TOOLS")) {
            table = withDryTools(std::move(table), *dir);
        }
    }
    return table;
}

} // namespace owl
