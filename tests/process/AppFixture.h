#pragma once

// The real app binary, started headless in a private set of folders.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

namespace owl::test {

class AppProcess : public ::testing::Test {
protected:
    std::map<std::string, std::optional<std::string>> env() const {
        return {
            {"XDG_STATE_HOME", root / "state"},
            {"XDG_DATA_HOME", root / "data"},
            {"XDG_CONFIG_HOME", root / "config"},
            {"XDG_RUNTIME_DIR", runtime()},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"QT_QPA_PLATFORM", std::nullopt},
            {"OWL_DRY_SLEEP", "1"},
            {"OWL_SUPPORT_DIR", root / "support"},
        };
    }
    std::string runtime() const { return root / "run"; }
    std::string logText() const { return test::readFile(root / "state/Owlstay/Owlstay.log"); }
    bool logHas(const std::string& text) const { return logText().find(text) != std::string::npos; }

    void SetUp() override { ::mkdir(runtime().c_str(), 0700); }

    // The environment with scripted sleep tools: pmset keeps the setting in root/disablesleep, sudo
    // runs what the rule would allow; without a lid ioreg reports nothing, with one the bundle's own
    // ioreg reads the lid from the fixture root.
    std::map<std::string, std::optional<std::string>> scriptedSleep(bool noLid) const {
        const std::string tools = root / "tools";
        const std::string state = root / "disablesleep";
        ::mkdir(tools.c_str(), 0755);
        const auto script = [&](const std::string& name, const std::string& body) {
            test::writeFile(tools + "/" + name, "#!/bin/sh\n" + body);
            ::chmod((tools + "/" + name).c_str(), 0755);
        };
        test::writeFile(state, "0\n");
        script("pmset",
               "case \"$1\" in\n"
               "-g) echo 'System-wide power settings:'; printf ' SleepDisabled\\t\\t%s\\n' \"$(cat '" +
                   state + "')\";;\n-a) echo \"$3\" > '" + state + "';;\nesac\n");
        script("sudo", "[ \"$1\" = -n ] && shift\nexec \"$@\"\n");
        if (noLid) {
            script("ioreg", "exit 0\n");
        }
        auto vars = env();
        vars["OWL_DRY_TOOLS"] = tools;
        return vars;
    }

    test::TempDir root;
};

} // namespace owl::test
