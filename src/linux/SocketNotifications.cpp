/*
 * Carries named events between processes as datagrams on Unix sockets. The first observe binds a
 * socket named after the pid and registers it with the loop, whose callback drains it and runs the
 * handlers kept under each received name. A post uses a short-lived socket of its own and sends to
 * every .sock entry in the folder, so a process that observes also receives its own posts.
 * Delivery is best effort: a send that fails is not reported.
 */
#include "linux/SocketNotifications.h"

#include "platform/Loop.h"
#include "system/Log.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace owl {

namespace {

// drain's buffer holds one byte more, so a longer datagram is cut to 513 bytes and cannot pass for
// a name that postToFolder would send.
constexpr std::size_t maxName = 512;

bool socketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The terminating null must fit too: with Linux's 108-byte sun_path, a path of 107 characters
    // passes and one of 108 is refused.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

bool postToFolder(const std::string& folder, std::string_view name) {
    if (name.empty() || name.size() > maxName) {
        return false;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    // The paths are gathered before anything is sent, so removing a dead socket below does not
    // change the folder while readdir walks it.
    std::vector<std::string> sockets;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view file = entry->d_name;
        if (file.size() > 5 && file.ends_with(".sock")) {
            sockets.emplace_back(folder + "/" + std::string(file));
        }
    }
    ::closedir(dir);

    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    for (const auto& path : sockets) {
        sockaddr_un address{};
        if (!socketAddress(path, address)) {
            continue;
        }
        // MSG_DONTWAIT keeps one observer with a full queue from stalling the poster; that
        // observer misses this post and the others still get it.
        ssize_t sent = ::sendto(fd, name.data(), name.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (sent < 0 && errno == ECONNREFUSED) {
            // Nobody listens any more: its process ended without removing the socket.
            ::unlink(path.c_str());
        }
    }
    ::close(fd);
    return true;
}

SocketNotifications::SocketNotifications(Loop& loop, std::string folder)
    : loop_(loop), folder_(std::move(folder)) {}

SocketNotifications::~SocketNotifications() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(socketPath_.c_str());
    }
}

void SocketNotifications::post(std::string_view name) {
    if (folder_.empty() || !postToFolder(folder_, name)) {
        log("notifications: could not post " + std::string(name));
    }
}

void SocketNotifications::observe(std::string_view name, std::function<void()> handler) {
    if (fd_ < 0 && !bindSocket()) {
        log("notifications: cannot observe " + std::string(name) + " (" + std::strerror(errno) + ")");
        return;
    }
    handlers_.emplace(std::string(name), std::move(handler));
}

bool SocketNotifications::bindSocket() {
    if (folder_.empty()) {
        errno = ENOENT;
        return false;
    }
    socketPath_ = folder_ + "/" + std::to_string(::getpid()) + ".sock";
    sockaddr_un address{};
    if (!socketAddress(socketPath_, address)) {
        errno = ENAMETOOLONG;
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    ::unlink(socketPath_.c_str()); // a leftover of an earlier process with this pid
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may overwrite errno, and observe puts the reason bind failed in its log line.
        int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    fd_ = fd;
    loop_.watchReadable(fd_, [this] { drain(); });
    return true;
}

void SocketNotifications::drain() {
    char buffer[maxName + 1];
    for (;;) {
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0) {
            return; // EAGAIN: nothing more queued
        }
        const std::string name(buffer, static_cast<std::size_t>(n));
        auto [first, last] = handlers_.equal_range(name);
        // Copied before the first call: a handler that observes the same name again inserts into
        // this range, and the new handler would otherwise run for the current datagram.
        std::vector<std::function<void()>> matching;
        for (auto it = first; it != last; ++it) {
            matching.push_back(it->second);
        }
        for (auto& handler : matching) {
            handler();
        }
    }
}

} // namespace owl
