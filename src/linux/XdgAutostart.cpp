/*
 * Manages one desktop entry file that makes the session start the app at login. registerApp()
 * builds the text with entryText() and writes it; unregisterApp() deletes the file. status() keeps
 * no memory of either: it reads the file back each time, so changes made by the desktop or the
 * user show up. programOf() has to undo the escaping that entryText() applies, so the two must be
 * changed together.
 */
#include "linux/XdgAutostart.h"

#include "agent/AtomicWrite.h"
#include "base/Names.h"
#include "base/ShellQuote.h"
#include "linux/DetachedProcess.h"
#include "system/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace owl {

namespace {

// The [Desktop Entry] keys of an entry file; empty when it cannot be read.
std::map<std::string, std::string> entryKeys(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            // Any other group header ends the section, so keys of action groups, such as their own
            // Exec, are not mixed in.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const auto eq = line.find('=');
        // An empty line has no '=', so the test stops before front() is called on it.
        if (!inEntry || eq == std::string::npos || line.front() == '#') {
            continue;
        }
        auto trim = [](std::string text) {
            // For text of blanks only, both searches give npos: the first erase empties the text,
            // and npos + 1 wraps to 0 for the second.
            text.erase(0, text.find_first_not_of(" \t"));
            text.erase(text.find_last_not_of(" \t\r") + 1);
            return text;
        };
        // emplace keeps the first value when a key is repeated.
        keys.emplace(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
    return keys;
}

// The program an entry's Exec line starts: its first word, quotes and escapes undone.
std::string programOf(const std::string& exec) {
    // Two layers are undone in the reverse order of writing: first the string escape, which turns
    // a double backslash into one, then the quoting of Exec in the loop after it.
    std::string unescaped;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size() && exec[i + 1] == '\\') {
            unescaped += '\\';
            ++i;
        } else {
            unescaped += exec[i];
        }
    }
    std::string program;
    bool quoted = false;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        // Inside quotes a backslash makes the next character literal, so an escaped quote does not
        // end the argument and a space there does not end the program.
        if (quoted && c == '\\' && i + 1 < unescaped.size()) {
            program += unescaped[++i];
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ' ') {
            break;
        } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
            program += '%';
            ++i;
        } else {
            program += c;
        }
    }
    return program;
}

} // namespace

XdgAutostart::XdgAutostart(std::string entry, std::string executable, std::string opener)
    : entry_(std::move(entry)), executable_(std::move(executable)), opener_(std::move(opener)) {}

std::optional<std::string> XdgAutostart::entryText(const std::string& executable) {
    // The length 4 is needed to get the NUL into the set; without it the string would end before
    // the NUL.
    if (executable.empty() || executable.front() != '/' ||
        executable.find_first_of(std::string("\n\r\t\0", 4)) != std::string::npos) {
        return std::nullopt;
    }
    // Quoted as one argument of Exec, then escaped as a string value of the entry.
    std::string quoted = "\"";
    for (const char c : executable) {
        // A dollar sign is written as two backslashes and the sign: reading the string value
        // leaves one backslash, and reading the quoted argument leaves the bare sign. A backslash
        // needs four for the same reason. A percent sign is doubled because Exec treats a single
        // one as a field code.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += "\\\\";
            quoted += c == '\\' ? "\\\\" : std::string(1, c);
        } else if (c == '%') {
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    quoted += "\"";
    // TryExec, a plain string value: desktops skip the entry once the program is gone (a package
    // removed, an app moved to the Trash) instead of failing at every login.
    std::string plain;
    // Only the string escape applies here, as TryExec has neither quoting nor field codes.
    for (const char c : executable) {
        plain += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           std::string(Names::display) +
           "\n"
           "Comment=Keeps the computer awake on demand, also with the lid closed\n"
           "Exec=" +
           quoted +
           "\n"
           "TryExec=" +
           plain +
           "\n"
           "Icon=" +
           std::string(Names::bundleID) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> XdgAutostart::registerApp() {
    const auto text = entryText(executable_);
    if (!text) {
        return "the app’s path cannot be written in an autostart entry";
    }
    // On a fresh account the autostart folder may not exist yet.
    if (auto error = makeFolders(parentFolder(entry_))) {
        return error;
    }
    return writeAtomically(entry_, *text);
}

std::optional<std::string> XdgAutostart::unregisterApp() {
    // A file that is already gone counts as success, so the call can be repeated.
    if (::unlink(entry_.c_str()) != 0 && errno != ENOENT) {
        return entry_ + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

LoginStatus XdgAutostart::status() {
    struct stat st {};
    if (::stat(entry_.c_str(), &st) != 0) {
        return LoginStatus::notRegistered;
    }
    const auto keys = entryKeys(entry_);
    const auto value = [&](const std::string& key) {
        auto found = keys.find(key);
        return found == keys.end() ? std::string() : found->second;
    };
    // Tested before the program, so an entry that is switched off reports requiresApproval even if
    // its program is gone.
    if (value("Hidden") == "true" || value("X-GNOME-Autostart-enabled") == "false") {
        return LoginStatus::requiresApproval;
    }
    // The program named in the file is checked, not executable_, so an entry for another copy of
    // the app counts as enabled while that copy exists. A file that cannot be read yields no Exec
    // and ends as notFound.
    const std::string program = programOf(value("Exec"));
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
        return LoginStatus::notFound;
    }
    return LoginStatus::enabled;
}

// Nothing is returned to the caller, so on failure the log line with the entry's path is what
// tells the user where to look.
void XdgAutostart::openLoginItemsSettings() {
    // Desktops keep their start-up settings in different places; the folder of entries is common to all.
    if (opener_.empty() || ::access(opener_.c_str(), X_OK) != 0 ||
        startDetached({opener_, parentFolder(entry_)}, STDERR_FILENO).pid < 0) {
        log("login item: no settings to open here; the entry is " + entry_);
    }
}

} // namespace owl
