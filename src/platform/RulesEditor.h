#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace owl {

// What the rules window works on: the stored list and the live truth of each rule.
struct RulesEditorHooks {
    // The stored rules, as the preferences keep them (a JSON list).
    std::function<std::string()> stored;
    // Stores an edited list; absent on success, else why it was refused or not saved.
    std::function<std::optional<std::string>(const std::string& rules)> store;
    // The ids of the enabled rules whose condition holds now, as the last poll found.
    std::function<std::vector<std::string>()> trueNow;
};

// The window that adds, edits and removes rules.
class RulesEditor {
public:
    virtual ~RulesEditor() = default;
    // Opens the window, or brings it to the front.
    virtual void open(RulesEditorHooks hooks) = 0;
};

} // namespace owl
