/*
 * Reads yes-or-no settings out of two text listings, working on views into the caller's text
 * without copying it. forEachLine drives both scans: a visitor that returns true marks its line as
 * the deciding one and ends the scan, even when the value on that line is unreadable.
 * lidFromRegistry and sleepDisabledFallback build on registryFlag and pass on absent when the text
 * does not settle the question.
 */
#include "logic/PmsetParsing.h"

#include <string_view>

namespace owl {
namespace {

// Calls `visit` with each non-empty line until it returns true.
template <typename Visit>
void forEachLine(std::string_view text, Visit&& visit) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Moving past the newline each round is what ends the loop; a last line without a newline
        // leaves the view empty.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && visit(line))
            return;
    }
}

constexpr std::string_view blanks = " \t";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Splits at the first "=" that ends a non-empty piece; both pieces must be non-empty.
std::optional<std::pair<std::string_view, std::string_view>> splitAtEquals(std::string_view line) {
    // Leading equals signs belong to neither piece: "==a=b" gives "a" and "b".
    const auto start = line.find_first_not_of('=');
    if (start == std::string_view::npos)
        return std::nullopt;
    const auto equals = line.find('=', start);
    if (equals == std::string_view::npos || equals + 1 == line.size())
        return std::nullopt;
    return std::pair{line.substr(start, equals - start), line.substr(equals + 1)};
}

} // namespace

std::optional<bool> sleepDisabledFromPmset(std::string_view pmsetText) {
    std::optional<bool> answer;
    forEachLine(pmsetText, [&](std::string_view line) {
        // Three slots suffice to tell a two-word line from a longer one, so the loop stops at the
        // third word.
        std::string_view words[3];
        std::size_t count = 0;
        std::size_t at = line.find_first_not_of(blanks);
        while (at != std::string_view::npos && count < 3) {
            const auto end = line.find_first_of(blanks, at);
            words[count++] = line.substr(at, end == std::string_view::npos ? end : end - at);
            at = end == std::string_view::npos ? end : line.find_first_not_of(blanks, end);
        }
        if (count != 2 || words[0] != "SleepDisabled")
            return false;
        if (words[1] == "1")
            answer = true;
        else if (words[1] == "0")
            answer = false;
        // The first two-word match decides. A value other than 0 or 1 ends the scan with the
        // answer still absent.
        return true;
    });
    return answer;
}

std::optional<bool> registryFlag(std::string_view registryText, std::string_view name) {
    std::optional<bool> answer;
    forEachLine(registryText, [&](std::string_view line) {
        const auto parts = splitAtEquals(line);
        if (!parts)
            return false;
        const std::string_view left = trimmed(parts->first);
        // The quotes keep a longer name that merely ends in the same letters from matching.
        if (left.size() < name.size() + 2)
            return false;
        // Only the tail of the left side is compared, name plus two quotes, so tree drawing in
        // front of it does not matter. The size check above keeps this start from wrapping below
        // zero.
        const std::string_view quoted = left.substr(left.size() - name.size() - 2);
        if (quoted.front() != '"' || quoted.back() != '"' || quoted.substr(1, name.size()) != name)
            return false;
        const std::string_view value = trimmed(parts->second);
        if (value == "Yes")
            answer = true;
        else if (value == "No")
            answer = false;
        return true;
    });
    return answer;
}

std::optional<bool> sleepDisabledFallback(std::string_view pmsetText, std::string_view registryText) {
    // This tests whether the flag was found, not its value, so a No in the registry returns false
    // without consulting the settings text.
    if (const auto flag = registryFlag(registryText, "SleepDisabled"))
        return flag;
    if (pmsetText.find("System-wide power settings:") != std::string_view::npos)
        return false;
    return std::nullopt;
}

std::optional<Lid> lidFromRegistry(std::string_view registryText) {
    const auto closed = registryFlag(registryText, "AppleClamshellState");
    if (!closed)
        return std::nullopt;
    // A missing or unreadable second flag counts as a lid that sleeps the machine when shut.
    return Lid{*closed, registryFlag(registryText, "AppleClamshellCausesSleep").value_or(true)};
}

} // namespace owl
