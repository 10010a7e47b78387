#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace owl {

// A date as seconds since 1970-01-01 00:00 UTC.
struct PrefDate {
    double seconds = 0;
    bool operator==(const PrefDate&) const = default;
};

// One stored value: boolean, integer, floating-point number, text or date. Other kinds a store may
// hold (arrays, dictionaries, data) have no form here and read as absent.
using PrefValue = std::variant<bool, std::int64_t, double, std::string, PrefDate>;

// The per-user preferences store, one domain per identifier. Changes are staged by set and remove and
// written by synchronise; reads see staged changes over what the store holds on disk now, including
// other processes' writes. Safe to use from several threads.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    // The value of key, or absent.
    virtual std::optional<PrefValue> get(std::string_view domain, std::string_view key) = 0;
    // Stages key = value.
    virtual void set(std::string_view domain, std::string_view key, PrefValue value) = 0;
    // Stages the removal of key.
    virtual void remove(std::string_view domain, std::string_view key) = 0;
    // Writes the staged changes of domain over the stored values, all at once, and returns once they
    // are on disk. Absent on success, else why it failed (the staged changes are then dropped).
    virtual std::optional<std::string> synchronise(std::string_view domain) = 0;
    // Removes the whole domain, staged changes included. Absent on success (also when there was
    // nothing to remove), else why it failed.
    virtual std::optional<std::string> removeDomain(std::string_view domain) = 0;

    // A settled span: while one is open on a thread, that thread's reads may be answered from what the
    // store last looked at within the span, so one task sees one version of the stored values and the
    // store need not look at its files for every read. The span's own writes are seen; spans nest.
    virtual void beginSettled() {}
    virtual void endSettled() {}
};

// A settled span for the life of this object.
class SettledReads {
public:
    explicit SettledReads(PreferencesStore& store) : store_(store) { store_.beginSettled(); }
    ~SettledReads() { store_.endSettled(); }
    SettledReads(const SettledReads&) = delete;
    SettledReads& operator=(const SettledReads&) = delete;

private:
    PreferencesStore& store_;
};

} // namespace owl
