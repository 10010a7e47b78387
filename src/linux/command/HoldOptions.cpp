#include "linux/command/HoldOptions.h"

#include "base/Translation.h"
#include "linux/command/Outcome.h"
#include "logic/HoldFileName.h"

#include <algorithm>

namespace owl::command {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Cuts the leading digits off the caller's view, so the next look at rest starts at the dot or
// unit. The result is empty when no digit comes first.
std::string_view takeDigits(std::string_view& rest) {
    std::size_t n = 0;
    while (n < rest.size() && isDigit(rest[n])) {
        ++n;
    }
    const std::string_view digits = rest.substr(0, n);
    rest.remove_prefix(n);
    return digits;
}

// Keeps the last digit, so "000" becomes "0" and not an empty text.
std::string_view withoutLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    return digits;
}

// Expects digits only, few enough to fit 64 bits. An empty text gives 0.
std::int64_t valueOf(std::string_view digits) {
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// TRANSLATORS: %1$s is an option (--id, --name, --why), %2$d the most characters it takes.
std::string tooLong(const char* option, std::size_t most) {
    return fill(
        trn("%1$s is too long (at most %2$d character)", "%1$s is too long (at most %2$d characters)", most),
        {option, std::to_string(most)});
}

} // namespace

DurationParse parseDuration(std::string_view text) {
    std::string rest;
    // Spaces go before anything is parsed, so "1h 30m" reads as "1h30m".
    std::copy_if(text.begin(), text.end(), std::back_inserter(rest), [](char c) { return c != ' '; });
    DurationParse result;
    if (rest.empty()) {
        result.error = DurationError::malformed;
        return result;
    }
    // A bare number gets the unit s, so "3600" goes through the same loop as "3600s". "1h30" holds
    // a letter and gets none, and so ends as malformed below.
    if (std::all_of(rest.begin(), rest.end(), [](char c) { return isDigit(c) || c == '.'; })) {
        rest += 's';
    }
    std::string_view left = rest;
    while (!left.empty()) {
        const std::string_view number = takeDigits(left);
        std::string_view fraction;
        if (!left.empty() && left.front() == '.') {
            left.remove_prefix(1);
            fraction = takeDigits(left);
            // A dot needs digits after it: "1.h" is refused, while ".5h" passes with a whole part
            // of 0.
            if (fraction.empty()) {
                result.error = DurationError::malformed;
                return result;
            }
        }
        if ((number.empty() && fraction.empty()) || left.empty()) {
            result.error = DurationError::malformed;
            return result;
        }
        std::int64_t factor = 0;
        switch (left.front()) {
        case 'd':
            factor = 86400;
            break;
        case 'h':
            factor = 3600;
            break;
        case 'm':
            factor = 60;
            break;
        case 's':
            factor = 1;
            break;
        default:
            result.error = DurationError::malformed;
            return result;
        }
        left.remove_prefix(1);
        const std::string_view whole = withoutLeadingZeros(number.empty() ? "0" : number);
        // Zeros in front don't count towards the length. Eight digits of days are at most 99999999
        // * 86400, about 8.6e12, so the product fits easily in 64 bits.
        if (whole.size() > 8) {
            result.error = DurationError::tooLong;
            return result;
        }
        result.seconds += valueOf(whole) * factor;
        if (!fraction.empty()) {
            // Millionths are plenty; the rest of a long fraction cannot add a whole second.
            std::string millionths(fraction.substr(0, 6));
            millionths.resize(6, '0');
            // Multiplying before dividing keeps the part of a unit: for "1.5h", 500000 * 3600 /
            // 1000000 is 1800, which with the 3600 already added makes 5400 seconds. Anything
            // below a whole second is dropped.
            result.seconds += valueOf(millionths) * factor / 1000000;
        }
        // Checked after each unit, so a long row of units stops here before the sum can grow out
        // of range.
        if (result.seconds > longestHold) {
            result.error = DurationError::tooLong;
            return result;
        }
    }
    // Catches "0" as well as "0.5s", whose half second was rounded down to 0.
    if (result.seconds <= 0) {
        result.error = DurationError::underASecond;
    }
    return result;
}

std::optional<std::int64_t> parseTimeOfDay(std::string_view text) {
    const auto colon = text.find(':');
    // One or two digits before the colon and exactly two after it: "7:05" passes, "7:5" and
    // "007:05" don't. The lengths also keep valueOf's input short.
    if (colon == std::string_view::npos || (colon != 1 && colon != 2) || text.size() != colon + 3) {
        return std::nullopt;
    }
    const std::string_view hours = text.substr(0, colon);
    const std::string_view minutes = text.substr(colon + 1);
    if (!std::all_of(hours.begin(), hours.end(), isDigit) ||
        !std::all_of(minutes.begin(), minutes.end(), isDigit)) {
        return std::nullopt;
    }
    const std::int64_t h = valueOf(hours);
    const std::int64_t m = valueOf(minutes);
    if (h > 23 || m > 59) {
        return std::nullopt;
    }
    // "18:30" gives 18 * 3600 + 30 * 60 = 66600.
    return h * 3600 + m * 60;
}

std::optional<std::int64_t> parsePid(std::string_view text) {
    // Ten digits are enough for 2147483647 and fit 64 bits, so the range can be tested after the
    // conversion.
    if (text.empty() || text.size() > 10 || !std::all_of(text.begin(), text.end(), isDigit)) {
        return std::nullopt;
    }
    const std::int64_t pid = valueOf(text);
    if (pid < 1 || pid > 2147483647) {
        return std::nullopt;
    }
    return pid;
}

std::optional<std::string> idProblem(std::string_view id) {
    if (id.empty()) {
        return tr("an id may not be empty");
    }
    // The app reads every ".json" file, but listings and people skip hidden ones: a hold there would
    // keep the machine awake unseen.
    if (holdFileName(id).front() == '.') {
        return tr("an id may not begin with a dot (its file would be hidden)");
    }
    return std::nullopt;
}

HoldOptions parseHoldOptions(const std::vector<std::string>& arguments, bool isRun,
                             const std::function<bool(std::int64_t)>& alive) {
    HoldOptions o;
    const auto hasDuration = [&o] { return o.duration || o.untilAt; };
    std::size_t i = 0;
    // missing is a translated pattern, its %s the option.
    const auto value = [&](const std::string& option, const char* missing) -> const std::string& {
        if (i + 1 >= arguments.size()) {
            failUsage(fill(missing, {option}));
        }
        return arguments[++i];
    };
    // TRANSLATORS: %s is an option, like --name.
    const char* const needsValue = tr("%s needs a value");
    for (; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--name" || a == "--who") {
            o.name = value(a, needsValue);
        } else if (a.starts_with("--name=") || a.starts_with("--who=")) {
            o.name = a.substr(a.find('=') + 1);
        } else if (a == "--why") {
            // TRANSLATORS: %s is the option --why.
            o.why = value(a, tr("%s needs a text"));
        } else if (a.starts_with("--why=")) {
            o.why = a.substr(6);
        } else if (a == "--display") {
            o.display = true;
        } else if (a == "--id") {
            o.id = value(a, needsValue);
            if (o.id.empty()) {
                failUsage(fill(needsValue, {a}));
            }
            if (o.id.size() > longestId) {
                failUsage(tooLong("--id", longestId));
            }
            if (auto problem = idProblem(o.id)) {
                failUsage("--id " + o.id + ": " + *problem);
            }
        } else if (a == "--pid") {
            if (isRun) {
                // TRANSLATORS: %s is an option (--pid, --no-pid); 'on' is the subcommand, as typed.
                failUsage(fill(tr("%s works with 'on' only"), {a}));
            }
            // TRANSLATORS: %s is the option --pid.
            const std::string& text = value(a, tr("%s needs a process id"));
            if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) {
                // TRANSLATORS: %1$s is the option --pid, %2$s what the user gave it.
                failUsage(fill(tr("%1$s %2$s: not a process id"), {a, text}));
            }
            const auto pid = parsePid(text);
            if (!pid || !alive(*pid)) {
                // TRANSLATORS: %1$s is the option --pid, %2$s what the user gave it.
                failUsage(fill(tr("%1$s %2$s: no such process"), {a, text}));
            }
            o.binding = Binding::pid;
            o.pid = pid;
        } else if (a == "--no-pid") {
            if (isRun) {
                failUsage(fill(tr("%s works with 'on' only"), {a}));
            }
            o.binding = Binding::none;
        } else if (a == "--") {
            ++i;
            break;
        } else if (a == "until") {
            if (hasDuration()) {
                // TRANSLATORS: %s is a second duration the user gave (or "until").
                failUsage(fill(tr("more than one duration: %s"), {a}));
            }
            // TRANSLATORS: %s is "until", as typed.
            const std::string& time = value(a, tr("%s needs a time, like until 18:30"));
            o.untilAt = parseTimeOfDay(time);
            if (!o.untilAt) {
                // TRANSLATORS: "until" is as typed; %s is what the user gave it.
                failUsage(fill(tr("until %s: not a time of day (HH:MM)"), {time}));
            }
        } else if (a.starts_with("-")) {
            // TRANSLATORS: %s is what the user typed.
            failUsage(fill(tr("unknown option: %s"), {a}));
        } else {
            if (isRun && hasDuration()) {
                break;
            }
            const DurationParse d = parseDuration(a);
            if (d.error == DurationError::tooLong) {
                // TRANSLATORS: %s is the duration the user gave; 365d is 365 days, as typed.
                failUsage(fill(tr("duration %s is too long (at most 365d)"), {a}));
            }
            if (d.error == DurationError::underASecond) {
                // TRANSLATORS: %s is the duration the user gave.
                failUsage(fill(tr("duration %s is shorter than a second"), {a}));
            }
            if (d.error) {
                if (isRun) {
                    break;
                }
                // TRANSLATORS: %s is what the user gave; the examples and "until" are as typed.
                failUsage(
                    fill(tr("bad duration: %s (use 3600, 90s, 45m, 1.5h, 1h30m, 2d or until HH:MM)"), {a}));
            }
            if (hasDuration()) {
                failUsage(fill(tr("more than one duration: %s"), {a}));
            }
            o.duration = d.seconds;
        }
    }
    if (o.name.size() > longestName) {
        failUsage(tooLong("--name", longestName));
    }
    if (o.why.size() > longestName) {
        failUsage(tooLong("--why", longestName));
    }
    o.command.assign(arguments.begin() + static_cast<std::ptrdiff_t>(std::min(i, arguments.size())),
                     arguments.end());
    if (!isRun && !o.command.empty()) {
        // TRANSLATORS: %s is what the user typed.
        failUsage(fill(tr("unexpected argument: %s"), {o.command.front()}));
    }
    return o;
}

} // namespace owl::command
