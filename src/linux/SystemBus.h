#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace owl {

// One message as the holder and the command need it: its kind, names, and a body of strings,
// descriptors and, in an array of structs, numbers.
struct BusMessage {
    std::uint8_t type = 0; // 1 call, 2 reply, 3 error, 4 signal
    std::uint32_t replyTo = 0;
    std::string sender, interface, member, errorName;
    std::vector<std::string> strings; // the body's s, o and g values, in order
    // The u values of a body that is one array of structs of strings and u (ListInhibitors' a(ssssuu)),
    // in order, beside their strings.
    std::vector<std::uint32_t> numbers;
    std::vector<int> fds; // descriptors that came with it, owned by the receiver
};

// A client of the D-Bus system bus with just enough of the wire protocol for the holder: method calls
// with string arguments, a descriptor in a reply, and signals. No library, so the process that waits all
// day maps next to nothing beyond the C library. Blocking calls are bounded by their timeout.
class SystemBus {
public:
    SystemBus() = default;
    ~SystemBus();
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;

    // The socket of the system bus: DBUS_SYSTEM_BUS_ADDRESS (only its unix:path= or unix:abstract=
    // entries, and never in a process with elevated rights) or the standard path. Abstract names start
    // with '@'.
    static std::string socketPath();

    // Connects, authenticates as this process's user with descriptor passing, and says hello. The reason
    // when it fails.
    std::optional<std::string> connect(const std::string& socket, std::chrono::milliseconds timeout);

    // Calls member with string arguments and waits for its answer; signals that arrive meanwhile are
    // kept for next(). An error answer, a time-out or a lost bus come back as type 3 with errorName and
    // the text in strings.
    BusMessage call(const std::string& destination, const std::string& path, const std::string& interface,
                    const std::string& member, const std::vector<std::string>& args,
                    std::chrono::milliseconds timeout);

    enum class Next { nothing, message, closed };
    // The next signal, waiting at most timeout; closed once the bus has gone.
    Next next(BusMessage& into, std::chrono::milliseconds timeout);

private:
    bool send(const std::string& bytes);
    // Reads what the socket has into the buffer, waiting until deadline; false when the bus is gone.
    bool fill(std::chrono::steady_clock::time_point deadline);
    // A whole message off the buffer, if one is there; sets broken_ on nonsense.
    std::optional<BusMessage> take();

    int fd_ = -1;
    bool broken_ = false;
    std::uint32_t serial_ = 0;
    std::string in_;
    std::deque<int> fdsIn_;
    std::deque<BusMessage> signals_;
};

} // namespace owl
