#pragma once

#include <string>
#include <string_view>

namespace owl {

// bytes read as UTF-8; every ill-formed sequence becomes U+FFFD, so nothing is ever rejected.
std::string utf8Lossy(std::string_view bytes);

// text without leading and trailing white space and line ends (Unicode White_Space); text must be
// valid UTF-8.
std::string trimmed(std::string_view text);

// The last description the system gives for the error number err ("No such file or directory").
std::string errorText(int err);

} // namespace owl
