#pragma once

#include "platform/Network.h"

#include <memory>

namespace owl::test {

// A network whose monitors report what the test says, on the test's thread.
class FakeNetwork final : public Network {
public:
    std::unique_ptr<PathMonitor> pathMonitor() override {
        ++made;
        if (!available) {
            return nullptr;
        }
        return std::make_unique<Monitor>(*this);
    }

    // Sends one report to the running monitor, as the platform would from its own thread.
    void report(bool satisfied) {
        if (handler && !cancelled) {
            handler(satisfied);
        }
    }

    bool available = true;
    bool startSucceeds = true;
    int made = 0;
    bool started = false;
    bool cancelled = false;
    PathMonitor::Handler handler;

private:
    class Monitor final : public PathMonitor {
    public:
        explicit Monitor(FakeNetwork& network) : network_(network) {}
        ~Monitor() override { cancel(); }
        bool start(Handler handler) override {
            if (!network_.startSucceeds) {
                return false;
            }
            network_.started = true;
            network_.handler = std::move(handler);
            return true;
        }
        void cancel() override {
            if (network_.started) {
                network_.cancelled = true;
            }
        }

    private:
        FakeNetwork& network_;
    };
};

} // namespace owl::test
