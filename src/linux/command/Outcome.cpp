#include "linux/command/Outcome.h"

#include "base/Names.h"
#include "base/Translation.h"

#include <cstdio>

namespace owl::command {

void failUsage(const std::string& message) {
    // The line may echo what the user typed: no control character reaches the terminal.
    std::string shown = message;
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    // TRANSLATORS: %1$s says what was wrong with the arguments, %2$s is the command's name (owlstay).
    const std::string said = fill(tr("%1$s; see '%2$s --help'"), {shown, Names::command});
    std::fprintf(stderr, "owlstay: %s\n", said.c_str());
    throw Exit{Status::usage};
}

void fail(const std::string& message, int status) {
    warn(message);
    throw Exit{status};
}

void warn(const std::string& message) {
    std::fprintf(stderr, "owlstay: %s\n", message.c_str());
}

} // namespace owl::command
