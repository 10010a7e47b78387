#pragma once

#include "linux/ScreenWay.h"

#include <optional>
#include <string>
#include <vector>

namespace owl::test {

// A way of keeping the screen on that takes, refuses (with refusal as why), or answers only when the
// test says (later); it records every take and release, and loses its hold when the test says.
class FakeScreenWay final : public ScreenWay {
public:
    explicit FakeScreenWay(std::string name) : name_(std::move(name)) {}

    std::string name() const override { return name_; }
    void take(Answer answer) override {
        calls.push_back("take");
        if (later) {
            pending_ = std::move(answer);
            return;
        }
        held_ = !refusal;
        answer(held_, refusal.value_or(""));
    }
    void release() override {
        calls.push_back("release");
        pending_ = nullptr;
        held_ = false;
    }
    bool holding() override { return held_; }

    // Answers a take that waited for it, unless it was released meanwhile.
    void answerNow() {
        if (pending_) {
            held_ = !refusal;
            Answer answer = std::move(pending_);
            pending_ = nullptr;
            answer(held_, refusal.value_or(""));
        }
    }
    void lose() { held_ = false; }

    std::optional<std::string> refusal;
    bool later = false;
    std::vector<std::string> calls;

private:
    std::string name_;
    Answer pending_;
    bool held_ = false;
};

} // namespace owl::test
