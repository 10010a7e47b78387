/*
 * Answers whether a usable default route exists by dumping the kernel's routing tables, and
 * watches for changes to that answer. start() opens a subscribed netlink socket and an eventfd,
 * then runs watch() on its own thread. There, messages on the subscribed socket serve only as a
 * wake-up: their content is discarded and hasDefaultRoute() asks again over a fresh socket.
 * cancel() wakes the thread through the eventfd, joins it and only then closes both descriptors.
 */
#include "linux/RtnetlinkRouteWatch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace owl {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Judges one RTM_NEWROUTE message. A destination prefix length of 0 marks a default route; dead or
// link-down next hops and non-unicast types such as unreachable do not count.
bool usableDefault(const nlmsghdr* header) {
    const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) {
        return false;
    }
    if (route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST ||
        (route->rtm_flags & (RTNH_F_DEAD | RTNH_F_LINKDOWN)) != 0) {
        return false;
    }
    // The header's table field is only one byte, so a table number such as 1000 arrives in the
    // RTA_TABLE attribute, which overrides the header when present.
    std::uint32_t table = route->rtm_table;
    int length = static_cast<int>(RTM_PAYLOAD(header));
    for (const rtattr* attr = RTM_RTA(route); RTA_OK(attr, length); attr = RTA_NEXT(attr, length)) {
        if (attr->rta_type == RTA_TABLE && RTA_PAYLOAD(attr) >= sizeof(std::uint32_t)) {
            std::memcpy(&table, RTA_DATA(attr), sizeof table);
        }
    }
    return table != RT_TABLE_LOCAL;
}

} // namespace

std::optional<bool> hasDefaultRoute() {
    Fd socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (socket.get() < 0) {
        return std::nullopt;
    }
    struct {
        nlmsghdr header;
        rtmsg route;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    // NLM_F_DUMP asks for the whole table, and AF_UNSPEC below leaves the address family open; the
    // reply may span several messages and several reads.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.route.rtm_family = AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.get(), &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) < 0) {
        return std::nullopt;
    }
    std::vector<char> buffer(32768);
    bool found = false;
    for (;;) {
        const ssize_t got = ::recv(socket.get(), buffer.data(), buffer.size(), 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        int length = static_cast<int>(got);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_type == NLMSG_DONE) {
                // The answer is given only at the end of the dump, so an error after a match still
                // yields absent rather than true.
                return found;
            }
            if (header->nlmsg_type == NLMSG_ERROR) {
                return std::nullopt;
            }
            if (header->nlmsg_type == RTM_NEWROUTE && usableDefault(header)) {
                found = true;
            }
        }
        if (got == 0) {
            return std::nullopt;
        }
    }
}

RtnetlinkRouteWatch::~RtnetlinkRouteWatch() {
    cancel();
}

// Returns false when already running or when setup fails; a failed start leaves both descriptors
// closed, so it can be tried again. The handler runs on the watch thread and must not call
// cancel(), which joins that thread.
bool RtnetlinkRouteWatch::start(Handler handler) {
    if (thread_.joinable()) {
        return false;
    }
    // Non-blocking, because watch() drains the socket until recv has nothing left; a blocking read
    // there would hang and miss the stop signal.
    events_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (events_ < 0) {
        return false;
    }
    sockaddr_nl groups{};
    groups.nl_family = AF_NETLINK;
    groups.nl_groups =
        RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    // Only an absent answer fails the start. A known false passes and becomes the first value
    // reported.
    if (stop_ < 0 || ::bind(events_, reinterpret_cast<sockaddr*>(&groups), sizeof groups) < 0 ||
        !hasDefaultRoute()) {
        cancel();
        return false;
    }
    thread_ = std::thread([this, handler = std::move(handler)] { watch(handler); });
    return true;
}

void RtnetlinkRouteWatch::watch(Handler handler) {
    std::optional<bool> reported;
    std::vector<char> buffer(16384);
    for (;;) {
        // Subscribed before asking, so no change between the two is missed.
        const auto now = hasDefaultRoute();
        // An empty reported differs from both true and false, so the first known answer is always
        // delivered. When the kernel cannot be asked, the last reported value stands.
        if (now && now != reported) {
            reported = now;
            handler(*now);
        }
        pollfd fds[2] = {{events_, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Stop is checked before the drain, so pending route messages do not delay the exit.
        if (fds[1].revents != 0) {
            return;
        }
        // Drain the burst; an overrun (ENOBUFS) only means the tables must be asked again, as below.
        for (;;) {
            const ssize_t got = ::recv(events_, buffer.data(), buffer.size(), 0);
            if (got == 0 || (got < 0 && errno != EINTR && errno != ENOBUFS)) {
                break;
            }
        }
    }
}

void RtnetlinkRouteWatch::cancel() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        // The eventfd's count stays above zero because watch() never reads it, so the signal holds
        // even if the thread is busy and polls later.
        [[maybe_unused]] const auto written = ::write(stop_, &one, sizeof one);
        thread_.join();
    }
    // Closed after the join, since the thread polls both descriptors until it ends. Resetting them
    // to -1 makes a repeated cancel() harmless.
    for (int* fd : {&events_, &stop_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

} // namespace owl
