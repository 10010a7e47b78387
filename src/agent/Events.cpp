/*
 * Turns an ending into one line of compact JSON and adds it to a size-limited file. A line from
 * endingLine can pass through withWait, which parses it again to add a member, before append
 * writes it with the line end. The three share no state.
 */
#include "agent/Events.h"

#include "agent/AtomicWrite.h"
#include "base/Text.h"
#include "logic/HoldJson.h"
#include "logic/Numbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace owl::Events {

std::string endingLine(double now, std::string_view reason, const std::vector<Hold>& holds) {
    nlohmann::json ended = nlohmann::json::array();
    for (const Hold& hold : holds) {
        nlohmann::json one = {{"id", hold.id}, {"name", hold.name}};
        if (hold.rule) {
            one["rule"] = *hold.rule; // a rule's hold: which rule held
        }
        ended.push_back(std::move(one));
    }
    return compactJson({{"at", truncatedInt64(now).value_or(0)},
                        {"kind", "ending"},
                        {"reason", std::string(reason)},
                        {"holds", std::move(ended)}});
}

std::string withWait(const std::string& line, double seconds) {
    // With exceptions off, text that fails to parse gives a discarded value, which is no object
    // either.
    auto json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_object()) {
        return line;
    }
    json["wait"] = truncatedInt64(seconds).value_or(0);
    return compactJson(json);
}

std::optional<std::string> append(const std::string& path, const std::string& line) {
    struct stat st {};
    // Exactly 65536 bytes still takes another line; 65537 rotates. A failed rename is ignored, so
    // the line then joins the old file.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > rotateAt) {
        ::rename(path.c_str(), (path + ".1").c_str());
    }
    // O_NONBLOCK makes a FIFO without a reader fail at once instead of hanging.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errorText(errno);
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return "not a regular file";
    }
    const std::string whole = line + "\n";
    // One write of a short line with O_APPEND: readers see whole lines only.
    const ssize_t written = ::write(fd, whole.data(), whole.size());
    // Kept before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (written != static_cast<ssize_t>(whole.size())) {
        return written < 0 ? errorText(err) : "short write";
    }
    return std::nullopt;
}

} // namespace owl::Events
