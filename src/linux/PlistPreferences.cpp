/*
 * Keeps each preferences domain as a property list file in one folder. set and remove only stage
 * changes in memory; synchronise merges them into the file as it then stands, under a folder lock,
 * and replaces it by a rename. Reads put staged changes before the file; get also keeps a parsed
 * copy per path, checked by a stat, while contains and values parse afresh. mutex_ guards the
 * staged changes, the parsed copies and the settled span, in which one thread's get relies on its
 * earlier looks.
 */
#include "linux/PlistPreferences.h"

#include "agent/AtomicWrite.h"
#include "base/Descriptor.h"
#include "base/Text.h"

#include <plist/plist.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <memory>

namespace owl {

namespace {

// Property list dates count from 2001-01-01 00:00 UTC.
constexpr double plistEpoch = 978307200.0;
// Preference files are tiny; anything this large is not one of ours and reads as unreadable.
constexpr off_t largestFile = 16 * 1024 * 1024;

// plist_t is a void pointer, hence the unique_ptr<void>. Freeing a node frees everything below it,
// so only a root may be owned this way.
struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// A domain file as found on disk.
struct Loaded {
    // missing means that the file isn't there; any other trouble is unreadable. synchronise
    // depends on the difference: it starts an empty dictionary for the first, but moves an
    // unreadable regular file aside.
    enum class State { missing, readable, unreadable } state = State::missing;
    Plist dictionary;
    std::string error;
};

Loaded load(const std::string& path) {
    Loaded loaded;
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0) {
        if (errno != ENOENT) {
            loaded.state = Loaded::State::unreadable;
            loaded.error = errorText(errno);
        }
        return loaded;
    }
    // Unreadable until the parse has succeeded, so the early returns below need only set the
    // error.
    loaded.state = Loaded::State::unreadable;
    struct stat st {};
    // fstat looks at the opened file itself, so a rename in between can't swap what was checked.
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > largestFile) {
        loaded.error = "not a preferences file";
        return loaded;
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        // The limit is tested again because the file may grow while it is read. A chunk that would
        // pass it falls through to the last branch with n above 0.
        if (n > 0 && static_cast<off_t>(bytes.size()) + n <= largestFile) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            loaded.error = n < 0 ? errorText(errno) : "not a preferences file";
            return loaded;
        }
    }
    plist_t root = nullptr;
    // An empty file leaves root null and so counts as unreadable.
    if (!bytes.empty()) {
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    }
    // Takes ownership before the type check, so a root that isn't a dictionary is freed on return
    // too.
    Plist owned(root);
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT) {
        loaded.error = "not a property list dictionary";
        return loaded;
    }
    loaded.state = Loaded::State::readable;
    loaded.dictionary = std::move(owned);
    return loaded;
}

// Arrays, dictionaries, raw data and other types without a PrefValue form give nothing.
std::optional<PrefValue> valueOf(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PrefValue(value != 0);
    }
    case PLIST_UINT: {
        // Negative integers are kept as their 64-bit two's complement.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The cast undoes the one in nodeOf: -1 is stored as 2^64 - 1 and comes back as -1.
        return PrefValue(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PrefValue(value);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        // The text still belongs to the node, so it is copied with its length.
        const char* text = plist_get_string_ptr(node, &length);
        return PrefValue(std::string(text != nullptr ? text : "", text != nullptr ? length : 0));
    }
    case PLIST_DATE: {
        int32_t seconds = 0, micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        return PrefValue(PrefDate{plistEpoch + seconds + micros / 1e6});
    }
    default:
        return std::nullopt;
    }
}

// Returns a new node that the caller owns until it is put into a dictionary.
plist_t nodeOf(const PrefValue& value) {
    if (const bool* b = std::get_if<bool>(&value)) {
        return plist_new_bool(*b ? 1 : 0);
    }
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) {
        return plist_new_uint(static_cast<uint64_t>(*i));
    }
    if (const double* d = std::get_if<double>(&value)) {
        return plist_new_real(*d);
    }
    if (const std::string* s = std::get_if<std::string>(&value)) {
        return plist_new_string(s->c_str());
    }
    // Dates outside what the file format's 32-bit seconds hold are kept at its nearest end.
    const double since = std::get<PrefDate>(value).seconds - plistEpoch;
    // Rounding down keeps the microseconds from being negative: 0.25 s before the epoch becomes
    // whole -1 and micros 750000. NaN and infinities are stored as the epoch itself.
    const double whole =
        std::isfinite(since) ? std::clamp(std::floor(since), double(INT32_MIN), double(INT32_MAX)) : 0.0;
    // A fraction such as 0.9999999 would round to 1000000, a full second, so it is held at 999999.
    // The clamp also covers dates whose whole seconds were cut to the range.
    const double micros =
        std::isfinite(since) ? std::clamp(std::round((since - whole) * 1e6), 0.0, 999999.0) : 0.0;
    return plist_new_date(static_cast<int32_t>(whole), static_cast<int32_t>(micros));
}

// write may take only part of the data, so the loop goes on from where it stopped. On false, errno
// holds the cause.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Creates folder and its missing parents, private to the user.
bool makePrivateFolders(const std::string& folder) {
    // Starting at 1 skips a leading slash: "/a/b" creates "/a", then "/a/b". Folders that already
    // exist keep their mode.
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            const std::string part = folder.substr(0, i);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    // EEXIST is also what mkdir reports for a plain file, so the last part is checked to be a
    // folder.
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes dictionary to path through a temporary file in the same folder and a rename.
std::optional<std::string> replaceFile(const std::string& path, plist_t dictionary) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(dictionary, &xml, &length);
    if (xml == nullptr) {
        return "couldn't encode the property list";
    }
    std::string temporary;
    Descriptor file(createTemporaryBeside(path, temporary));
    if (file.fd < 0) {
        // Saved first, because freeing the XML may change errno.
        const int createError = errno;
        plist_to_xml_free(xml);
        return path + ": " + errorText(createError);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file. Until the rename, the old file stays as it was.
    const bool written = writeAll(file.fd, xml, length) && ::fsync(file.fd) == 0;
    const int writeError = errno;
    plist_to_xml_free(xml);
    if (!written) {
        ::unlink(temporary.c_str());
        return temporary + ": " + errorText(writeError);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        return path + ": " + errorText(renameError);
    }
    return std::nullopt;
}

// Holds an exclusive lock on the folder, shared by every writer of every domain in it.
class FolderLock {
public:
    // The lock sits on the folder because each write replaces the domain file: a lock on the old
    // file wouldn't bind a writer that opens the new one. flock blocks until the other holder lets
    // go, and a signal only restarts the wait.
    explicit FolderLock(const std::string& folder)
        : folder_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (folder_.fd >= 0) {
            while (::flock(folder_.fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    bool held() const { return folder_.fd >= 0; }
    // Makes a rename in the folder durable.
    void flush() const { ::fsync(folder_.fd); }

private:
    Descriptor folder_;
};

// Every value of dictionary that has a PrefValue form.
std::map<std::string, PrefValue, std::less<>> valuesOf(plist_t dictionary) {
    std::map<std::string, PrefValue, std::less<>> all;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(dictionary, &iter);
    for (;;) {
        char* key = nullptr;
        plist_t node = nullptr;
        plist_dict_next_item(dictionary, iter, &key, &node);
        // The iterator marks its end with a null key.
        if (key == nullptr) {
            break;
        }
        // Values skipped here aren't lost from the file, since synchronise edits the dictionary
        // and not this map.
        if (auto value = valueOf(node)) {
            all.emplace(key, std::move(*value));
        }
        // The key is a copy that the caller must free, whereas node still belongs to the
        // dictionary.
        std::free(key);
    }
    std::free(iter);
    return all;
}
} // namespace

PlistPreferences::PlistPreferences(std::string folder) : folder_(std::move(folder)) {}

// Returns an empty path for a name that can't be a file directly in the folder; callers must test
// for it. Barring a leading dot excludes "..", and 200 characters leave room for ".plist" and
// ".corrupt" within the usual 255-byte limit.
std::string PlistPreferences::fileOf(std::string_view domain) const {
    // The explicit length 2 is needed for the NUL to be searched for; without it the set would end
    // after the slash.
    if (domain.empty() || domain.front() == '.' || domain.size() > 200 ||
        domain.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return "";
    }
    return folder_ + "/" + std::string(domain) + ".plist";
}

// Looks only at the disk, so a domain with nothing but staged changes doesn't exist yet.
bool PlistPreferences::hasDomain(std::string_view domain) const {
    const std::string path = fileOf(domain);
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::optional<PrefValue> PlistPreferences::get(std::string_view domain, std::string_view key) {
    {
        std::lock_guard lock(mutex_);
        if (auto staged = staged_.find(domain); staged != staged_.end()) {
            if (auto change = staged->second.find(key); change != staged->second.end()) {
                // A staged removal is an empty value, so it is returned as absent instead of
                // falling through to the file.
                return change->second;
            }
        }
    }
    const std::string path = fileOf(domain);
    if (path.empty()) {
        return std::nullopt;
    }
    const auto lookUp = [&key](const Parsed& parsed) {
        auto found = parsed.values.find(key);
        return found != parsed.values.end() ? std::optional<PrefValue>(found->second) : std::nullopt;
    };
    // In this thread's settled span, looked_ records whether the path was there at the first look.
    // False answers at once, and true answers from the parsed copy without a stat.
    if (std::lock_guard lock(mutex_); settledHere()) {
        if (auto looked = looked_.find(path); looked != looked_.end()) {
            if (!looked->second) {
                return std::nullopt;
            }
            if (auto cached = parsed_.find(path); cached != parsed_.end()) {
                return lookUp(cached->second);
            }
        }
    }
    // Every writer replaces the file by a rename, so a file with the identity, size and times of the
    // one parsed before holds the same values: one stat instead of a read and a parse.
    struct stat st {};
    // The parsed copy is dropped too, so that it can't answer once the file is gone.
    if (::stat(path.c_str(), &st) != 0) {
        std::lock_guard lock(mutex_);
        parsed_.erase(path);
        if (settledHere()) {
            looked_[path] = false;
        }
        return std::nullopt;
    }
    // Taken before the file is loaded: if a writer replaces it in between, the stamp is older than
    // the values, and a later stat finds a mismatch and parses again.
    const FileStamp stamp{st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
                          st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    {
        std::lock_guard lock(mutex_);
        if (auto cached = parsed_.find(path); cached != parsed_.end() && cached->second.stamp == stamp) {
            if (settledHere()) {
                looked_[path] = true;
            }
            return lookUp(cached->second);
        }
    }
    // Runs without the mutex, so a slow read doesn't hold up other threads. Two threads may both
    // parse the file; the later insert wins.
    const Loaded loaded = load(path);
    // Nothing is cached for an unreadable file, so the next get tries again.
    if (loaded.state != Loaded::State::readable) {
        return std::nullopt;
    }
    Parsed parsed{stamp, valuesOf(loaded.dictionary.get())};
    // Must come before the move below, which empties parsed.
    std::optional<PrefValue> value = lookUp(parsed);
    std::lock_guard lock(mutex_);
    parsed_.insert_or_assign(path, std::move(parsed));
    if (settledHere()) {
        looked_[path] = true;
    }
    return value;
}

// The caller must hold mutex_.
bool PlistPreferences::settledHere() const {
    return settledDepth_ > 0 && settledBy_ == std::this_thread::get_id();
}

// Spans nest within a thread: two begins need two ends before the looks are forgotten.
void PlistPreferences::beginSettled() {
    std::lock_guard lock(mutex_);
    if (settledDepth_ == 0) {
        settledBy_ = std::this_thread::get_id();
        looked_.clear();
    }
    // Another thread's span while one is open settles nothing: its reads look afresh.
    if (settledBy_ == std::this_thread::get_id()) {
        ++settledDepth_;
    }
}

void PlistPreferences::endSettled() {
    std::lock_guard lock(mutex_);
    // An end from a thread that doesn't own the span is ignored, just as its begin was.
    if (settledDepth_ > 0 && settledBy_ == std::this_thread::get_id() && --settledDepth_ == 0) {
        looked_.clear();
    }
}

void PlistPreferences::set(std::string_view domain, std::string_view key, PrefValue value) {
    std::lock_guard lock(mutex_);
    staged_[std::string(domain)][std::string(key)] = std::move(value);
}

void PlistPreferences::remove(std::string_view domain, std::string_view key) {
    std::lock_guard lock(mutex_);
    // The empty value marks a removal; erasing the entry instead would let the file's value show
    // through.
    staged_[std::string(domain)][std::string(key)] = std::nullopt;
}

// mutex_ is held through the whole write, so reads in this process that need it wait. Without
// staged changes the disk isn't touched.
std::optional<std::string> PlistPreferences::synchronise(std::string_view domain) {
    std::lock_guard lock(mutex_);
    auto found = staged_.find(domain);
    if (found == staged_.end()) {
        return std::nullopt;
    }
    const Staged changes = std::move(found->second);
    staged_.erase(found);
    // The file is about to change, so a settled span must look again. parsed_ can stay, because
    // the new file gets a different stamp.
    looked_.clear();
    if (changes.empty()) {
        return std::nullopt;
    }
    const std::string path = fileOf(domain);
    if (path.empty()) {
        return "\"" + std::string(domain) + "\" cannot name a preferences domain";
    }
    if (!makePrivateFolders(folder_)) {
        return folder_ + ": " + errorText(errno);
    }
    const FolderLock folderLock(folder_);
    if (!folderLock.held()) {
        return folder_ + ": " + errorText(errno);
    }
    // Read again under the folder lock, so keys that another process has written since are kept.
    // With a=1 and b=2 on disk and a=3 staged, the result is a=3 and b=2.
    Loaded current = load(path);
    struct stat st {};
    // Only a regular file is moved aside; lstat keeps a link from passing for one.
    if (current.state == Loaded::State::unreadable && ::lstat(path.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
        // Keep what cannot be read for the user to look at instead of silently overwriting it.
        ::rename(path.c_str(), (path + ".corrupt").c_str());
    }
    // release() hands the loaded tree over, so it has one owner and is freed once.
    Plist dictionary(current.state == Loaded::State::readable ? current.dictionary.release()
                                                              : plist_new_dict());
    for (const auto& [key, value] : changes) {
        if (value) {
            // The dictionary takes ownership of the new node.
            plist_dict_set_item(dictionary.get(), key.c_str(), nodeOf(*value));
        } else if (plist_dict_get_item(dictionary.get(), key.c_str()) != nullptr) {
            plist_dict_remove_item(dictionary.get(), key.c_str());
        }
    }
    auto error = replaceFile(path, dictionary.get());
    // Only a rename that has happened needs flushing.
    if (!error) {
        folderLock.flush();
    }
    return error;
}

std::optional<std::string> PlistPreferences::removeDomain(std::string_view domain) {
    std::lock_guard lock(mutex_);
    // Staged changes go first, or a later synchronise would bring the domain back.
    staged_.erase(std::string(domain));
    looked_.clear();
    const std::string path = fileOf(domain);
    if (path.empty()) {
        return "\"" + std::string(domain) + "\" cannot name a preferences domain";
    }
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0) {
        return std::nullopt; // no folder, no domain
    }
    // Keeps the deletion from falling between another writer's load and rename, which would
    // restore the old values.
    const FolderLock folderLock(folder_);
    // A file that is already gone counts as success.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return path + ": " + errorText(errno);
    }
    return std::nullopt;
}

// Asks the dictionary itself, so a key holding an array counts as present although get returns
// nothing for it.
bool PlistPreferences::contains(std::string_view domain, std::string_view key) {
    const std::string path = fileOf(domain);
    if (path.empty()) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        if (auto staged = staged_.find(domain); staged != staged_.end()) {
            if (auto change = staged->second.find(key); change != staged->second.end()) {
                return change->second.has_value();
            }
        }
    }
    const Loaded loaded = load(path);
    return loaded.state == Loaded::State::readable &&
           plist_dict_get_item(loaded.dictionary.get(), std::string(key).c_str()) != nullptr;
}

// A missing or unreadable file contributes nothing, which leaves the staged values alone.
std::map<std::string, PrefValue> PlistPreferences::values(std::string_view domain) {
    std::map<std::string, PrefValue> all;
    const std::string path = fileOf(domain);
    if (path.empty()) {
        return all;
    }
    const Loaded loaded = load(path);
    if (loaded.state == Loaded::State::readable) {
        const auto stored = valuesOf(loaded.dictionary.get());
        all.insert(stored.begin(), stored.end());
    }
    // Laid over the file's values last, so that staged values replace them and staged removals
    // erase them.
    std::lock_guard lock(mutex_);
    if (auto staged = staged_.find(domain); staged != staged_.end()) {
        for (const auto& [key, value] : staged->second) {
            if (value) {
                all.insert_or_assign(key, *value);
            } else {
                all.erase(key);
            }
        }
    }
    return all;
}

} // namespace owl
