#pragma once

#include "platform/Geometry.h"

namespace owl {

// A rectangle on the screens, in points (origin top left, y down): the same shape the notices
// are placed with.
using ScreenRect = Rect;

} // namespace owl
