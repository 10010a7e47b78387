#pragma once

#include "platform/Screens.h"

namespace owl {

// The displays as Qt reports them; none in a process without a display.
class QtScreens final : public Screens {
public:
    std::vector<Screen> screens() const override;
    std::optional<std::size_t> mainScreen() const override;
    std::optional<Point> mouseLocation() const override;
};

} // namespace owl
