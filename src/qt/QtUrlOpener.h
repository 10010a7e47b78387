#pragma once

#include "platform/UrlOpener.h"

namespace owl {

// Opens addresses through the desktop's URL handler (xdg-open on Linux).
class QtUrlOpener final : public UrlOpener {
public:
    bool open(const std::string& address) override;
};

} // namespace owl
