#pragma once

#include <string>

namespace owl {

// The development renderer: draws the app's pictures, notices and windows into PNG files in folder
// (a default folder in the working directory when it is empty), without a display and without
// touching the user's state. Creates the application object itself (offscreen when no display can
// be reached). Answers the exit status: 0 when every file was written.
int runSnapshotRenderer(int argc, char** argv, const std::string& folder);

// The same with the application object already there.
int renderSnapshots(const std::string& folder);

} // namespace owl
