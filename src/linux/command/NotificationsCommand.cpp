// notifications: whether the app's notices also go to the desktop's notification service.
#include "base/Names.h"
#include "base/Translation.h"
#include "linux/PlistPreferences.h"
#include "linux/command/Outcome.h"
#include "linux/command/Places.h"
#include "linux/command/Verbs.h"

#include <cstdio>

namespace owl::command {

int notifications(const std::vector<std::string>& arguments) {
    if (arguments.size() > 1) {
        // TRANSLATORS: 'notifications', 'on' and 'off' are as typed.
        failUsage(tr("too many arguments: notifications takes on or off"));
    }
    if (!arguments.empty() && arguments[0] != "on" && arguments[0] != "off") {
        // TRANSLATORS: %s is what the user typed; 'notifications', 'on' and 'off' are as typed.
        failUsage(fill(tr("unknown argument: %s (notifications takes on or off)"), {arguments[0]}));
    }
    PlistPreferences preferences(places().preferencesFolder);
    if (arguments.empty()) {
        // As the app reads it: on only when it is the boolean true.
        const auto value = preferences.get(Names::bundleID, Names::desktopNotificationsKey);
        if (value && std::holds_alternative<bool>(*value) && std::get<bool>(*value)) {
            std::puts(tr(
                "Desktop notifications: on (every notice also goes to the desktop's notification service)"));
        } else {
            std::puts(tr("Desktop notifications: off (notices show at the tray icon, and go to the desktop's "
                         "notification service only where they can't)"));
        }
        return Status::ok;
    }
    preferences.set(Names::bundleID, Names::desktopNotificationsKey, arguments[0] == "on");
    if (preferences.synchronise(Names::bundleID)) {
        fail(tr("couldn't change the setting in Owlstay's preferences; it is as it was"));
    }
    // TRANSLATORS: the setting as changed.
    std::puts(arguments[0] == "on" ? tr("Desktop notifications: on") : tr("Desktop notifications: off"));
    return Status::ok;
}

} // namespace owl::command
