/*
 * Judges whether the icon can be seen and converts the verdict to and from text. Parsing compares
 * against iconVisibilityText, so the spellings live in one switch; a new state needs a case there
 * and an entry in the parser's list.
 */
#include "logic/IconVisibility.h"

namespace owl {

std::string_view iconVisibilityText(IconVisibility visibility) {
    switch (visibility) {
    case IconVisibility::showing:
        return "showing";
    case IconVisibility::hidden:
        return "hidden";
    case IconVisibility::unknown:
        return "unknown";
    }
    return "unknown";
}

std::optional<IconVisibility> iconVisibilityFromText(std::string_view text) {
    for (const auto visibility : {IconVisibility::showing, IconVisibility::hidden, IconVisibility::unknown})
        if (text == iconVisibilityText(visibility))
            return visibility;
    return std::nullopt;
}

IconVisibility judgeIconVisibility(int majorVersion, bool windowVisible, bool midpointOnScreen) {
    // Tested first, so both window observations are ignored from this version on.
    if (majorVersion >= 27)
        return IconVisibility::unknown;
    return windowVisible && midpointOnScreen ? IconVisibility::showing : IconVisibility::hidden;
}

} // namespace owl
