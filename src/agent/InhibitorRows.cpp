/*
 * Turns a printed line of inhibitor columns into an InhibitorRow and turns such a row back into
 * JSON. parseInhibitorRow cuts the line into tokens that remember their byte offsets, searches for
 * the one arrangement of numbers and WHAT words that fits, then slices the free-text columns out
 * of the original line. keepsAwake and inhibitorJson work on the finished row and rely on the form
 * the parser gives it: colon-joined words in what, plain digits in uid and pid. Nothing is shared
 * between calls.
 */
#include "agent/InhibitorRows.h"

#include "base/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <vector>

namespace owl {

namespace {

// The offsets let several tokens be joined by slicing the line itself, which keeps the spacing
// inside WHO, COMM and WHY as printed.
struct Token {
    std::size_t from = 0; // first byte
    std::size_t to = 0;   // one past the last byte
    std::string_view text;
};

bool digits(std::string_view text) {
    // all_of is true for an empty range, so emptiness is refused first. Length is not limited: the
    // digits stay text and are never converted to an integer.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether text is what an inhibitor inhibits: words such as sleep or idle, joined by colons.
bool whatWords(std::string_view text) {
    static constexpr std::array<std::string_view, 8> known = {"shutdown",
                                                              "sleep",
                                                              "idle",
                                                              "handle-power-key",
                                                              "handle-suspend-key",
                                                              "handle-hibernate-key",
                                                              "handle-lid-switch",
                                                              "handle-reboot-key"};
    if (text.empty()) {
        return false;
    }
    // Checks one word per turn: "sleep:idle" tests sleep, then idle. A trailing or doubled colon
    // yields an empty word, which is not in the list, so "sleep:" is refused.
    for (std::size_t start = 0;;) {
        const std::size_t colon = text.find(':', start);
        const std::string_view word =
            text.substr(start, colon == std::string_view::npos ? colon : colon - start);
        if (std::find(known.begin(), known.end(), word) == known.end()) {
            return false;
        }
        if (colon == std::string_view::npos) {
            return true;
        }
        start = colon + 1;
    }
}

std::string_view withoutSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Digits as a JSON number: a leading zero would make the document invalid.
std::string number(std::string_view digits) {
    // "007" becomes "7"; text of zeros alone, or empty text, becomes "0".
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? "0" : std::string(digits.substr(first));
}

std::string jsonString(std::string_view text) {
    return nlohmann::json(utf8Lossy(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::optional<InhibitorRow> parseInhibitorRow(std::string_view line) {
    std::vector<Token> tokens;
    // After the last token i equals the line's size, where find_first_not_of gives npos and ends
    // the loop.
    for (std::size_t i = line.find_first_not_of(' '); i != std::string_view::npos;
         i = line.find_first_not_of(' ', i)) {
        const std::size_t end = std::min(line.find(' ', i), line.size());
        tokens.push_back({i, end, line.substr(i, end - i)});
        i = end;
    }
    const std::size_t n = tokens.size();
    // Six tokens are the least a row can have: UID, USER, PID, COMM, WHAT and MODE, with WHO and
    // WHY both empty.
    if (n < 6 || (tokens.back().text != "block" && tokens.back().text != "delay")) {
        return std::nullopt;
    }
    // First with COMM a single word, as it nearly always is, then allowing it spaces.
    for (const bool spacedComm : {false, true}) {
        // k is the candidate for UID. The bound keeps the earliest WHAT, at k + 4, in front of
        // MODE, the last token.
        for (std::size_t k = 0; k + 4 < n - 1; ++k) {
            if (!digits(tokens[k].text) || !digits(tokens[k + 2].text)) {
                continue;
            }
            std::size_t what = k + 4;
            if (spacedComm) {
                // COMM keeps at least the token at k + 3; the search for WHAT starts after it and
                // stops short of MODE.
                while (what < n - 1 && !whatWords(tokens[what].text)) {
                    ++what;
                }
            }
            if (what >= n - 1 || !whatWords(tokens[what].text)) {
                continue;
            }
            const Token& mode = tokens.back();
            return InhibitorRow{
                .who = std::string(withoutSpaces(line.substr(0, tokens[k].from))),
                .uid = std::string(tokens[k].text),
                .user = std::string(tokens[k + 1].text),
                .pid = std::string(tokens[k + 2].text),
                .comm =
                    std::string(line.substr(tokens[k + 3].from, tokens[what - 1].to - tokens[k + 3].from)),
                .what = std::string(tokens[what].text),
                .why = std::string(withoutSpaces(line.substr(tokens[what].to, mode.from - tokens[what].to))),
                .mode = std::string(mode.text),
            };
        }
    }
    return std::nullopt;
}

bool keepsAwake(const InhibitorRow& row) {
    // The added colons let the first and last words match like the middle ones, and only as whole
    // words: "sleep:idle" is searched as ":sleep:idle:".
    const std::string words = ":" + row.what + ":";
    return words.find(":sleep:") != std::string::npos || words.find(":idle:") != std::string::npos ||
           words.find(":handle-lid-switch:") != std::string::npos;
}

std::string inhibitorJson(const InhibitorRow& row, bool own) {
    // The keys are put in sorted order by hand, so a new one has to go in at its alphabetical
    // place. uid and pid go in unquoted, so anything but digits there would break the JSON.
    return "{\"comm\":" + jsonString(row.comm) + ",\"mode\":" + jsonString(row.mode) +
           ",\"own\":" + (own ? "true" : "false") + ",\"pid\":" + number(row.pid) +
           ",\"uid\":" + number(row.uid) + ",\"user\":" + jsonString(row.user) +
           ",\"what\":" + jsonString(row.what) + ",\"who\":" + jsonString(row.who) +
           ",\"why\":" + jsonString(row.why) + "}";
}

} // namespace owl
