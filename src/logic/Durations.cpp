#include "logic/Durations.h"

#include "base/Translation.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace owl {

namespace {

// The whole number that starts text, taken off it; none without a digit or past 18 digits.
std::optional<std::int64_t> takeWhole(std::string_view& text) {
    std::size_t n = 0;
    std::int64_t value = 0;
    while (n < text.size() && n < 18 && text[n] >= '0' && text[n] <= '9') {
        value = value * 10 + (text[n] - '0');
        ++n;
    }
    if (n == 0 || (n < text.size() && text[n] >= '0' && text[n] <= '9')) {
        return std::nullopt;
    }
    text.remove_prefix(n);
    return value;
}

} // namespace

std::string shortDuration(double seconds) {
    constexpr double twoToThe63 = 9223372036854775808.0;
    std::int64_t minutes = 1;
    const double whole = std::trunc(seconds);
    if (whole >= 120.0) {
        // Converting a double of 2^63 or more to int64 is undefined, so larger values are divided
        // first.
        if (whole < twoToThe63)
            minutes = static_cast<std::int64_t>(whole) / 60;
        else if (const double wholeMinutes = std::trunc(whole / 60.0); wholeMinutes < twoToThe63)
            minutes = static_cast<std::int64_t>(wholeMinutes);
        else
            minutes = std::numeric_limits<std::int64_t>::max();
    }
    if (minutes < 60)
        return std::to_string(minutes) + "m";
    const auto hours = minutes / 60;
    const auto rest = minutes % 60;
    return rest == 0 ? std::to_string(hours) + "h"
                     : std::to_string(hours) + "h " + std::to_string(rest) + "m";
}

std::string shownDuration(double seconds) {
    return shownDuration(shortDuration(seconds));
}

std::string shownDuration(std::string_view compact) {
    std::string_view rest = compact;
    const auto first = takeWhole(rest);
    if (!first || rest.empty()) {
        return std::string(compact);
    }
    const std::string number = std::to_string(*first);
    if (rest == "m") {
        // TRANSLATORS: a duration in minutes, abbreviated as in "45m".
        return fill(trn("%dm", "%dm", static_cast<unsigned long>(*first)), {number});
    }
    if (rest == "h") {
        // TRANSLATORS: a duration in whole hours, abbreviated as in "2h".
        return fill(trn("%dh", "%dh", static_cast<unsigned long>(*first)), {number});
    }
    if (rest.starts_with("h ")) {
        rest.remove_prefix(2);
        if (const auto minutes = takeWhole(rest); minutes && rest == "m") {
            // TRANSLATORS: a duration in hours and minutes, abbreviated as in "2h 15m".
            return fill(tr("%dh %dm"), {number, std::to_string(*minutes)});
        }
    }
    return std::string(compact);
}

} // namespace owl
