#pragma once

#include <optional>
#include <string>

namespace owl {

// Application bundles on disk: where this one is, what another one says about itself, and the file
// operations that move one into place. Paths are absolute; errors come back as the system's
// description of what went wrong.
class BundleFiles {
public:
    virtual ~BundleFiles() = default;
    // The running app's bundle folder (".../Owlstay.app").
    virtual std::string bundlePath() = 0;
    // "CFBundleIdentifier" of the bundle at path; absent when there is no readable bundle or no text.
    virtual std::optional<std::string> bundleIdentifier(const std::string& path) = 0;
    // "CFBundleShortVersionString" of the bundle at path; absent the same way.
    virtual std::optional<std::string> bundleVersion(const std::string& path) = 0;
    // Whether anything (file, folder or link) exists at path; also true when a folder on the way may
    // not be searched, since then nothing can be ruled out.
    virtual bool exists(const std::string& path) = 0;
    // Whether the volume holding path reports itself read-only; false on any error.
    virtual bool isReadOnlyVolume(const std::string& path) = 0;
    // Where a bundle the system relocated (translocation) was opened from; path itself otherwise.
    virtual std::string originalLocation(const std::string& path) = 0;
    // Copies the tree at from to to, which must not exist yet; a failed copy leaves nothing at to.
    virtual std::optional<std::string> copyTree(const std::string& from, const std::string& to) = 0;
    // Whether the trees at a and b hold the same names, kinds, file contents and link targets.
    virtual bool sameTree(const std::string& a, const std::string& b) = 0;
    // Moves path into the user's Trash, from where it can be put back.
    virtual std::optional<std::string> moveToTrash(const std::string& path) = 0;
};

} // namespace owl
