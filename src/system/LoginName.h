#pragma once

#include <string>

namespace owl {

// The current user's short login name from the account database; "" when it cannot be read (a name
// no rule accepts).
std::string loginName();

} // namespace owl
