#pragma once

#include "platform/PreferencesStore.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <ctime>
#include <sys/types.h>

namespace owl {

// The preferences store as one property list file per domain, "<folder>/<domain>.plist" (XML on
// write; binary files are read too). Every read looks at the file afresh (a stat, and a parse when it
// has been replaced), so other processes' writes are seen at once; within a settled span, once. A write takes
// an exclusive lock on the folder, re-reads the file, applies the staged changes and renames a fully written
// temporary file over it, so concurrent writers in other processes (the defaults tool) never lose each
// other's keys and readers never see half a file. A file that cannot be parsed, or whose top level is not a
// dictionary, reads as empty; the next write moves it aside to "<file>.corrupt" and starts a fresh one.
class PlistPreferences final : public PreferencesStore {
public:
    explicit PlistPreferences(std::string folder);

    std::optional<PrefValue> get(std::string_view domain, std::string_view key) override;
    void set(std::string_view domain, std::string_view key, PrefValue value) override;
    void remove(std::string_view domain, std::string_view key) override;
    std::optional<std::string> synchronise(std::string_view domain) override;
    std::optional<std::string> removeDomain(std::string_view domain) override;
    // Within a span, a file is looked at (a stat) once, on the span's first read of its domain.
    void beginSettled() override;
    void endSettled() override;

    // The file of domain; "" when domain cannot name a file ("", ".", a "/" in it, ...).
    std::string fileOf(std::string_view domain) const;
    // Whether domain has a file.
    bool hasDomain(std::string_view domain) const;
    // Whether key is stored in domain, whatever kind of value it holds.
    bool contains(std::string_view domain, std::string_view key);
    // Every value of domain that has a PrefValue form, staged changes included.
    std::map<std::string, PrefValue> values(std::string_view domain);

private:
    using Staged = std::map<std::string, std::optional<PrefValue>, std::less<>>;
    // What identifies one version of a file: writers always rename a new file into place.
    struct FileStamp {
        dev_t device;
        ino_t inode;
        off_t size;
        time_t modified;
        long modifiedNs;
        time_t changed;
        long changedNs;
        bool operator==(const FileStamp&) const = default;
    };
    struct Parsed {
        FileStamp stamp;
        std::map<std::string, PrefValue, std::less<>> values;
    };

    std::string folder_;
    std::mutex mutex_;
    std::map<std::string, Staged, std::less<>> staged_;
    std::map<std::string, Parsed, std::less<>> parsed_; // by file path
    // The open settled span: its thread, its depth, and the files looked at in it (whether present).
    bool settledHere() const;
    std::thread::id settledBy_;
    int settledDepth_ = 0;
    std::map<std::string, bool, std::less<>> looked_;
};

} // namespace owl
