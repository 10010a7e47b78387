/*
 * Cleans, trims, escapes and cuts UTF-8 text byte by byte, without the locale. utf8Lossy takes any
 * bytes and is the way in: its output is well formed, which trimmed, escapedControls and cutText
 * rely on, since they do not check again. sequenceLength and invalidLength work as a pair, the
 * first accepting a character and the second saying how much to skip when it finds none.
 */
#include "base/Text.h"

#include <cstring>

namespace owl {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed sequence that starts at bytes[i], or 0 when none does. The second byte's
// range rules out overlong forms, surrogates and values past U+10FFFF.
std::size_t sequenceLength(std::string_view bytes, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 are left out, as they could only start overlong forms of ASCII; a lone
    // continuation byte falls through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0, a second byte below A0 would spell a value under U+0800, which fits in two
        // bytes; after ED, one above 9F would be a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After F0, a second byte below 90 would spell a value under U+10000; after F4, one above
        // 8F would pass U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test comes first, so the second byte is read only when it exists.
    if (i + length > bytes.size() || at(i + 1) < low || at(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (!continuation(at(i + k))) {
            return 0;
        }
    }
    return length;
}

// Bytes to skip for one replacement: the longest prefix of a well-formed sequence that starts here
// (at least one byte), so "\xE2\x82" followed by "A" gives one U+FFFD and then "A".
std::size_t invalidLength(std::string_view bytes, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    std::size_t expected = lead >= 0xC2 && lead <= 0xDF   ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 1;
    std::size_t n = 1;
    while (n < expected && i + n < bytes.size() && continuation(at(i + n))) {
        // Only the second byte has a narrower range, so it alone is checked here. ED A0 80 stops
        // at n = 1, and the two bytes left over are then replaced one by one, giving three U+FFFD.
        if (n == 1) {
            const unsigned char second = at(i + 1);
            if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
                (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
                break;
            }
        }
        ++n;
    }
    return n;
}

// The code point of the well-formed sequence at text[i] and its length.
char32_t decodeAt(std::string_view text, std::size_t i, std::size_t& length) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or
    // four bytes. E2 80 A6 starts as 2, becomes 0x80 and ends as 0x2026.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
        value = (value << 6) | (at(i + k) & 0x3F);
    }
    return value;
}

bool whiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

} // namespace

std::string utf8Lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (std::size_t n = sequenceLength(bytes, i)) {
            text.append(bytes.substr(i, n));
            i += n;
        } else {
            text.append(replacement);
            // invalidLength returns at least 1, so the loop moves on whatever the input.
            i += invalidLength(bytes, i);
        }
    }
    return text;
}

std::string trimmed(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!whiteSpace(decodeAt(text, begin, length))) {
            break;
        }
        begin += length;
    }
    // Scans forward, because decodeAt can only start at a lead byte. end moves just past each
    // character that is not white space, so inner spaces stay: for "a b " it goes to 1, then 3,
    // and remains there. Text of white space alone leaves end at begin and gives an empty string.
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        std::size_t length = 0;
        const bool space = whiteSpace(decodeAt(text, i, length));
        i += length;
        if (!space) {
            end = i;
        }
    }
    return std::string(text.substr(begin, end - begin));
}

std::string errorText(int err) {
    char buffer[256];
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    // The GNU form returns the message, which need not be in buffer, so the returned pointer is
    // what counts. The other form returns a status and fills buffer.
    return ::strerror_r(err, buffer, sizeof buffer);
#else
    if (::strerror_r(err, buffer, sizeof buffer) != 0) {
        return "error " + std::to_string(err);
    }
    return buffer;
#endif
}

std::string escapedControls(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xC2 && i + 1 < text.size() && continuation(static_cast<unsigned char>(text[i + 1])) &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            const auto code = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += hex[code >> 4];
            out += hex[code & 0xF];
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string cutText(std::string_view text, std::size_t maxBytes) {
    static constexpr std::string_view ellipsis = "\u2026";
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    // The ellipsis takes three bytes, so a limit of 200 leaves room for 197 bytes of text.
    std::size_t end = maxBytes > ellipsis.size() ? maxBytes - ellipsis.size() : 0;
    // text[end] is the first byte to be dropped. If it continues a character, the cut would split
    // it, so end moves back to that character's lead byte and the whole character goes.
    while (end > 0 && continuation(static_cast<unsigned char>(text[end]))) {
        --end;
    }
    return std::string(text.substr(0, end)) + std::string(ellipsis);
}

} // namespace owl
