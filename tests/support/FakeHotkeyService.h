#pragma once

#include "platform/HotkeyService.h"

#include <vector>

namespace owl::test {

// Answers registrations with the statuses the test queues (0 once they run out); press() plays the
// user pressing the combination.
class FakeHotkeyService final : public HotkeyService {
public:
    void installHandler(std::function<void()> onPress) override {
        handler = std::move(onPress);
        ++handlersInstalled;
    }
    std::int32_t registerKey(const HotkeyCombo& combo) override {
        combos.push_back(combo);
        if (statuses.empty()) {
            return 0;
        }
        const std::int32_t status = statuses.front();
        statuses.erase(statuses.begin());
        return status;
    }
    bool bound() const override { return stillBound; }
    void press() {
        if (handler) {
            handler();
        }
    }

    std::vector<std::int32_t> statuses;
    std::vector<HotkeyCombo> combos;
    std::function<void()> handler;
    int handlersInstalled = 0;
    bool stillBound = true; // false: the desktop answered later that it bound nothing
};

} // namespace owl::test
