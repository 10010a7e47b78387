/*
 * Turns holds into JSON and back. Text passes a nesting check and a parse that does not throw,
 * then each field is read by its type. A bad id or start time rejects the whole hold, while a bad
 * optional field only goes missing. Writing goes the other way: an object is built from the hold
 * and then dumped as one compact line.
 */
#include "logic/HoldJson.h"

#include "base/Names.h"
#include "base/Text.h"
#include "logic/Numbers.h"

#include <limits>

namespace owl {
namespace {

using nlohmann::json;

// A JSON number as a time in seconds, or absent when it is no number or cannot be written back.
std::optional<double> timeOf(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    const double seconds = found->get<double>();
    // Only the range is tested here; the fraction stays, so 12.7 comes back as 12.7 while 1e300 is
    // absent.
    if (!truncatedInt64(seconds))
        return std::nullopt;
    return seconds;
}

std::optional<std::int64_t> integerOf(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    // The library counts unsigned numbers as integers too, and its parser stores non-negative ones
    // as unsigned, so a parsed 42 takes the next branch and -5 this one.
    if (found->is_number_integer() && !found->is_number_unsigned())
        return found->get<std::int64_t>();
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        // The cast below would turn anything larger into a negative number.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    return truncatedInt64(found->get<double>());
}

// Whole seconds for writing; saturates instead of overflowing.
std::int64_t wholeSeconds(double seconds) {
    if (const auto whole = truncatedInt64(seconds))
        return *whole;
    // Must come before the sign test: not-a-number is not above zero and would be written as the
    // smallest integer.
    if (std::isnan(seconds))
        return 0;
    return seconds > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Whether text nests arrays and objects deeper than Limits::holdDepth; strings are skipped.
bool tooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so that \" does not end the string and
                // brackets after it are still taken as text.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > Limits::holdDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

std::string boundedName(std::string_view name) {
    // Repairing comes before cutting, so the byte limit holds for the repaired text.
    return cutText(utf8Lossy(name), Limits::holdNameBytes);
}

std::optional<Hold> holdFromJson(const json& value) {
    if (!value.is_object())
        return std::nullopt;
    const auto id = value.find("id");
    // The type test has to come first, since get_ref throws on a value that is not a string.
    if (id == value.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
        return std::nullopt;
    const auto since = timeOf(value, "since");
    if (!since)
        return std::nullopt;
    Hold hold;
    hold.id = id->get<std::string>();
    const auto name = value.find("name");
    // Only the name is bounded; the id stays whole because it also names the hold's file.
    hold.name =
        boundedName(name != value.end() && name->is_string() ? name->get_ref<const std::string&>() : hold.id);
    hold.pid = integerOf(value, "pid");
    hold.since = *since;
    hold.until = timeOf(value, "until");
    hold.released = timeOf(value, "released");
    const auto display = value.find("display");
    hold.display = display != value.end() && display->is_boolean() && display->get<bool>();
    const auto why = value.find("why");
    if (why != value.end() && why->is_string())
        hold.why = boundedName(why->get_ref<const std::string&>());
    const auto rule = value.find("rule");
    // An empty rule counts as none, whereas an empty why is kept.
    if (rule != value.end() && rule->is_string() && !rule->get_ref<const std::string&>().empty())
        hold.rule = boundedName(rule->get_ref<const std::string&>());
    // A quiet time of its own counts from zero to a day.
    if (const auto quiet = timeOf(value, "quiet"); quiet && *quiet >= 0)
        hold.quiet = std::min(*quiet, Limits::longestQuiet);
    return hold;
}

std::optional<Hold> holdFromJsonText(std::string_view text) {
    // Runs on the raw text, before the parser builds any value from it.
    if (tooDeep(text))
        return std::nullopt;
    const json value = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::nullopt;
    return holdFromJson(value);
}

json toJson(const Hold& hold) {
    json object = json::object();
    object["id"] = hold.id;
    object["name"] = hold.name;
    object["since"] = wholeSeconds(hold.since);
    if (hold.pid)
        object["pid"] = *hold.pid;
    if (hold.until)
        object["until"] = wholeSeconds(*hold.until);
    if (hold.released)
        object["released"] = wholeSeconds(*hold.released);
    // Left out when false, because reading takes a missing display as false.
    if (hold.display)
        object["display"] = true;
    if (hold.why)
        object["why"] = *hold.why;
    if (hold.rule)
        object["rule"] = *hold.rule;
    if (hold.quiet)
        object["quiet"] = wholeSeconds(*hold.quiet);
    return object;
}

std::string compactJson(const json& value) {
    // The default error handler would throw on ill-formed UTF-8.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace owl
