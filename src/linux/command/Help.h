#pragma once

#include <cstdio>

namespace owl::command {

// The synopsis of every subcommand, as printed first by --help (in English, marked for translation;
// without its last newline).
extern const char* const usageText;

// --help in the user's language: the synopsis, what each subcommand does, the options, examples for
// agents, the exit statuses.
void printHelp(std::FILE* out);

} // namespace owl::command
