#pragma once

// A temp world for the setup checks: a scripted sudo found through the dry tools folder, a bundle with
// its command, and install places inside the folder.
#include "base/ShellQuote.h"
#include "install/SetupChecks.h"
#include "platform/Clock.h"
#include "system/ToolTable.h"
#include "tests/support/FakePreferences.h"
#include "tests/support/TempDir.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>

namespace owl::test {

class StepClock final : public Clock {
public:
    double now() const override { return 1'750'000'000.0 + up; }
    double uptime() const override { return up; }
    double up = 500.0;
};

inline constexpr const char* commandText = "#!/bin/sh\n# owlstay\nVERSION=1.3.3\nset -eu\necho owl\n";

class SetupWorld {
public:
    // packaged: the package's own command is in place, as /usr/bin/owlstay beside the bundle.
    explicit SetupWorld(bool packaged = false) {
        std::filesystem::create_directories(dir / "tools");
        std::filesystem::create_directories(dir / "Owlstay.app/Contents/Resources");
        // Answers from files, so a test can change them between calls; every call is listed.
        const std::string q = shellQuote(dir.path());
        writeFile(dir / "tools/sudo", "#!/bin/sh\nprintf '%s\\n' \"$*\" >>" + q + "/sudo-calls\ncat " + q +
                                          "/sudo-output 2>/dev/null\nexit \"$(cat " + q +
                                          "/sudo-status 2>/dev/null || echo 1)\"\n");
        ::chmod((dir / "tools/sudo").c_str(), 0755);
        tools = withDryTools(linuxTools(dir / "Owlstay.app"), dir / "tools");
        // The root helper the rule names, with the holder beside it, as setup leaves them.
        tools.paths["pmset"] = dir / "libexec/owlstay/pmset";
        std::filesystem::create_directories(dir / "libexec/owlstay");
        writeFile(dir / "libexec/owlstay/owlstay-holder", "#!/bin/sh\n");
        ::chmod((dir / "libexec/owlstay/owlstay-holder").c_str(), 0755);
        paths = setupPathsFor(dir / "Owlstay.app", true);
        paths.command = dir / "bin/owlstay";
        paths.userCommand = dir / "home/.local/bin/owlstay";
        paths.bundleLink = dir / "home/.local/lib/owlstay/Owlstay.app";
        paths.sudoers = dir / "sudoers.d/owlstay";
        paths.terminalScript = dir / "support/setup.sh";
        writeFile(paths.commandSource, commandText);
        if (packaged) {
            paths.packagedCommand = dir / "usr/bin/owlstay";
            std::filesystem::create_directories(dir / "usr/bin");
            writeFile(*paths.packagedCommand, commandText);
        }
        checks = std::make_unique<SetupChecks>(tools, clock, preferences, paths);
    }

    // sudo's next answers.
    void sudoAnswers(int status, const std::string& output = "") {
        writeFile(dir / "sudo-status", std::to_string(status) + "\n");
        writeFile(dir / "sudo-output", output);
    }
    // Whether this session may switch with its own inhibitor, as pmset -g switch answers.
    void ownSwitch(bool works) { switchAnswer(works ? "own" : "root"); }
    void switchAnswer(const std::string& answer) {
        const std::string path = dir / "tools/pmset-read";
        writeFile(path, "#!/bin/sh\n[ \"$*\" = '-g switch' ] && echo '" + answer + "'\n");
        ::chmod(path.c_str(), 0755);
        tools.paths["pmset-read"] = path;
    }
    // The argument lists sudo was run with.
    std::vector<std::string> sudoCalls() const {
        std::vector<std::string> calls;
        std::istringstream in(readFile(dir / "sudo-calls"));
        for (std::string line; std::getline(in, line);) {
            calls.push_back(line);
        }
        return calls;
    }
    void installCommand(const std::string& text) {
        std::filesystem::create_directories(dir / "bin");
        writeFile(paths.command, text);
    }

    TempDir dir;
    StepClock clock;
    FakePreferences preferences;
    ToolTable tools;
    SetupPaths paths;
    std::unique_ptr<SetupChecks> checks;
};

} // namespace owl::test
