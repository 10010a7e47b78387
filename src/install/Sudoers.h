#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace owl {

struct ToolTable;

// Whether an account name may go into the rule: only ASCII letters, digits, '.', '_' and '-', and
// never a word sudoers reads as something else (ALL, or an all-capitals alias name).
bool isRuleUser(std::string_view name);

// The rule line for account: exactly the two disablesleep commands of the platform's pmset, to root.
std::string ruleLine(std::string_view account, const ToolTable& tools);

// The two comment lines written at the top of the rule file.
const std::array<std::string, 2>& sudoersHeader();

// The exit status of a rule script whose new file failed the visudo check.
inline constexpr int ruleCheckFailed = 3;

// The shell commands that rewrite the rule file: add account's line (addRule) or remove it, keeping
// every other account's line. A file that fails visudo makes the script exit with ruleCheckFailed.
std::vector<std::string> sudoersLines(std::string_view account, bool addRule, std::string_view file,
                                      bool asRoot, const ToolTable& tools);

} // namespace owl
