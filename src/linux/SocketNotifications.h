#pragma once

#include "platform/Notifications.h"

#include <map>
#include <string>

namespace owl {

class Loop;

// Posts name as one datagram to every observer socket in folder; stale sockets are removed.
// Answers false when the folder cannot be read.
bool postToFolder(const std::string& folder, std::string_view name);

// Notifications as named datagram sockets: each observing process binds "<pid>.sock" in a private
// folder of the user; a post sends the name to every socket there.
class SocketNotifications final : public Notifications {
public:
    SocketNotifications(Loop& loop, std::string folder);
    ~SocketNotifications() override;
    SocketNotifications(const SocketNotifications&) = delete;
    SocketNotifications& operator=(const SocketNotifications&) = delete;

    void post(std::string_view name) override;
    void observe(std::string_view name, std::function<void()> handler) override;

private:
    bool bindSocket();
    void drain();

    Loop& loop_;
    std::string folder_;
    std::string socketPath_;
    int fd_ = -1;
    std::multimap<std::string, std::function<void()>, std::less<>> handlers_;
};

} // namespace owl
