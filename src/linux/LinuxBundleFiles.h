#pragma once

#include "linux/XdgTrash.h"
#include "platform/BundleFiles.h"

namespace owl {

// Bundles on a Linux file system. Linux does not relocate downloaded apps, so a bundle's opened-from
// location is the location itself; the Trash is the freedesktop.org one.
class LinuxBundleFiles final : public BundleFiles {
public:
    // bundle is the running app's bundle folder; dataHome the user's $XDG_DATA_HOME as resolved.
    LinuxBundleFiles(std::string bundle, std::string dataHome);

    std::string bundlePath() override;
    std::optional<std::string> bundleIdentifier(const std::string& path) override;
    std::optional<std::string> bundleVersion(const std::string& path) override;
    bool exists(const std::string& path) override;
    bool isReadOnlyVolume(const std::string& path) override;
    std::string originalLocation(const std::string& path) override;
    std::optional<std::string> copyTree(const std::string& from, const std::string& to) override;
    bool sameTree(const std::string& a, const std::string& b) override;
    std::optional<std::string> moveToTrash(const std::string& path) override;

private:
    std::string bundle_;
    XdgTrash trash_;
};

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else home + "/.local/share".
std::string xdgDataHome(const std::optional<std::string>& variable, const std::string& home);

} // namespace owl
