/*
 * Builds the page address by slicing the given one and putting the version in as its query.
 * updatePageURL has isAddress vet the whole page first and afterwards only cuts it, so escapes
 * already in the page stay as they are and just the version goes through encodedQueryValue.
 * Characters are tested by ASCII ranges, independent of the locale.
 */
#include "logic/UpdatePage.h"

namespace owl {
namespace {

bool isAlpha(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isUnreserved(unsigned char c) {
    return isAlpha(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A scheme, then only characters an address may carry literally, with well-formed escapes.
bool isAddress(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(static_cast<unsigned char>(text[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    constexpr std::string_view reserved = ":/?#[]@!$&'()*+,;=";
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // Both hex digits must lie inside the text: "a:%4" has size 4 with the percent sign at
            // 2, so it is refused.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
                return false;
            i += 2;
        } else if (!isUnreserved(c) && reserved.find(static_cast<char>(c)) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// Encodes all but the unreserved characters, so "&", "=", "+" and spaces cannot change the query.
std::string encodedQueryValue(std::string_view value) {
    constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char ch : value) {
        // Without the unsigned byte, a character above 127 could be negative and index outside
        // hex. Byte 0xE9 becomes "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0xF];
        }
    }
    return encoded;
}

} // namespace

std::optional<std::string> updatePageURL(std::string_view version, std::string_view page) {
    if (!isAddress(page))
        return std::nullopt;
    const auto hash = page.find('#');
    // The fragment is cut off before looking for "?", because a question mark after "#" belongs to
    // the fragment. Without "#", hash is npos and the whole page is taken.
    const std::string_view beforeFragment = page.substr(0, hash);
    const std::string_view fragment = hash == std::string_view::npos ? std::string_view{} : page.substr(hash);
    const std::string_view base = beforeFragment.substr(0, beforeFragment.find('?'));
    // The fragment still carries its "#": page "x:p?q=1#top" with version "1.2+b" gives
    // "x:p?v=1.2%2Bb#top".
    return std::string(base) + "?v=" + encodedQueryValue(version) + std::string(fragment);
}

} // namespace owl
