#pragma once

#include <optional>
#include <string_view>

namespace owl {

// Whether the menu-bar icon can be seen.
enum class IconVisibility { showing, hidden, unknown };

// "showing", "hidden" or "unknown", as log lines and the test-mode override spell it.
std::string_view iconVisibilityText(IconVisibility visibility);

// Exactly one of the three texts, case-sensitively; anything else gives none.
std::optional<IconVisibility> iconVisibilityFromText(std::string_view text);

// Showing only when the icon's window is visible and its midpoint on a screen; from major version
// 27 on always unknown.
IconVisibility judgeIconVisibility(int majorVersion, bool windowVisible, bool midpointOnScreen);

} // namespace owl
