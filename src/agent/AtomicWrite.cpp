#include "agent/AtomicWrite.h"

#include "base/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace owl {

namespace {

std::optional<std::string> writeAll(const std::string& path, std::string_view bytes, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        return errorText(errno);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int failure = errno;
            ::close(fd);
            return errorText(failure);
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (::close(fd) != 0) {
        return errorText(errno);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> writeAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    if (auto error = writeAll(temporary, bytes, mode)) {
        return error;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int failure = errno;
        ::unlink(temporary.c_str());
        return errorText(failure);
    }
    return std::nullopt;
}

std::optional<std::string> makeFolders(const std::string& folder, mode_t mode) {
    if (folder.empty()) {
        return std::string("no folder given");
    }
    // The usual case, on every status write: the folder is there.
    if (struct stat st{}; ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return std::nullopt;
    }
    // Walk down from the root, creating what is missing.
    std::vector<std::string> prefixes;
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        prefixes.push_back(folder.substr(0, slash));
    }
    prefixes.push_back(folder);
    for (const auto& prefix : prefixes) {
        if (prefix.empty() || prefix.back() == '/') {
            continue;
        }
        if (::mkdir(prefix.c_str(), mode) == 0) {
            // The umask may have narrowed the mode; the folder is meant to have exactly this one.
            ::chmod(prefix.c_str(), mode);
            continue;
        }
        const int failure = errno;
        struct stat st {};
        if (failure == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            continue;
        }
        if (failure == EEXIST) {
            return prefix + " exists and is not a folder";
        }
        return errorText(failure);
    }
    return std::nullopt;
}

} // namespace owl
