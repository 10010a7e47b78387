/*
 * Keeps preferences in two layers: set and remove only stage a change, and synchronise moves a
 * domain's staged changes into domains. Reads look at the staged layer first, so a caller sees its
 * own changes before they are written, while a test inspecting domains sees only what was stored.
 * One mutex guards each method.
 */
#pragma once

#include "platform/PreferencesStore.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace owl::test {

// An in-memory store with the staging rules of the real one; counts what was written.
class FakePreferences final : public PreferencesStore {
public:
    std::optional<PrefValue> get(std::string_view domain, std::string_view key) override {
        std::lock_guard lock(mutex_);
        ++reads;
        const auto& staged = staged_[std::string(domain)];
        // A staged removal is an entry holding nullopt, so finding it answers "no value" and hides
        // the stored one. Only a key with no staged entry falls through to domains.
        if (auto change = staged.find(std::string(key)); change != staged.end()) {
            return change->second;
        }
        // Indexing creates an empty map for an unknown domain, so a domain's presence in domains
        // does not prove anything was stored.
        const auto& stored = domains[std::string(domain)];
        auto found = stored.find(std::string(key));
        return found == stored.end() ? std::nullopt : std::optional<PrefValue>(found->second);
    }
    void set(std::string_view domain, std::string_view key, PrefValue value) override {
        std::lock_guard lock(mutex_);
        ++changes;
        staged_[std::string(domain)][std::string(key)] = std::move(value);
    }
    void remove(std::string_view domain, std::string_view key) override {
        std::lock_guard lock(mutex_);
        ++changes;
        staged_[std::string(domain)][std::string(key)] = std::nullopt;
    }
    std::optional<std::string> synchronise(std::string_view domain) override {
        std::lock_guard lock(mutex_);
        auto& staged = staged_[std::string(domain)];
        if (!staged.empty()) {
            // Counted before failWrites is looked at, so a failed attempt with staged changes
            // counts too; an empty one does not.
            ++writes;
        }
        if (failWrites) {
            // Like the real store: the staged changes are dropped.
            staged.clear();
            return "disk full";
        }
        for (auto& [key, value] : staged) {
            if (value) {
                domains[std::string(domain)][key] = *value;
            } else {
                domains[std::string(domain)].erase(key);
            }
        }
        staged.clear();
        return std::nullopt;
    }
    std::optional<std::string> removeDomain(std::string_view domain) override {
        std::lock_guard lock(mutex_);
        // Takes effect at once, without synchronise, and ignores failWrites. Staged changes go
        // too, or a later synchronise would bring the domain back.
        staged_.erase(std::string(domain));
        domains.erase(std::string(domain));
        removedDomains.emplace_back(domain);
        return std::nullopt;
    }

    // What is stored, by domain and key.
    std::map<std::string, std::map<std::string, PrefValue>> domains;
    int reads = 0;
    int changes = 0;
    int writes = 0; // synchronisations that had changes to write
    bool failWrites = false;
    std::vector<std::string> removedDomains;

private:
    std::mutex mutex_;
    std::map<std::string, std::map<std::string, std::optional<PrefValue>>> staged_;
};

} // namespace owl::test
