#pragma once

#include "platform/Alerts.h"

#include <deque>
#include <functional>
#include <vector>

namespace owl::test {

// Records every alert and answers from a script of button indexes (0 once the script runs out).
class FakeAlerts final : public Alerts {
public:
    int run(const Alert& alert) override {
        shown.push_back(alert);
        if (onShow) {
            onShow(alert);
        }
        if (answers.empty()) {
            return 0;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<Alert> shown;
    std::deque<int> answers;
    std::function<void(const Alert&)> onShow; // what the user does while the alert is up
};

} // namespace owl::test
