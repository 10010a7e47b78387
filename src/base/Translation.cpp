/*
 * Translates texts through gettext and keeps a table that leads from a shown text back to its
 * English. tr fills the table as it translates, remember adds texts made from parts, and englishOf
 * reads it, with one lock around every access. use sets the locale, binds the catalogue and then
 * empties the table. fill works on its arguments alone.
 */
#include "base/Translation.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace owl {

namespace {

// Shown text to its English: bounded by the catalogue's size, as only fixed texts and a few made
// ones enter.
struct Reverse {
    std::mutex lock;
    std::unordered_map<std::string, std::string> english;
};

Reverse& reverse() {
    static Reverse* made = new Reverse; // never destroyed: a log line may come during exit
    return *made;
}

constexpr std::size_t mostRemembered = 4096;

} // namespace

namespace Translation {

std::string englishOf(std::string_view shown) {
    Reverse& all = reverse();
    const std::lock_guard<std::mutex> held(all.lock);
    const auto found = all.english.find(std::string(shown));
    return found == all.english.end() ? std::string(shown) : found->second;
}

void remember(std::string_view shown, std::string_view english) {
    if (shown == english) {
        return;
    }
    Reverse& all = reverse();
    const std::lock_guard<std::mutex> held(all.lock);
    // A full table drops new texts, and englishOf then returns them as shown.
    if (all.english.size() < mostRemembered) {
        // The first English wins: where two English texts share one translation, a later entry
        // changes nothing.
        all.english.try_emplace(std::string(shown), english);
    }
}

void use(const std::string& folder) {
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    // glibc ignores LANGUAGE while messages are in the plain C locale; C.UTF-8 is always there.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    const char* language = std::getenv("LANGUAGE");
    if (language != nullptr && *language != '\0' && messages != nullptr &&
        (std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)) {
        std::setlocale(LC_MESSAGES, "C.UTF-8");
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    ::bindtextdomain(domain, folder.c_str());
    ::bind_textdomain_codeset(domain, "UTF-8");
    Reverse& all = reverse();
    const std::lock_guard<std::mutex> held(all.lock);
    // Entries from the catalogue used before must not answer for texts of the new one.
    all.english.clear();
}

std::string folderIn(const std::string& bundle) {
    return bundle + "/Contents/Resources/locale";
}

} // namespace Translation

const char* tr(const char* english) {
    // gettext answers an empty msgid with the catalogue's header, so an empty text must not reach
    // it.
    if (english == nullptr || *english == '\0') {
        return english;
    }
    const char* shown = ::dgettext(Translation::domain, english);
    // Without a translation dgettext returns the very pointer it was given, so comparing addresses
    // is enough and the lock is not taken.
    if (shown != english) {
        Translation::remember(shown, english);
    }
    return shown;
}

// Plural texts do not enter the table; englishOf returns them unchanged unless remember was told
// of them.
const char* trn(const char* one, const char* many, unsigned long n) {
    return ::dngettext(Translation::domain, one, many, n);
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    const std::vector<std::string_view> all(values);
    std::string out;
    out.reserve(pattern.size() + 16);
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        std::size_t at = i + 1;
        if (pattern[at] == '%') {
            out += '%';
            i = at;
            continue;
        }
        std::size_t index = next;
        std::size_t digits = at;
        while (digits < pattern.size() && pattern[digits] >= '0' && pattern[digits] <= '9') {
            ++digits;
        }
        if (digits > at && digits < pattern.size() && pattern[digits] == '$') {
            // For "%2$s" digits stops at the '$', index becomes 1 and at moves on to the 's'.
            // "%0$s" wraps to the largest size_t, which no value has, so the place is left empty.
            index =
                static_cast<std::size_t>(std::atoi(std::string(pattern.substr(at, digits - at)).c_str())) - 1;
            at = digits + 1;
        } else {
            ++next;
        }
        if (at < pattern.size() && (pattern[at] == 's' || pattern[at] == 'd')) {
            if (index < all.size()) {
                out += all[index];
            }
            i = at;
        } else {
            out += pattern[i]; // not a place: kept as written
        }
    }
    return out;
}

} // namespace owl
