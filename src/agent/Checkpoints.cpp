/*
 * Keeps track of processes that others must wait for, one file each. add and remove serve the
 * job's side, while waitFor polls live until nothing is left or time is up. live reads and parses
 * each file, then asks running, which compares the stored start time with the one startTimeOf
 * takes from /proc. Looking also cleans up: live deletes the files of ended processes. No state is
 * held in memory between calls, so the folder is the only record.
 */
#include "agent/Checkpoints.h"

#include "agent/AtomicWrite.h"
#include "agent/HoldsStore.h"
#include "base/Descriptor.h"
#include "logic/HoldJson.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace owl::Checkpoints {

namespace {

// A registration is a line or two; a file far larger, or anything but a regular file, is none.
std::optional<std::string> readSmall(int folder, const char* name) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the type is checked
    // only afterwards.
    const Descriptor file(::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 4096) {
        return std::nullopt;
    }
    // One byte more than the limit, so a file that grew after fstat shows up as 4097 bytes and is
    // refused.
    char buffer[4097];
    const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
    if (got < 0 || got > 4096) {
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(got));
}

// Only an integer pid is required. Parsing without exceptions turns broken text into a value that
// is no object, so it ends up absent too.
std::optional<Checkpoint> parse(const std::string& text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("pid") || !json["pid"].is_number_integer()) {
        return std::nullopt;
    }
    Checkpoint c;
    c.pid = json["pid"].get<std::int64_t>();
    // A missing or negative start leaves 0, which running takes as unknown.
    if (json.contains("start") && json["start"].is_number_unsigned()) {
        c.start = json["start"].get<std::uint64_t>();
    }
    if (json.contains("name") && json["name"].is_string()) {
        c.name = boundedName(json["name"].get<std::string>());
    }
    return c;
}

bool running(const Checkpoint& c) {
    // Where there is a /proc, a process that has ended (also one nobody has reaped yet) has no start.
    static const bool proc = ::access("/proc/self/stat", R_OK) == 0;
    if (!proc) {
        return Holds::isAlive(c.pid);
    }
    const auto start = startTimeOf(c.pid);
    // With a start of 0 any running process with this pid matches; otherwise a reused pid is told
    // apart by its different start time.
    return start && (c.start == 0 || *start == c.start);
}

} // namespace

std::string folderOf(const std::string& support) {
    return support + "/checkpoints";
}

std::optional<std::uint64_t> startTimeOf(std::int64_t pid) {
    // The upper bound is the largest signed 32-bit number.
    if (pid < 1 || pid > 2147483647) {
        return std::nullopt;
    }
    const Descriptor fd(::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
    char buffer[1024];
    const ssize_t got = fd.fd < 0 ? -1 : ::read(fd.fd, buffer, sizeof buffer - 1);
    if (got <= 0) {
        return std::nullopt;
    }
    const std::string stat(buffer, static_cast<std::size_t>(got));
    // The command name may itself hold spaces and parentheses, so only the last one ends it: after
    // "42 (a) b) S 1" the fields begin at "S".
    const auto close = stat.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    // Field 22 is the 20th after the command name; the first is the state.
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 0; i < 20 && fields >> field; ++i) {
        if (i == 0 && (field == "Z" || field == "X")) {
            return std::nullopt; // ended, not yet reaped
        }
    }
    std::uint64_t start = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), start);
    // The whole field must be a number; trailing characters make the start time absent.
    if (error != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return start;
}

std::optional<std::string> add(const std::string& support, const Checkpoint& checkpoint) {
    const std::string folder = folderOf(support);
    if (auto error = makeFolders(folder, privateFolderMode)) {
        return error;
    }
    const nlohmann::json json{
        {"name", checkpoint.name}, {"pid", checkpoint.pid}, {"start", checkpoint.start}};
    // The pid alone names the file, so registering the same pid again replaces its earlier entry.
    return writeAtomically(folder + "/" + std::to_string(checkpoint.pid) + ".json", compactJson(json),
                           privateFileMode);
}

void remove(const std::string& support, std::int64_t pid) {
    ::unlink((folderOf(support) + "/" + std::to_string(pid) + ".json").c_str());
}

std::vector<Checkpoint> live(const std::string& support) {
    std::vector<Checkpoint> found;
    const int fd = ::open(folderOf(support).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // After fdopendir succeeds the stream owns fd and closedir closes it; if it fails, fd must be
    // closed here.
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!name.ends_with(".json")) {
            continue;
        }
        const auto text = readSmall(::dirfd(dir), entry->d_name);
        const auto checkpoint = text ? parse(*text) : std::nullopt;
        // Named after its own pid, so one job cannot speak for another.
        if (!checkpoint || name != std::to_string(checkpoint->pid) + ".json") {
            continue;
        }
        if (running(*checkpoint)) {
            found.push_back(*checkpoint);
        } else {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
    // readdir promises no order. Comparing numbers puts pid 9 before 10, which file names would
    // not.
    std::sort(found.begin(), found.end(),
              [](const Checkpoint& a, const Checkpoint& b) { return a.pid < b.pid; });
    return found;
}

std::vector<Checkpoint> waitFor(const std::string& support, double limit, const std::function<double()>& now,
                                const std::function<void(double)>& sleep) {
    // The folder is looked at before the time is, so even a limit of 0 gives one full look.
    const double end = now() + limit;
    for (;;) {
        auto waiting = live(support);
        if (waiting.empty() || now() >= end) {
            return waiting;
        }
        // The last sleep is cut to the time left: ignoring the time spent looking, a limit of 0.25
        // sleeps 0.1, 0.1 and 0.05.
        sleep(std::min(0.1, end - now()));
    }
}

} // namespace owl::Checkpoints
