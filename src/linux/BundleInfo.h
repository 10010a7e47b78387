#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace owl {

// The text value of key in the information dictionary (Contents/Info.plist, XML or binary) of the
// bundle at bundle; absent when there is no readable dictionary or the value is not text.
std::optional<std::string> bundleInfoText(const std::string& bundle, std::string_view key);

// The bundle folder that contains executable: ".../X.app" for ".../X.app/Contents/MacOS/X",
// else the executable's own folder.
std::string bundlePathFor(const std::string& executable);

// The bundle of the running executable; "." when it cannot be told.
std::string runningBundlePath();

} // namespace owl
