#pragma once

#include <nlohmann/json.hpp>

namespace owl {

// The member key of value when value is an object that has one; the documents the command shows may
// hold anything.
inline const nlohmann::json* jsonMember(const nlohmann::json& value, const char* key) {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

} // namespace owl
