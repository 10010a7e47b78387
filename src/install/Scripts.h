#pragma once

#include "install/Plans.h"

#include <optional>
#include <string>

namespace owl {

struct ToolTable;

// The one-line /bin/sh script that carries out plan as root, or none when there is nothing to do.
// Exit status 3 means the new rule file failed the sudoers check and nothing was changed.
std::optional<std::string> installScript(const InstallPlan& plan, const ToolTable& tools);

// The same for removing what setup installed.
std::optional<std::string> uninstallScript(const UninstallPlan& plan, const ToolTable& tools);

// Saves script at path for the user to run through sudo, private to the user and put in place whole,
// so nothing planted at its name is opened or run; the reason when it cannot.
std::optional<std::string> saveScript(const std::string& path, const std::string& script);

} // namespace owl
