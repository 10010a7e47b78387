/*
 * Keeps each URL it is asked to open, including when opens is false and the caller is told of
 * failure.
 */
#pragma once

#include "platform/Browser.h"

#include <string>
#include <vector>

namespace owl::test {

class FakeBrowser final : public Browser {
public:
    bool open(const std::string& url) override {
        opened.push_back(url);
        return opens;
    }
    std::vector<std::string> opened;
    bool opens = true;
};

} // namespace owl::test
