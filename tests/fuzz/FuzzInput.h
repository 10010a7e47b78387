#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace owl::fuzz {

// Stops the run with a crash report when a property of the code under test does not hold.
inline void require(bool holds) {
    if (!holds)
        std::abort();
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Two texts from one input, split at the first NUL byte.
inline std::pair<std::string_view, std::string_view> twoTexts(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = asText(data, size);
    const auto split = text.find('\0');
    if (split == std::string_view::npos)
        return {text, {}};
    return {text.substr(0, split), text.substr(split + 1)};
}

// Takes the next plain value out of the input; zero once it runs out.
template <typename T>
T take(const std::uint8_t*& data, std::size_t& size) {
    T value{};
    const std::size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace owl::fuzz
