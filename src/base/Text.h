#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace owl {

// bytes read as UTF-8; every ill-formed sequence becomes U+FFFD, so nothing is ever rejected.
std::string utf8Lossy(std::string_view bytes);

// text without leading and trailing white space and line ends (Unicode White_Space); text must be
// valid UTF-8.
std::string trimmed(std::string_view text);

// text with every control character (C0, DEL and C1) written as an escape ("\n", "\t", "\x1b",
// "\u0085"), so it can never break a line or reach a terminal as a command; text must be valid UTF-8.
std::string escapedControls(std::string_view text);

// text cut to at most maxBytes at a character boundary, ending in "…" when anything was cut; text
// must be valid UTF-8.
std::string cutText(std::string_view text, std::size_t maxBytes);

// The last description the system gives for the error number err ("No such file or directory").
std::string errorText(int err);

} // namespace owl
