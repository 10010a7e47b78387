/*
 * Stands in for the about panel: show() displays nothing and appends its two texts, in call order,
 * for the test to read.
 */
#pragma once

#include "platform/AboutPanel.h"

#include <string>
#include <utility>
#include <vector>

namespace owl::test {

class FakeAboutPanel final : public AboutPanel {
public:
    void show(const std::string& credits, const std::string& link) override {
        shown.emplace_back(credits, link);
    }
    std::vector<std::pair<std::string, std::string>> shown;
};

} // namespace owl::test
