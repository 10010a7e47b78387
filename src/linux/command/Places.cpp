/*
 * Settles which folders the command reads and writes, which app bundle supplies its helpers, and
 * whether a given tool may be run. The running program's own path leads to a bundle, and the
 * bundle to a tool table. A caller then passes that table and a tool name to trustedTool, which
 * returns a path or ends the command through fail. Nothing is cached here: each call looks at the
 * environment and the file system afresh.
 */
#include "linux/command/Places.h"

#include "base/Environment.h"
#include "base/Paths.h"
#include "base/Translation.h"
#include "linux/command/Outcome.h"
#include "system/TestMode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace owl::command {

namespace {

bool hasHelpers(const std::string& bundle) {
    struct stat st {};
    // An empty name is ruled out first, or the test would look at /Contents/Helpers in the root
    // folder. stat follows links, so a linked bundle counts too.
    return !bundle.empty() && ::stat((bundle + "/Contents/Helpers").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // "/usr/bin/x" gives "/usr/bin", "/x" gives "/", and a bare "x" gives ".".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Why path may run as root, or "" when it may: it, and every folder above it, belong to root and
// nobody else may write them.
std::string rootChainProblem(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        // TRANSLATORS: %s is a program's path.
        return fill(tr("%s is missing"), {path});
    }
    // Both spellings are walked: a link's own folders decide where it points, the resolved folders
    // decide what is found there.
    for (std::string at : {path, std::string(resolved)}) {
        for (;;) {
            struct stat st {};
            if (::lstat(at.c_str(), &st) != 0) {
                // TRANSLATORS: %s is a program's path.
                return fill(tr("cannot read the owners of the folders above %s"), {path});
            }
            // Links are passed over because Linux reports their mode as 0777, which the write test
            // below would refuse; the resolved path covers the target.
            if (!S_ISLNK(st.st_mode)) {
                if (st.st_uid != 0) {
                    // TRANSLATORS: %1$s is a file or folder, %2$s a user's number.
                    return fill(tr("%1$s belongs to user %2$s, not root"), {at, std::to_string(st.st_uid)});
                }
                if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
                    // TRANSLATORS: %s is a file or folder.
                    return fill(tr("%s is writable by users other than root"), {at});
                }
            }
            if (at == "/") {
                break;
            }
            at = folderOf(at);
        }
    }
    return "";
}

} // namespace

bool callersTestMode() {
    return testMode() && !elevatedBy(processEnv);
}

Places places() {
    Places p;
    p.support = Paths::support();
    p.holds = Paths::holds();
    p.status = Paths::status();
    p.events = p.support + "/events.jsonl";
    p.preferencesFolder = folderOf(Paths::preferences());
    return p;
}

std::string commandBundle(const std::string& executable) {
    const std::string here = folderOf(executable);
    constexpr std::string_view resources = "/Contents/Resources";
    if (here.ends_with(resources)) {
        if (const std::string bundle = here.substr(0, here.size() - resources.size()); hasHelpers(bundle)) {
            return bundle;
        }
    }
    if (here.ends_with("/bin")) {
        // The 4 is the length of "/bin": a program in /usr/bin leads to
        // /usr/lib/owlstay/Owlstay.app.
        if (const std::string bundle = here.substr(0, here.size() - 4) + "/lib/owlstay/Owlstay.app";
            hasHelpers(bundle)) {
            return bundle;
        }
    }
    if (testMode()) {
        if (auto applications = processEnv("OWL_APPLICATIONS"); applications && !applications->empty()) {
            if (hasHelpers(*applications + "/Owlstay.app")) {
                return *applications + "/Owlstay.app";
            }
        }
    }
    for (const std::string& bundle :
         {Paths::home() + "/.local/lib/owlstay/Owlstay.app", Paths::home() + "/Applications/Owlstay.app",
          std::string("/Applications/Owlstay.app")}) {
        if (hasHelpers(bundle)) {
            return bundle;
        }
    }
    return "";
}

std::string ownBundle() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink writes no terminating zero, so the length comes from n. On failure the empty path
    // matches neither layout above, and only the later places are tried.
    return commandBundle(n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string());
}

ToolTable commandTools() {
    return hostTools(ownBundle());
}

std::string trustedTool(const ToolTable& tools, const std::string& name, bool checkOwners) {
    const std::string path = tools.path(name);
    if (callersTestMode() && (name == "pmset" || name == "pmset-read" || name == "sudo")) {
        const std::string dry = processEnv("OWL_DRY_TOOLS").value_or("");
        // The added slash keeps a sibling out: with /tmp/dry, the path /tmp/dry2/sudo does not
        // match. This test comes before the early return below, so it holds even when checkOwners
        // is false.
        if (dry.empty() || !path.starts_with(dry + "/")) {
            fail("test mode: no stand-in for " + name +
                 (dry.empty() ? " (OWL_DRY_TOOLS is not set)" : " in " + dry) +
                 "; the real one never runs in test mode");
        }
    }
    if (!checkOwners || ::geteuid() != 0 || callersTestMode()) {
        return path;
    }
    if (const std::string problem = rootChainProblem(path); !problem.empty()) {
        // TRANSLATORS: %1$s is a program's path, %2$s why it may not run as root.
        fail(fill(tr("won't run %1$s as root: %2$s"), {path, problem}));
    }
    return path;
}

} // namespace owl::command
