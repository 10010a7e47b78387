#include "base/Translation.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace owl {

namespace Translation {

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
}

std::string folderIn(const std::string& bundle) {
    return bundle + "/Contents/Resources/locale";
}

} // namespace Translation

const char* tr(const char* english) {
    return english == nullptr || *english == '\0' ? english : ::dgettext(Translation::domain, english);
}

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
