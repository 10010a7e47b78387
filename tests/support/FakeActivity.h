/*
 * Hands out tokens counting up from 1 and never reused; those begun but not yet ended stay in
 * held, while reasons keeps the full history.
 */
#pragma once

#include "platform/Activity.h"

#include <set>
#include <string>
#include <vector>

namespace owl::test {

class FakeActivity final : public Activity {
public:
    Token begin(std::string_view reason) override {
        reasons.emplace_back(reason);
        held.insert(next);
        return next++;
    }
    void end(Token token) override { held.erase(token); }
    std::set<Token> held;
    std::vector<std::string> reasons;
    Token next = 1;
};

} // namespace owl::test
