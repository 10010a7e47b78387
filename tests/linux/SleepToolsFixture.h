#pragma once

#include "system/Run.h"
#include "tests/support/TempDir.h"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace owl::test {

// A fake host for the pmset and ioreg helpers: a root standing in for /proc, /sys, /etc and /run,
// and a folder of fake tools. The helpers run as real processes in test mode against it.
class FakeHost {
public:
    FakeHost() {
        // Detached holders end up as our children, so they are reaped here and not left as zombies.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        std::filesystem::create_directories(root() + "/run/user");
        std::filesystem::create_directories(tools());
    }
    ~FakeHost() {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    std::string root() const { return dir_ / "root"; }
    std::string tools() const { return dir_ / "tools"; }
    std::string state() const { return root() + "/run/owlstay"; }
    std::string ownState() const { return root() + "/run/user/owlstay"; }

    // Writes a file under the root, making its folders.
    void file(const std::string& path, const std::string& text) const {
        const std::string full = root() + path;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        writeFile(full, text);
    }

    // Writes an executable fake tool.
    void tool(const std::string& name, const std::string& script) const {
        const std::string path = tools() + "/" + name;
        writeFile(path, script);
        ::chmod(path.c_str(), 0755);
    }

    // Runs a helper in test mode against this host, with extra variables; stdout and stderr together.
    RunResult run(const std::string& program, const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& extra = {}) const {
        std::vector<std::string> args{"-u",
                                      "SUDO_UID",
                                      "-u",
                                      "PKEXEC_UID",
                                      "-u",
                                      "DISPLAY",
                                      "-u",
                                      "XDG_SESSION_ID", // the runner's session names no answer file here
                                      "OWL_DRY_SLEEP=1",
                                      "OWL_HOST_ROOT=" + root(),
                                      "OWL_DRY_TOOLS=" + tools()};
        for (const auto& [name, value] : extra) {
            args.push_back(name + "=" + value);
        }
        args.push_back(program);
        args.insert(args.end(), arguments.begin(), arguments.end());
        return runRaw("/usr/bin/env", args);
    }

private:
    TempDir dir_;
};

} // namespace owl::test
