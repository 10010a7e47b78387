/*
 * Stands in for the pasteboard by appending each text to a list, oldest first.
 */
#pragma once

#include "platform/Pasteboard.h"

#include <string>
#include <vector>

namespace owl::test {

class FakePasteboard final : public Pasteboard {
public:
    void setText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

} // namespace owl::test
