/*
 * Installs itself as the log observer on construction and collects messages in order until
 * destroyed.
 */
#pragma once

#include "system/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace owl::test {

// Records every message logged while it lives.
class LogRecorder {
public:
    LogRecorder() {
        setLogObserver([this](std::string_view message) { lines_.emplace_back(message); });
    }
    // Clears the observer, which captured this, so no later message reaches a dead object; an
    // observer set earlier is not restored.
    ~LogRecorder() { setLogObserver({}); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    // Matches a whole message exactly, not a part of one.
    bool contains(const std::string& line) const {
        for (const auto& l : lines_) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

} // namespace owl::test
