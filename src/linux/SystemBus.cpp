/*
 * Speaks the client side of the D-Bus wire protocol over a Unix stream socket. connect() must
 * succeed first: it authenticates, agrees on descriptor passing and sends Hello through call().
 * After that, fill() moves bytes and descriptors from the socket into in_ and fdsIn_, and take()
 * cuts whole messages off their front. call() and next() both loop over take() and fill(); call()
 * puts signals it meets into signals_, which next() empties before it looks at the socket. Nothing
 * clears broken_ once it is set.
 */
#include "linux/SystemBus.h"

#include "base/Environment.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace owl {

namespace {

using Clock = std::chrono::steady_clock;

// Far above anything logind or the bus daemon send the holder; more is a broken stream.
constexpr std::uint32_t largestMessage = 1 << 20;
constexpr int mostDescriptors = 16;

enum Field : std::uint8_t {
    path = 1,
    interfaceName = 2,
    memberName = 3,
    errorName = 4,
    replySerial = 5,
    destination = 6,
    senderName = 7,
    signature = 8,
    unixFds = 9,
};

// Marshals a little-endian message.
class Writer {
public:
    // Padding counts from the start of this buffer, so a part built in its own Writer is laid out
    // correctly only if it is later appended at a multiple of 8.
    void align(std::size_t to) {
        while (bytes.size() % to != 0) {
            bytes.push_back('\0');
        }
    }
    void byte(std::uint8_t value) { bytes.push_back(static_cast<char>(value)); }
    void u32(std::uint32_t value) {
        align(4);
        for (int i = 0; i < 4; ++i) {
            byte(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    void string(const std::string& value) {
        u32(static_cast<std::uint32_t>(value.size()));
        bytes += value;
        byte(0);
    }
    void signatureText(const std::string& value) {
        byte(static_cast<std::uint8_t>(value.size()));
        bytes += value;
        byte(0);
    }
    // One header field: a struct aligned to 8, holding the code, the value's type as a signature,
    // then the value. A 'g' value has a one-byte length, the others a four-byte one that u32()
    // aligns.
    void field(std::uint8_t code, char type, const std::string& value) {
        align(8);
        byte(code);
        signatureText(std::string(1, type));
        if (type == 'g') {
            signatureText(value);
        } else {
            string(value);
        }
    }
    std::string bytes;
};

// Reads a message of either byte order, refusing anything that runs past its end.
class Reader {
public:
    Reader(std::string_view data, bool little) : data_(data), little_(little) {}
    bool align(std::size_t to) {
        while (at_ % to != 0) {
            if (at_ >= data_.size()) {
                return false;
            }
            ++at_;
        }
        return true;
    }
    std::optional<std::uint8_t> byte() {
        if (at_ >= data_.size()) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(data_[at_++]);
    }
    std::optional<std::uint32_t> u32() {
        if (!align(4) || data_.size() - at_ < 4) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto b = static_cast<std::uint8_t>(data_[at_ + static_cast<std::size_t>(i)]);
            value |= static_cast<std::uint32_t>(b) << (8 * (little_ ? i : 3 - i));
        }
        at_ += 4;
        return value;
    }
    // size leaves out the closing NUL that must follow, so "abc" is passed as 3 and moves at_ by
    // 4. A missing NUL refuses the text.
    std::optional<std::string> text(std::size_t size) {
        if (data_.size() - at_ < size + 1 || data_[at_ + size] != '\0') {
            return std::nullopt;
        }
        std::string value(data_.substr(at_, size));
        at_ += size + 1;
        return value;
    }
    std::optional<std::string> string() {
        const auto size = u32();
        return size ? text(*size) : std::nullopt;
    }
    std::optional<std::string> signatureText() {
        const auto size = byte();
        return size ? text(*size) : std::nullopt;
    }
    // One basic value of type; strings are kept, descriptors give their index, others are skipped.
    bool value(char type, BusMessage& message, std::vector<std::uint32_t>* fdIndexes) {
        switch (type) {
        case 's':
        case 'o':
        case 'g': {
            auto s = type == 'g' ? signatureText() : string();
            if (!s) {
                return false;
            }
            message.strings.push_back(std::move(*s));
            return true;
        }
        case 'h': {
            auto index = u32();
            if (index && fdIndexes != nullptr) {
                fdIndexes->push_back(*index);
            }
            return index.has_value();
        }
        case 'u':
        case 'i':
        case 'b':
            return u32().has_value();
        case 'y':
            return byte().has_value();
        default:
            return false;
        }
    }
    // An array of structs whose members are strings and u values only (members, as "ssssuu").
    bool structArray(const std::string& members, BusMessage& message) {
        const auto length = u32();
        if (!length || !align(8) || data_.size() - at_ < *length) {
            return false;
        }
        // The length counts from the first struct, after the padding to 8, so end is fixed only
        // once align(8) has passed.
        const std::size_t end = at_ + *length;
        while (at_ < end) {
            if (!align(8)) {
                return false;
            }
            for (char member : members) {
                if (member == 'u') {
                    const auto number = u32();
                    if (!number) {
                        return false;
                    }
                    message.numbers.push_back(*number);
                } else if (!value(member, message, nullptr)) {
                    return false;
                }
            }
        }
        return at_ == end;
    }
    std::size_t at() const { return at_; }
    void skipTo(std::size_t offset) { at_ = offset; }

private:
    std::string_view data_;
    // Must stay at or below data_.size(), or the subtractions in u32(), text() and structArray()
    // would wrap around to huge sizes.
    std::size_t at_ = 0;
    bool little_;
};

// Two lowercase digits for each byte: the user id "1000" becomes "31303030".
std::string hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Gives local failures the shape of a bus error reply, type 3, so callers of call() have one case
// to check.
BusMessage failed(std::string name, std::string text) {
    BusMessage message;
    message.type = 3;
    message.errorName = std::move(name);
    message.strings.push_back(std::move(text));
    return message;
}

// A passed deadline gives 0, since poll() would take a negative timeout as waiting for ever.
int remaining(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

} // namespace

// Closes whatever was not handed out: the socket, descriptors not yet matched to a message, and
// those in signals nobody fetched. Messages already returned belong to their receiver.
SystemBus::~SystemBus() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    for (int fd : fdsIn_) {
        ::close(fd);
    }
    for (BusMessage& message : signals_) {
        for (int fd : message.fds) {
            ::close(fd);
        }
    }
}

std::string SystemBus::socketPath() {
    // Like the bus libraries: a process that gained rights ignores what its caller's environment says.
    const char* address = ::secure_getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (address != nullptr && !elevatedBy(processEnv)) {
        // Entries are separated by ';' and their key=value pairs by ','. The first path or
        // abstract pair wins: "tcp:host=a;unix:path=/run/bus" gives "/run/bus". If no entry has
        // one, the standard path below is used.
        std::string_view rest = address;
        while (!rest.empty()) {
            const auto end = rest.find(';');
            std::string_view entry = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            if (!entry.starts_with("unix:")) {
                continue;
            }
            entry.remove_prefix(5);
            while (!entry.empty()) {
                const auto comma = entry.find(',');
                const std::string_view pair = entry.substr(0, comma);
                entry.remove_prefix(comma == std::string_view::npos ? entry.size() : comma + 1);
                if (pair.starts_with("path=")) {
                    return std::string(pair.substr(5));
                }
                if (pair.starts_with("abstract=")) {
                    return std::string("@").append(pair.substr(9));
                }
            }
        }
    }
    return "/run/dbus/system_bus_socket";
}

std::optional<std::string> SystemBus::connect(const std::string& socket, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket.empty() || socket.size() >= sizeof address.sun_path) {
        return "no usable system bus address (" + socket + ")";
    }
    std::memcpy(address.sun_path, socket.data(), socket.size());
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket.size());
    // An abstract name starts with a NUL in place of '@' and ends where the length says, so no
    // closing NUL is counted: "@bus" adds 4 bytes. A file path counts its closing NUL: "/bus" adds
    // 5.
    if (socket.front() == '@') {
        address.sun_path[0] = '\0';
    } else {
        length += 1;
    }
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        return "cannot reach the system bus at " + socket + ": " + std::strerror(errno);
    }
    // The handshake, one line each way; the replies are short, so byte by byte is no cost.
    auto line = [&]() -> std::optional<std::string> {
        std::string text;
        while (text.size() < 512) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, remaining(deadline)) <= 0) {
                return std::nullopt;
            }
            char c = 0;
            // Reading single bytes also leaves whatever follows the line in the socket, for
            // fill().
            const ssize_t n = ::read(fd_, &c, 1);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return std::nullopt;
            }
            text += c;
            if (text.ends_with("\r\n")) {
                return text.substr(0, text.size() - 2);
            }
        }
        return std::nullopt;
    };
    const std::string uid = std::to_string(::geteuid());
    // The protocol wants a NUL byte before the first command; EXTERNAL then names the user, whom
    // the bus checks against the socket's credentials.
    if (!send(std::string(1, '\0') + "AUTH EXTERNAL " + hex(uid) + "\r\n")) {
        return "the system bus closed the connection";
    }
    const auto ok = line();
    if (!ok || !ok->starts_with("OK ")) {
        return "the system bus did not accept this user" + (ok ? " (" + *ok + ")" : std::string());
    }
    if (!send("NEGOTIATE_UNIX_FD\r\n")) {
        return "the system bus closed the connection";
    }
    const auto agreed = line();
    if (!agreed || *agreed != "AGREE_UNIX_FD") {
        return "the system bus does not pass descriptors";
    }
    if (!send("BEGIN\r\n")) {
        return "the system bus closed the connection";
    }
    // The bus expects Hello as the first message, before any other call. It gets what is left of
    // the timeout, so the handshake and Hello share one deadline.
    const BusMessage hello =
        call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", {},
             std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    if (hello.type != 2) {
        return "the system bus did not answer: " + hello.errorName;
    }
    return std::nullopt;
}

// The socket may accept only part of the bytes, so the loop goes on from sent. MSG_NOSIGNAL turns
// a closed peer into an error instead of a SIGPIPE, which by default ends the process.
bool SystemBus::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            broken_ = true;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool SystemBus::fill(Clock::time_point deadline) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, remaining(deadline));
    // A time-out or an interruption counts as success with nothing read; the callers look at the
    // clock themselves.
    if (ready <= 0) {
        return ready == 0 || errno == EINTR;
    }
    char buffer[4096];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * mostDescriptors)];
    iovec io{buffer, sizeof buffer};
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    // MSG_CMSG_CLOEXEC keeps received descriptors from leaking into programs started later;
    // MSG_DONTWAIT keeps a false wake-up of poll() from blocking past the deadline.
    const ssize_t n = ::recvmsg(fd_, &header, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return true;
    }
    // Queued in arrival order, because take() assigns descriptors to messages by count alone.
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                fdsIn_.push_back(fd);
            }
        }
    }
    if (n <= 0) {
        broken_ = true;
        return false;
    }
    in_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::optional<BusMessage> SystemBus::take() {
    // 16 bytes is the fixed part of the header, with byte order, type, flags, version, body size,
    // serial and the size of the fields. With them present, the three u32() reads below cannot
    // come back empty.
    if (in_.size() < 16) {
        return std::nullopt;
    }
    const char order = in_[0];
    if ((order != 'l' && order != 'B') || in_[3] != 1) {
        broken_ = true;
        return std::nullopt;
    }
    Reader fixed(std::string_view(in_).substr(0, 16), order == 'l');
    fixed.skipTo(4);
    const std::uint32_t bodySize = *fixed.u32();
    fixed.u32();
    const std::uint32_t fieldsSize = *fixed.u32();
    // Limiting both sizes before they are added bounds how much in_ gathers while waiting for one
    // message.
    if (bodySize > largestMessage || fieldsSize > largestMessage) {
        broken_ = true;
        return std::nullopt;
    }
    // The fields are padded to a multiple of 8 before the body: with fieldsSize 61 they end at 77
    // and the body starts at 80.
    const std::size_t bodyAt = (16 + static_cast<std::size_t>(fieldsSize) + 7) / 8 * 8;
    const std::size_t total = bodyAt + bodySize;
    // Nothing has been removed yet, so the next try starts again from the header once fill() has
    // added more.
    if (in_.size() < total) {
        return std::nullopt;
    }
    const std::string bytes = in_.substr(0, total);
    in_.erase(0, total);

    BusMessage message;
    message.type = static_cast<std::uint8_t>(bytes[1]);
    Reader reader(bytes, order == 'l');
    reader.skipTo(16);
    std::string bodySignature;
    std::uint32_t fdCount = 0;
    bool sound = true;
    // fieldsSize leaves out the padding before the body, so the loop ends there instead of reading
    // padding as a field.
    while (sound && reader.at() < 16 + fieldsSize) {
        sound = reader.align(8);
        const auto code = sound ? reader.byte() : std::nullopt;
        const auto type = code ? reader.signatureText() : std::nullopt;
        if (!type || type->size() != 1) {
            sound = false;
            break;
        }
        BusMessage value;
        std::optional<std::uint32_t> number;
        // value() reads a u but drops the number, and replySerial and unixFds need it.
        if ((*type)[0] == 'u') {
            number = reader.u32();
            sound = number.has_value();
        } else {
            sound = reader.value((*type)[0], value, nullptr);
        }
        const std::string text = value.strings.empty() ? std::string() : value.strings.front();
        switch (*code) {
        case interfaceName:
            message.interface = text;
            break;
        case memberName:
            message.member = text;
            break;
        case errorName:
            message.errorName = text;
            break;
        case replySerial:
            message.replyTo = number.value_or(0);
            break;
        case senderName:
            message.sender = text;
            break;
        case signature:
            bodySignature = text;
            break;
        case unixFds:
            fdCount = number.value_or(0);
            break;
        default:
            break;
        }
    }
    // A complete message that claims more descriptors than have arrived cannot be matched with its
    // own, and the count would be off for later ones too.
    if (!sound || fdCount > fdsIn_.size()) {
        broken_ = true;
        return std::nullopt;
    }
    for (std::uint32_t i = 0; i < fdCount; ++i) {
        message.fds.push_back(fdsIn_.front());
        fdsIn_.pop_front();
    }
    reader.skipTo(bodyAt);
    std::vector<std::uint32_t> indexes;
    // Accepts one array of one struct made of s and u alone. For "a(ssssuu)" the first other
    // character from position 2 is the ')' at 8, the last position, and substr(2, 6) leaves
    // "ssssuu".
    if (bodySignature.size() > 3 && bodySignature.starts_with("a(") && bodySignature.ends_with(")") &&
        bodySignature.find_first_not_of("su", 2) == bodySignature.size() - 1) {
        if (!reader.structArray(bodySignature.substr(2, bodySignature.size() - 3), message)) {
            // Strings and numbers are paired by position, so a half-read array is dropped whole.
            message.strings.clear();
            message.numbers.clear();
        }
        bodySignature.clear();
    }
    for (char type : bodySignature) {
        if (!reader.value(type, message, &indexes)) {
            break; // a body of other types: its names are all the holder looks at
        }
    }
    // Only the descriptors the body names stay open, in its order.
    std::vector<int> named;
    // The body's h values are indexes into the descriptors that came along. With three of them and
    // a body naming index 1, the second moves to named and its slot becomes -1; the loop after
    // this closes the other two.
    for (std::uint32_t index : indexes) {
        if (index < message.fds.size()) {
            named.push_back(message.fds[index]);
            message.fds[index] = -1;
        }
    }
    for (int fd : message.fds) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    message.fds = named;
    return message;
}

// Sends one method call and reads until the reply with its serial arrives. A late answer to an
// earlier call that timed out has another serial, so it is dropped here and its descriptors
// closed.
BusMessage SystemBus::call(const std::string& destinationName, const std::string& objectPath,
                           const std::string& interface, const std::string& member,
                           const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
    if (fd_ < 0 || broken_) {
        return failed("org.freedesktop.DBus.Error.Disconnected", "not connected to the system bus");
    }
    // The first serial is 1, so a reply without a reply serial, read as 0, does not match it.
    const std::uint32_t serial = ++serial_;
    // Fields and body are built apart because their sizes stand in the header before them. The
    // fixed part is 16 bytes and the body follows align(8), so padding counted from their own
    // starts stays right.
    Writer fields;
    fields.field(path, 'o', objectPath);
    fields.field(interfaceName, 's', interface);
    fields.field(memberName, 's', member);
    fields.field(destination, 's', destinationName);
    if (!args.empty()) {
        fields.field(signature, 'g', std::string(args.size(), 's'));
    }
    Writer body;
    for (const std::string& arg : args) {
        body.string(arg);
    }
    Writer message;
    message.bytes = "l";
    message.byte(1); // method call
    message.byte(0);
    message.byte(1);
    message.u32(static_cast<std::uint32_t>(body.bytes.size()));
    message.u32(serial);
    message.u32(static_cast<std::uint32_t>(fields.bytes.size()));
    message.bytes += fields.bytes;
    message.align(8);
    message.bytes += body.bytes;
    if (!send(message.bytes)) {
        return failed("org.freedesktop.DBus.Error.Disconnected", "the system bus went away");
    }
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        while (auto received = take()) {
            if (received->type == 4) {
                signals_.push_back(std::move(*received));
            } else if ((received->type == 2 || received->type == 3) && received->replyTo == serial) {
                return std::move(*received);
            } else {
                for (int fd : received->fds) {
                    ::close(fd);
                }
            }
        }
        if (broken_ || !fill(deadline)) {
            return failed("org.freedesktop.DBus.Error.Disconnected", "the system bus went away");
        }
        if (Clock::now() >= deadline) {
            return failed("org.freedesktop.DBus.Error.Timeout", "no answer from " + destinationName +
                                                                    " within " +
                                                                    std::to_string(timeout.count()) + " ms");
        }
    }
}

// Queued signals come first, which keeps the order of arrival. Replies found here have no call
// waiting for them and are dropped with their descriptors.
SystemBus::Next SystemBus::next(BusMessage& into, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (!signals_.empty()) {
            into = std::move(signals_.front());
            signals_.pop_front();
            return Next::message;
        }
        while (auto received = take()) {
            if (received->type == 4) {
                into = std::move(*received);
                return Next::message;
            }
            for (int fd : received->fds) {
                ::close(fd);
            }
        }
        if (broken_ || fd_ < 0 || !fill(deadline)) {
            return Next::closed;
        }
        if (Clock::now() >= deadline) {
            return Next::nothing;
        }
    }
}

} // namespace owl
