/*
 * Plays the file system for code that inspects, copies and trashes app bundles. Queries about a
 * bundle and changes to it work on one map keyed by path, so a successful copy shows up in later
 * lookups and a trashed path disappears from them. Scripted failures are checked first and leave
 * that map as it was.
 */
#pragma once

#include "platform/BundleFiles.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace owl::test {

// Bundles and files in memory: each path that exists holds an optional identifier and version and a
// text standing for its whole tree. Records copies and trashings; failures are scripted by path.
class FakeBundleFiles final : public BundleFiles {
public:
    struct Item {
        std::optional<std::string> identifier;
        std::optional<std::string> version;
        std::string tree; // equal texts mean equal trees
    };

    std::string bundlePath() override { return running; }
    std::optional<std::string> bundleIdentifier(const std::string& path) override {
        auto found = items.find(path);
        // An unknown path and a known item without an identifier both give nullopt; exists() tells
        // them apart.
        return found == items.end() ? std::nullopt : found->second.identifier;
    }
    std::optional<std::string> bundleVersion(const std::string& path) override {
        auto found = items.find(path);
        return found == items.end() ? std::nullopt : found->second.version;
    }
    bool exists(const std::string& path) override { return items.contains(path); }
    bool isReadOnlyVolume(const std::string& path) override {
        for (const auto& volume : readOnlyVolumes) {
            // The added slash keeps similar names out: with "/Volumes/Owl" listed,
            // "/Volumes/Owl/a.app" matches, but "/Volumes/Owl 2/a.app" and the mount point itself
            // do not.
            if (path.starts_with(volume + "/")) {
                return true;
            }
        }
        return false;
    }
    std::string originalLocation(const std::string& path) override {
        auto found = relocated.find(path);
        return found == relocated.end() ? path : found->second;
    }
    std::optional<std::string> copyTree(const std::string& from, const std::string& to) override {
        // Noted before any check, so copies holds attempts, failed ones included, whereas trashed
        // holds successes only.
        copies.emplace_back(from, to);
        if (auto failure = copyFailures.find(to); failure != copyFailures.end()) {
            return failure->second;
        }
        // An occupied target is refused rather than overwritten, so a caller replacing a bundle
        // has to move the old one away first.
        if (items.contains(to)) {
            return "“" + to + "” exists";
        }
        auto found = items.find(from);
        if (found == items.end()) {
            return "no such file: " + from;
        }
        items[to] = found->second;
        return std::nullopt;
    }
    bool sameTree(const std::string& a, const std::string& b) override {
        auto first = items.find(a);
        auto second = items.find(b);
        // A missing path equals nothing, not even itself; identifier and version play no part in
        // the comparison.
        return first != items.end() && second != items.end() && first->second.tree == second->second.tree;
    }
    std::optional<std::string> moveToTrash(const std::string& path) override {
        if (auto failure = trashFailures.find(path); failure != trashFailures.end()) {
            return failure->second;
        }
        if (items.erase(path) == 0) {
            return "no such file: " + path;
        }
        trashed.push_back(path);
        return std::nullopt;
    }

    std::string running = "/Users/me/Downloads/Owlstay.app";
    std::map<std::string, Item> items;
    std::map<std::string, std::string> relocated;     // relocated location -> opened-from location
    std::set<std::string> readOnlyVolumes;            // mount points
    std::map<std::string, std::string> copyFailures;  // target -> error
    std::map<std::string, std::string> trashFailures; // path -> error
    std::vector<std::pair<std::string, std::string>> copies;
    std::vector<std::string> trashed;
};

} // namespace owl::test
