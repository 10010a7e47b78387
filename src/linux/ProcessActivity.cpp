/*
 * Hands out rising tokens and keeps the held ones in a set, with one mutex guarding both set and
 * counter.
 */
#include "linux/ProcessActivity.h"

namespace owl {

Activity::Token ProcessActivity::begin(std::string_view) {
    std::lock_guard lock(mutex_);
    const Token token = next_++;
    tokens_.insert(token);
    return token;
}

void ProcessActivity::end(Token token) {
    std::lock_guard lock(mutex_);
    // Erasing a token that is not held changes nothing, so ending one twice is harmless.
    tokens_.erase(token);
}

std::size_t ProcessActivity::held() const {
    std::lock_guard lock(mutex_);
    return tokens_.size();
}

} // namespace owl
