#include "linux/ProcProcesses.h"

#include "base/Descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

namespace owl {

namespace {

// A command line longer than this is cut: the patterns look at programs and their first arguments.
constexpr std::size_t commandLineBytes = 4096;

// Up to limit bytes of the file name in the folder open at folder, absent when it cannot be read.
std::optional<std::string> readAt(int folder, const char* name, std::size_t limit) {
    Descriptor file(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.fd < 0) {
        return std::nullopt;
    }
    std::string text(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(file.fd, text.data() + got, limit - got);
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return text;
}

} // namespace

ProcProcesses::ProcProcesses(std::string root, uid_t user) : proc_(std::move(root) + "/proc"), user_(user) {}

std::optional<std::vector<ProcessSeen>> ProcProcesses::ownProcesses() {
    DIR* folder = ::opendir(proc_.c_str());
    if (folder == nullptr) {
        return std::nullopt;
    }
    std::vector<ProcessSeen> seen;
    const int at = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) {
            continue;
        }
        struct stat st {};
        if (::fstatat(at, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != user_) {
            continue;
        }
        Descriptor process(::openat(at, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (process.fd < 0) {
            continue;
        }
        auto name = readAt(process.fd, "comm", 64);
        auto line = readAt(process.fd, "cmdline", commandLineBytes);
        if (!name || !line) {
            continue; // ended meanwhile
        }
        if (!name->empty() && name->back() == '\n') {
            name->pop_back();
        }
        ProcessSeen one;
        one.name = std::move(*name);
        const std::string first = line->substr(0, line->find('\0'));
        one.program = first.substr(first.rfind('/') == std::string::npos ? 0 : first.rfind('/') + 1);
        while (!line->empty() && line->back() == '\0') {
            line->pop_back();
        }
        for (char& c : *line) {
            if (c == '\0') {
                c = ' ';
            }
        }
        one.commandLine = std::move(*line);
        seen.push_back(std::move(one));
    }
    ::closedir(folder);
    return seen;
}

} // namespace owl
