#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace owl {

// Someone the holder keeps the machine awake for: a user, with where their app leaves its lock and
// their holds, and the log the holder tells them in.
struct HolderOwner {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<std::string> lockFiles; // where a running app of theirs holds its lock, by its pid
    std::string holds;
    std::string log;
};

// A line of the askers file: a user and the home the account database gives them, written by the
// switch so the holder itself needs no account lookup.
std::string askerLine(uid_t uid, const std::string& home);

// The users the holder recorded in stateFolder keeps awake for: those its askers file names, read as
// records are; the holder's own user (by $HOME) when the file names none. The own user's places follow
// this process's environment, anyone else's are a session's defaults under their home.
std::vector<HolderOwner> holderOwners(const std::string& stateFolder);

// Whether owner still watches: an Owlstay app of theirs runs, or a hold of theirs is alive by the rule
// the app applies. Read with owner's file rights where the holder is root's, so nothing of theirs is
// read with more.
bool ownerWatches(const HolderOwner& owner, double wallNow);

// Appends message to owner's log, as owner.
void tellOwner(const HolderOwner& owner, const std::string& message);

// How long nobody may watch before the holder lets go, and how often it looks: two minutes and every
// ten seconds, or in test mode OWL_HOLDER_QUIET_MS (looking twelve times as often).
struct HolderPatience {
    std::chrono::milliseconds quiet{120000};
    std::chrono::milliseconds every{10000};
};
HolderPatience holderPatience();

} // namespace owl
