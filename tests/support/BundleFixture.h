#pragma once

#include "tests/support/TempDir.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

namespace owl::test {

// Writes a small app bundle at path: an Info.plist with the given identifier and short version (each
// left out when absent), an executable Contents/MacOS/Owlstay holding program, a resource and a link.
inline void makeBundle(const std::string& path, const std::optional<std::string>& identifier,
                       const std::optional<std::string>& version,
                       const std::string& program = "#!/bin/sh\nexit 0\n") {
    std::filesystem::create_directories(path + "/Contents/MacOS");
    std::filesystem::create_directories(path + "/Contents/Resources");
    std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\">\n<dict>\n"
                        "\t<key>CFBundleExecutable</key>\n\t<string>Owlstay</string>\n";
    if (identifier) {
        plist += "\t<key>CFBundleIdentifier</key>\n\t<string>" + *identifier + "</string>\n";
    }
    if (version) {
        plist += "\t<key>CFBundleShortVersionString</key>\n\t<string>" + *version + "</string>\n";
    }
    plist += "</dict>\n</plist>\n";
    writeFile(path + "/Contents/Info.plist", plist);
    writeFile(path + "/Contents/MacOS/Owlstay", program);
    ::chmod((path + "/Contents/MacOS/Owlstay").c_str(), 0755);
    writeFile(path + "/Contents/Resources/owlstay", "#!/bin/sh\necho owl\n");
    std::error_code ignored;
    std::filesystem::create_symlink("../MacOS/Owlstay", path + "/Contents/Resources/app", ignored);
}

} // namespace owl::test
