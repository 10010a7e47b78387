#pragma once

#include "platform/Browser.h"

namespace owl {

// Opens addresses through the desktop's URL handler (xdg-open and friends).
class QtBrowser final : public Browser {
public:
    bool open(const std::string& url) override;
};

} // namespace owl
