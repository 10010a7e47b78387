#pragma once

#include "owl/BuildSettings.h"

#include <cstddef>
#include <string_view>

namespace owl {

// Fixed identifiers shared by the whole program.
namespace Names {
inline constexpr std::string_view display = "Owlstay";
inline constexpr std::string_view bundleID = "app.owlstay";
inline constexpr std::string_view command = "owlstay";
// The app without Qt, beside the app's executable; the app becomes it where no display exists.
inline constexpr std::string_view agent = "owlstay-agent";
inline constexpr std::string_view site = build::site;
inline constexpr std::string_view updatePage = build::updatePage;
inline constexpr std::string_view version = "1.3.3";
inline constexpr std::string_view maker = build::maker;
inline constexpr std::string_view openedAgain = "app.owlstay.opened-again";
// Posted by a copy started with --setup while another runs: the running one opens setup.
inline constexpr std::string_view setupAgain = "app.owlstay.setup-again";
inline constexpr std::string_view poll = "app.owlstay.poll";
inline constexpr std::string_view reveal = "--reveal";
// The preference that also sends every notice as a desktop notification (a boolean, off when absent).
inline constexpr std::string_view desktopNotificationsKey = "desktopNotifications";
} // namespace Names

// Numeric limits; times are seconds.
namespace Limits {
inline constexpr int batteryFloor = 20;
inline constexpr double hotFor = 60.0;
// An unchanged status document is written again after this long, so "at" never lags more.
inline constexpr double statusRefresh = 60.0;
inline constexpr double hotBattery = 45.0;
inline constexpr double offlineFor = 900.0;
inline constexpr double quietFor = 600.0;
// The longest quiet time a rule may choose: a day.
inline constexpr double longestQuiet = 86400.0;
inline constexpr double freshFor = 2.0;
inline constexpr double pollEvery = 5.0;
// A hold file is a few hundred bytes; anything larger, deeper or longer is not one the command wrote.
inline constexpr long holdFileBytes = 16384;
inline constexpr int holdDepth = 8;
// Longer hold names are cut where they are shown (menu, log, notices, status file).
inline constexpr std::size_t holdNameBytes = 200;
} // namespace Limits

// Exit statuses the helpers agree on with their callers.
namespace Statuses {
// pmset as the user could not switch with the user's own holder (logind refuses this session, or it
// has no runtime folder), or a holder only root may end is on: the root switch through sudo must do it.
inline constexpr int pmsetNeedsRoot = 3;
// Nothing on this machine can hold it awake: no login manager (logind or elogind) answers on the system
// bus. No password helps; the holder and pmset both exit with it.
inline constexpr int noLoginManager = 4;
} // namespace Statuses

} // namespace owl
