/*
 * Reads text values from a bundle's Info.plist through libplist, and works out which bundle folder
 * an executable belongs to. runningBundlePath resolves the process's own executable and leaves the
 * path arithmetic to bundlePathFor.
 */
#include "linux/BundleInfo.h"

#include <plist/plist.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace owl {

namespace {

// An information dictionary is a few kilobytes; anything far larger is not one.
constexpr std::streamoff largestInfo = 1024 * 1024;

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

} // namespace

std::optional<std::string> bundleInfoText(const std::string& bundle, std::string_view key) {
    std::ifstream in(bundle + "/Contents/Info.plist", std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg answers -1 on failure, so this one test covers that, an empty file and an oversized
    // one before any buffer is allocated.
    if (size <= 0 || size > largestInfo) {
        return std::nullopt;
    }
    in.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), size)) {
        return std::nullopt;
    }
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
    // Frees the whole tree on every return below; value is a node inside that tree, so it must not
    // be freed separately.
    const std::unique_ptr<void, PlistFree> root(raw);
    if (raw == nullptr || plist_get_node_type(raw) != PLIST_DICT) {
        return std::nullopt;
    }
    plist_t value = plist_dict_get_item(raw, std::string(key).c_str());
    if (value == nullptr || plist_get_node_type(value) != PLIST_STRING) {
        return std::nullopt;
    }
    char* text = nullptr;
    plist_get_string_val(value, &text);
    if (text == nullptr) {
        return std::nullopt;
    }
    // libplist allocates the text for the caller, so it is copied first and then freed.
    std::string result(text);
    std::free(text);
    return result;
}

std::string bundlePathFor(const std::string& executable) {
    const auto slash = executable.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : executable.substr(0, slash);
    constexpr std::string_view tail = "/Contents/MacOS";
    // The strict comparison keeps the result from being empty: a folder that is exactly
    // "/Contents/MacOS" is returned unchanged.
    if (folder.size() > tail.size() && folder.ends_with(tail)) {
        return folder.substr(0, folder.size() - tail.size());
    }
    return folder;
}

std::string runningBundlePath() {
    char resolved[PATH_MAX];
    if (::realpath("/proc/self/exe", resolved) == nullptr) {
        return ".";
    }
    return bundlePathFor(resolved);
}

} // namespace owl
