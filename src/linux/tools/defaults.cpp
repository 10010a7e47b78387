// defaults: reads and changes the app's preferences from a terminal or a script, over the same files
// and lock as the app.
//   defaults read DOMAIN [KEY]
//   defaults write DOMAIN KEY [-string|-float|-bool] VALUE
//   defaults write DOMAIN KEY -TYPE VALUE KEY -TYPE VALUE...   (all or nothing, one file write)
//   defaults delete DOMAIN [KEY]
#include "base/Paths.h"
#include "base/ShellQuote.h"
#include "linux/PlistPreferences.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int usageError = 64;

int usage() {
    std::fputs("usage: defaults read DOMAIN [KEY]\n"
               "       defaults write DOMAIN KEY [-string|-float|-bool] VALUE [KEY -TYPE VALUE]...\n"
               "       defaults delete DOMAIN [KEY]\n",
               stderr);
    return usageError;
}

// A double as the shortest text that reads back as the same number.
std::string numberText(double value) {
    char buffer[64];
    // Tries one more digit each time: 12.5 gives "1e+01", then "12", then "12.5", which reads back
    // equal. 17 digits are enough for any finite double; NaN never compares equal, so it runs to
    // the last round.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value) {
            break;
        }
    }
    return buffer;
}

// The branches must cover each type a preference can hold, because the final std::get throws for
// anything but a date. Booleans print as 1 or 0, and a date as its number of seconds.
std::string valueText(const owl::PrefValue& value) {
    if (const bool* b = std::get_if<bool>(&value)) {
        return *b ? "1" : "0";
    }
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*i);
    }
    if (const double* d = std::get_if<double>(&value)) {
        return numberText(*d);
    }
    if (const std::string* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    return numberText(std::get<owl::PrefDate>(value).seconds);
}

// A text in a domain listing: quoted unless it is a plain word.
std::string listingText(const owl::PrefValue& value) {
    const std::string* s = std::get_if<std::string>(&value);
    if (s == nullptr) {
        return valueText(value);
    }
    // An empty text fails this test on purpose: without quotes it would vanish from the listing.
    if (!s->empty() &&
        s->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-/") ==
            std::string::npos) {
        return *s;
    }
    std::string quoted = "\"";
    for (char c : *s) {
        // The backslash is escaped along with the quote, so a"b is shown as "a\"b" and a closing
        // quote can't be mistaken for part of the text.
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// Absent means either an unknown type or a text that doesn't fit its type; main looks at the type
// again to tell the two apart.
std::optional<owl::PrefValue> parseValue(const std::string& type, const std::string& text) {
    if (type == "-string") {
        return owl::PrefValue(text);
    }
    if (type == "-float") {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it can't use, so "1.5x" is caught by end falling
        // short. Empty text needs its own test, as end then equals the start. "1e999" overflows to
        // infinity and is refused too.
        if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
            return std::nullopt;
        }
        return owl::PrefValue(value);
    }
    if (type == "-bool") {
        // Only these exact spellings count; "Yes" matches neither list and falls through to
        // absent.
        for (const char* yes : {"YES", "yes", "TRUE", "true", "1"}) {
            if (text == yes) {
                return owl::PrefValue(true);
            }
        }
        for (const char* no : {"NO", "no", "FALSE", "false", "0"}) {
            if (text == no) {
                return owl::PrefValue(false);
            }
        }
    }
    return std::nullopt;
}

// Returns 1 so that main can print and leave in one statement; wrong usage returns 64 instead,
// which lets a script tell them apart.
int fail(const std::string& message) {
    std::fprintf(stderr, "defaults: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) {
        return usage();
    }
    const std::string& verb = args[0];
    const std::string& domain = args[1];
    owl::PlistPreferences store(owl::parentFolder(owl::Paths::preferences()));
    // Checked ahead of the verb, so a domain that maps to no file is refused for reading, writing
    // and deleting alike.
    if (store.fileOf(domain).empty()) {
        return fail("\"" + domain + "\" is not a domain name");
    }

    if (verb == "read" && args.size() <= 3) {
        if (args.size() == 3) {
            auto value = store.get(domain, args[2]);
            if (!value) {
                return fail("the domain/default pair of (" + domain + ", " + args[2] + ") does not exist");
            }
            std::printf("%s\n", valueText(*value).c_str());
            return 0;
        }
        if (!store.hasDomain(domain)) {
            return fail("domain " + domain + " does not exist");
        }
        std::printf("{\n");
        for (const auto& [key, value] : store.values(domain)) {
            // The key goes through the same quoting as a text value, so a key with a space is
            // listed in quotes.
            std::printf("    %s = %s;\n", listingText(key).c_str(), listingText(value).c_str());
        }
        std::printf("}\n");
        return 0;
    }

    // One key with an optional type, or several typed keys: a caller that records related keys
    // pays for one run and one file write, and a bad value anywhere changes nothing.
    if (verb == "write" && (args.size() == 4 || (args.size() >= 5 && (args.size() - 2) % 3 == 0))) {
        std::vector<std::pair<std::string, owl::PrefValue>> changes;
        // Two leading words plus three per key make 5, 8, 11 and so on. With 8, at is 2 and then
        // 5, and the last read is args[7]. The untyped form has 4 words, runs once and takes its
        // value from args[3].
        for (std::size_t at = 2; at < args.size(); at += 3) {
            const bool untyped = args.size() == 4;
            const std::string type = untyped ? "-string" : args[at + 1];
            const std::string& text = untyped ? args[3] : args[at + 2];
            auto value = parseValue(type, text);
            if (!value) {
                if (type != "-string" && type != "-float" && type != "-bool") {
                    return usage();
                }
                return fail("\"" + text + "\" is not a value for " + type);
            }
            changes.emplace_back(args[at], std::move(*value));
        }
        // Starts only after every value has parsed, which is what keeps a bad one from leaving
        // earlier keys changed.
        for (auto& [key, value] : changes) {
            store.set(domain, key, std::move(value));
        }
        // synchronise returns the problem as text, or nothing on success, and the exit status
        // depends on it alone.
        if (auto error = store.synchronise(domain)) {
            return fail("couldn't write " + domain + ": " + *error);
        }
        return 0;
    }

    if (verb == "delete" && args.size() <= 3) {
        if (args.size() == 3) {
            // Asked first so that deleting an absent key is reported as an error instead of
            // passing for a success.
            if (!store.contains(domain, args[2])) {
                return fail("the domain/default pair of (" + domain + ", " + args[2] + ") does not exist");
            }
            store.remove(domain, args[2]);
            if (auto error = store.synchronise(domain)) {
                return fail("couldn't write " + domain + ": " + *error);
            }
            return 0;
        }
        if (!store.hasDomain(domain)) {
            return fail("domain " + domain + " does not exist");
        }
        if (auto error = store.removeDomain(domain)) {
            return fail("couldn't delete " + domain + ": " + *error);
        }
        return 0;
    }
    // Reached by an unknown verb and by a known one with the wrong number of words.
    return usage();
}
