#pragma once

#include "platform/Processes.h"

namespace owl::test {

// The user's processes as the test sets them; counts the scans.
class FakeProcessList final : public ProcessList {
public:
    std::shared_ptr<const std::vector<ProcessSeen>> ownProcesses() override {
        ++scans;
        return running ? std::make_shared<const std::vector<ProcessSeen>>(*running) : nullptr;
    }
    // A program by its name, as exec would start it.
    void run(const std::string& name) { running->push_back({name, name, name}); }
    void stop(const std::string& name) {
        std::erase_if(*running, [&](const ProcessSeen& p) { return p.name == name; });
    }

    std::optional<std::vector<ProcessSeen>> running = std::vector<ProcessSeen>{};
    int scans = 0;
};

} // namespace owl::test
