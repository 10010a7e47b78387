#include "linux/SystemdLoginAgent.h"

#include "agent/AtomicWrite.h"
#include "base/Names.h"
#include "base/ShellQuote.h"
#include "system/Run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace owl {

namespace {

const std::string unitName = std::string(Names::bundleID) + ".service";
// Started with the desktop session, which is where a tray app belongs and where its display is known.
const std::string sessionTarget = "graphical-session.target";

} // namespace

SystemdLoginAgent::SystemdLoginAgent(std::string configHome, std::string executable, std::string systemctl)
    : units_(std::move(configHome) + "/systemd/user"), executable_(std::move(executable)),
      systemctl_(std::move(systemctl)) {}

std::string SystemdLoginAgent::path() {
    return units_ + "/" + unitName;
}

std::string SystemdLoginAgent::wantsLink() const {
    return units_ + "/" + sessionTarget + ".wants/" + unitName;
}

std::optional<std::string> SystemdLoginAgent::unitText(const std::string& executable) {
    if (executable.empty() || executable.front() != '/' ||
        executable.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) {
        return std::nullopt;
    }
    // One quoted word: backslash and quote escaped for the command line, % and $ doubled so systemd
    // expands neither a specifier nor a variable.
    std::string word = "\"";
    for (const char c : executable) {
        if (c == '\\' || c == '"') {
            word += '\\';
            word += c;
        } else if (c == '%' || c == '$') {
            word += c;
            word += c;
        } else {
            word += c;
        }
    }
    word += "\"";
    return "[Unit]\n"
           "Description=" +
           std::string(Names::display) +
           "\n"
           "PartOf=" +
           sessionTarget + "\nAfter=" + sessionTarget +
           "\n\n"
           "[Service]\n"
           "Type=exec\n"
           "ExecStart=" +
           word +
           "\n\n"
           "[Install]\n"
           "WantedBy=" +
           sessionTarget + "\n";
}

std::optional<std::string> SystemdLoginAgent::write() {
    const auto text = unitText(executable_);
    if (!text) {
        return "the app’s path cannot be written in a systemd unit";
    }
    const std::string link = wantsLink();
    const std::string wants = parentFolder(link);
    if (auto error = makeFolders(wants)) {
        return error;
    }
    if (auto error = writeAtomically(path(), *text)) {
        return error;
    }
    // What "systemctl --user enable" does, without needing the user's manager to be running now.
    if (::unlink(link.c_str()) != 0 && errno != ENOENT) {
        return link + ": " + std::strerror(errno);
    }
    if (::symlink(("../" + unitName).c_str(), link.c_str()) != 0) {
        return link + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

bool SystemdLoginAgent::exists() {
    struct stat st {};
    return ::lstat(path().c_str(), &st) == 0;
}

void SystemdLoginAgent::remove() {
    ::unlink(wantsLink().c_str());
    ::unlink(path().c_str());
    if (!systemctl_.empty()) {
        run(systemctl_, {"--user", "daemon-reload"});
    }
}

} // namespace owl
