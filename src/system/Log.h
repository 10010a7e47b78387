#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace owl {

// "2025-03-04T21:07:55.123Z": UTC, milliseconds, whatever the local time zone.
std::string logStamp(std::chrono::system_clock::time_point when);

// Appends stamped lines to one file. Each line opens, appends and closes the file, so the file may be
// removed at any moment; a missing file is created with the line, a missing folder loses the line.
// Lines from all writers of the process are serialised, so threads never mix their lines.
class LogFile {
public:
    LogFile(std::string path, bool mirrorToTerminal);

    // Writes one line; never fails towards the caller.
    void write(std::string_view message, std::chrono::system_clock::time_point when) const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool mirror_;
};

// Appends one line to the event log at Paths::log, mirrored to standard error when that is a terminal.
void log(std::string_view message);

// Also hands every later message to observer, after it is written (tests record lines this way).
// An empty function removes it. Not for use while other threads log.
void setLogObserver(std::function<void(std::string_view message)> observer);

} // namespace owl
