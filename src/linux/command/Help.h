#pragma once

namespace owl::command {

// The synopsis of every subcommand, as printed first by --help.
extern const char* const usageText;
// The rest of --help: what each subcommand does, the options, examples for agents, the exit statuses.
extern const char* const helpText;

} // namespace owl::command
