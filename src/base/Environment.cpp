/*
 * Reads the process environment, keeping a variable set to nothing apart from one that is not set.
 */
#include "base/Environment.h"

#include <cstdlib>

namespace owl {

std::optional<std::string> processEnv(std::string_view name) {
    // getenv needs a terminated string, which a view does not promise.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace owl
