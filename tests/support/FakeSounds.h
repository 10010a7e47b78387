/*
 * Plays nothing; each requested name is kept in order, repeats included.
 */
#pragma once

#include "platform/Sounds.h"

#include <string>
#include <vector>

namespace owl::test {

class FakeSounds final : public Sounds {
public:
    void play(std::string_view name) override { played.emplace_back(name); }
    std::vector<std::string> played;
};

} // namespace owl::test
