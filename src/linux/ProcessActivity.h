#pragma once

#include "platform/Activity.h"

#include <mutex>
#include <set>

namespace owl {

// Linux does not throttle background processes the way an app-nap scheduler does, so the activity is
// a record of who holds one; what keeps the machine up is the sleep setting itself.
class ProcessActivity final : public Activity {
public:
    Token begin(std::string_view reason) override;
    void end(Token token) override;
    // How many activities are held now.
    std::size_t held() const;

private:
    mutable std::mutex mutex_;
    std::set<Token> tokens_;
    Token next_ = 1;
};

} // namespace owl
