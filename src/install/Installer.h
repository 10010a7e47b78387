#pragma once

#include "system/TestMode.h"

#include <optional>
#include <string>
#include <string_view>

namespace owl {

class AdminRunner;
class SetupChecks;
struct ToolTable;

// Installs the sudoers rule and the command through one administrator script.
class Installer {
public:
    // How an install ended.
    struct Outcome {
        enum class Kind { done, failed, cancelled, noPrompt };
        Kind kind = Kind::done;
        std::optional<std::string> note; // done: a line to show under the success title
        std::string failure;             // failed: the text of the alert; noPrompt: the terminal command

        static Outcome done(std::optional<std::string> note = std::nullopt) {
            return {Kind::done, std::move(note), {}};
        }
        static Outcome failed(std::string text) { return {Kind::failed, std::nullopt, std::move(text)}; }
        static Outcome cancelled() { return {Kind::cancelled, std::nullopt, {}}; }
        static Outcome noPrompt(std::string command) {
            return {Kind::noPrompt, std::nullopt, std::move(command)};
        }
        bool operator==(const Outcome&) const = default;
    };

    // userName is the short login name the rule is written for. dry is test mode: no prompt, and the
    // outcome of a cancelled one.
    Installer(AdminRunner& admin, const ToolTable& tools, SetupChecks& checks, std::string userName,
              bool dry = testMode());

    // Installs the rule (rule) and the command (tool); blocks while the prompt is up and the script
    // runs. A fresh rule is checked with sudo afterwards and the answer kept for ruleWorks. Where no
    // prompt can be shown, the script is saved and the outcome is the command that runs it from a
    // terminal through sudo.
    Outcome install(bool rule, bool tool);

    // Where the session's own switch needs no rule: installs the command (tool) into the user's own
    // bin folder, with no password.
    Outcome installOwn(bool tool);

private:
    AdminRunner& admin_;
    const ToolTable& tools_;
    SetupChecks& checks_;
    std::string userName_;
    bool dry_;
};

// text in double quotes with backslash escapes, as a debugger shows a string.
std::string debugQuoted(std::string_view text);

} // namespace owl
