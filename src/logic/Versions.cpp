#include "logic/Versions.h"

namespace owl {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Takes the digit run at the front of `text` off it, without its leading zeros.
std::string_view takeNumber(std::string_view& text) {
    std::size_t end = 0;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    std::string_view run = text.substr(0, end);
    text.remove_prefix(end);
    while (run.size() > 1 && run.front() == '0')
        run.remove_prefix(1);
    return run;
}

} // namespace

std::strong_ordering compareVersions(std::string_view a, std::string_view b) {
    while (!a.empty() && !b.empty()) {
        if (isDigit(a.front()) && isDigit(b.front())) {
            const auto x = takeNumber(a);
            const auto y = takeNumber(b);
            // Without leading zeros, a longer run is a larger number.
            if (x.size() != y.size())
                return x.size() <=> y.size();
            if (const auto order = x.compare(y); order != 0)
                return order <=> 0;
            continue;
        }
        const auto x = static_cast<unsigned char>(a.front());
        const auto y = static_cast<unsigned char>(b.front());
        if (x != y)
            return x <=> y;
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    return a.size() <=> b.size();
}

} // namespace owl
