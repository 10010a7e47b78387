/*
 * Builds the sudoers rule and the shell commands that rewrite its file, without running them.
 * sudoersLines() composes the new file from the header, the other accounts' lines and, when
 * adding, this account's ruleLine(). The builders don't call isRuleUser(), so their caller has to
 * check the account first.
 */
#include "install/Sudoers.h"

#include "base/Names.h"
#include "base/Paths.h"
#include "base/ShellQuote.h"
#include "system/ToolTable.h"

namespace owl {

namespace {

bool isRuleCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// sudoers reads [A-Z][A-Z0-9_]* as an alias, so such a line would grant an alias's members, not the
// account.
bool isAliasName(std::string_view name) {
    if (name.empty() || name.front() < 'A' || name.front() > 'Z') {
        return false;
    }
    for (char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

} // namespace

// "ALICE" and "A1_B" are refused as alias names, while "Alice" and "ALICE-2" pass. A leading '%',
// which sudoers reads as a group, fails the character test.
bool isRuleUser(std::string_view name) {
    if (name.empty() || name == "ALL" || isAliasName(name)) {
        return false;
    }
    for (char c : name) {
        if (!isRuleCharacter(c)) {
            return false;
        }
    }
    return true;
}

std::string ruleLine(std::string_view account, const ToolTable& tools) {
    const std::string pmset = tools.path("pmset");
    return std::string(account) + " ALL=(root) NOPASSWD: " + pmset + " -a disablesleep 0, " + pmset +
           " -a disablesleep 1";
}

const std::array<std::string, 2>& sudoersHeader() {
    static const std::array<std::string, 2> header{
        "# " + std::string(Names::display) +
            ": lets each account below switch lid sleep without typing a password.",
        "# It allows these two exact commands and nothing else. Remove: sudo rm " + Paths::sudoers(),
    };
    return header;
}

std::vector<std::string> sudoersLines(std::string_view account, bool addRule, std::string_view file,
                                      bool asRoot, const ToolTable& tools) {
    const std::string f = shellQuote(file);
    const std::string u = shellQuote(account);
    const auto& header = sudoersHeader();

    // kept holds the rule lines whose first field is another account: from the header, ann's line
    // and bob's line, account ann leaves bob's. A missing file leaves it empty.
    std::vector<std::string> commands{
        "tmp=$(" + tools.path("mktemp") + " /tmp/" + std::string(Names::command) + ".XXXXXX)",
        "trap '" + tools.path("rm") + " -f \"$tmp\"' EXIT",
        "kept=$([ ! -f " + f + " ] || " + tools.path("awk") + " -v u=" + u +
            " '!/^[[:space:]]*(#|$)/ && $1 != u' " + f + ")",
    };

    // With kept empty the expansion yields no argument at all, so printf writes no blank line.
    std::string write = tools.path("printf") + " '%s\\n' " + shellQuote(header[0]) + " " +
                        shellQuote(header[1]) + " ${kept:+\"$kept\"}";
    if (addRule) {
        write += " " + shellQuote(ruleLine(account, tools));
    }
    write += " > \"$tmp\"";
    // The check must precede the install: when visudo refuses the new file, the script exits with
    // the old one untouched.
    std::vector<std::string> replace{
        write,
        tools.path("visudo") + " -cf \"$tmp\" >/dev/null || exit " + std::to_string(ruleCheckFailed),
        tools.path("mkdir") + " -p " + shellQuote(parentFolder(file)),
        tools.path("install") + " -m 0440" + (asRoot ? " -o root -g " + tools.adminGroup : std::string()) +
            " \"$tmp\" " + f,
    };

    if (addRule) {
        commands.insert(commands.end(), replace.begin(), replace.end());
    } else {
        // When no other account is left, the file is deleted instead of staying with only its
        // header.
        commands.push_back("if [ -n \"$kept\" ]; then " + joined(replace, "; ") + "; else " +
                           tools.path("rm") + " -f " + f + "; fi");
    }
    return commands;
}

} // namespace owl
