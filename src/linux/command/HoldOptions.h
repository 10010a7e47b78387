#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace owl::command {

// Durations are capped so a typo cannot hold the machine awake for years.
inline constexpr std::int64_t longestHold = 365 * 86400;
// Hold files stay small: the app reads at most 16 KiB of one.
inline constexpr std::size_t longestName = 1000;
inline constexpr std::size_t longestId = 128;

enum class DurationError { malformed, tooLong, underASecond };

// Plain seconds (3600), or numbers with units d, h, m, s, each with an optional fraction (90s,
// 1.5h, 1h30m); spaces are ignored. Whole seconds, at most longestHold.
struct DurationParse {
    std::int64_t seconds = 0;
    std::optional<DurationError> error;
};
DurationParse parseDuration(std::string_view text);

// "HH:MM" of a 24-hour clock as seconds since midnight.
std::optional<std::int64_t> parseTimeOfDay(std::string_view text);

enum class Binding { session, pid, none };

// What on and run were asked for.
struct HoldOptions {
    std::optional<std::int64_t> duration; // seconds
    std::optional<std::int64_t> untilAt;  // seconds since local midnight
    std::string name;
    std::string why;
    std::string id;
    Binding binding = Binding::session;
    std::optional<std::int64_t> pid;
    bool display = false;
    std::vector<std::string> command; // run's command and its arguments
};

// Parses the options of on (isRun false) or run; alive tells whether a process exists. Ends with
// failUsage on anything wrong.
HoldOptions parseHoldOptions(const std::vector<std::string>& arguments, bool isRun,
                             const std::function<bool(std::int64_t)>& alive);

// A process id as typed: digits only, 1 to 2^31 - 1.
std::optional<std::int64_t> parsePid(std::string_view text);

// Why an id cannot name a hold: its file would be hidden from listings (a leading dot, also "." and
// "..") or it is empty; absent when it can.
std::optional<std::string> idProblem(std::string_view id);

} // namespace owl::command
