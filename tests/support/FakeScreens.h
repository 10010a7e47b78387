#pragma once

#include "platform/LocalTime.h"
#include "platform/Screens.h"

#include <cmath>
#include <cstdio>

namespace owl::test {

// One 1440 x 900 screen with a 24-point menu bar, unless the test sets others.
class FakeScreens final : public Screens {
public:
    std::vector<Screen> screens() const override { return list; }
    std::optional<std::size_t> mainScreen() const override { return main; }
    std::optional<Point> mouseLocation() const override { return mouse; }

    std::vector<Screen> list{Screen{Rect{0, 0, 1440, 900}, Rect{0, 24, 1440, 876}}};
    std::optional<std::size_t> main = 0;
    std::optional<Point> mouse;
};

// Writes times of day as UTC "H:MM", so tests need no locale.
class FakeLocalTime final : public LocalTime {
public:
    std::string shortTime(double wallSeconds) const override {
        const long long s = static_cast<long long>(std::floor(wallSeconds));
        const long long day = ((s % 86400) + 86400) % 86400;
        char text[16];
        std::snprintf(text, sizeof text, "%lld:%02lld", day / 3600, (day / 60) % 60);
        return text;
    }
    // UTC, as the short times are: 1970-01-01 was a Thursday.
    WeekTime weekTime(double wallSeconds) const override {
        const long long s = static_cast<long long>(std::floor(wallSeconds));
        const long long days = s >= 0 ? s / 86400 : (s - 86399) / 86400;
        return {static_cast<int>(((days + 4) % 7 + 7) % 7), static_cast<int>((s - days * 86400) / 60)};
    }
};

} // namespace owl::test
