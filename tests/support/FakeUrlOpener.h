/*
 * Opens nothing: it records each address, even when works is false and the caller is told it
 * failed.
 */
#pragma once

#include "platform/UrlOpener.h"

#include <string>
#include <vector>

namespace owl::test {

class FakeUrlOpener final : public UrlOpener {
public:
    bool open(const std::string& address) override {
        opened.push_back(address);
        return works;
    }
    std::vector<std::string> opened;
    bool works = true;
};

} // namespace owl::test
