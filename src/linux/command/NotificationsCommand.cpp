// notifications: whether the app's notices also go to the desktop's notification service.
#include "base/Names.h"
#include "linux/PlistPreferences.h"
#include "linux/command/Outcome.h"
#include "linux/command/Places.h"
#include "linux/command/Verbs.h"

#include <cstdio>

namespace owl::command {

// Without an argument it only reports the setting; with one it stores the new value and reports
// that.
int notifications(const std::vector<std::string>& arguments) {
    if (arguments.size() > 1) {
        failUsage("too many arguments: notifications takes on or off");
    }
    if (!arguments.empty() && arguments[0] != "on" && arguments[0] != "off") {
        failUsage("unknown argument: " + arguments[0] + " (notifications takes on or off)");
    }
    // Both argument checks come before this, so a bad argument ends the command before the
    // preferences are opened.
    PlistPreferences preferences(places().preferencesFolder);
    if (arguments.empty()) {
        // As the app reads it: on only when it is the boolean true.
        const auto value = preferences.get(Names::bundleID, Names::desktopNotificationsKey);
        // A missing value, or one of another type such as a string, reports as off. The type test
        // has to come before std::get, which throws when the variant holds something else.
        if (value && std::holds_alternative<bool>(*value) && std::get<bool>(*value)) {
            std::puts(
                "Desktop notifications: on (every notice also goes to the desktop's notification service)");
        } else {
            std::puts("Desktop notifications: off (notices show at the tray icon, and go to the desktop's "
                      "notification service only where they can't)");
        }
        return Status::ok;
    }
    // Only "on" and "off" get this far, so the comparison stores true for the first and false for
    // the second.
    preferences.set(Names::bundleID, Names::desktopNotificationsKey, arguments[0] == "on");
    // A true result here means failure.
    if (preferences.synchronise(Names::bundleID)) {
        fail("couldn't change the setting in Owlstay's preferences; it is as it was");
    }
    std::printf("Desktop notifications: %s\n", arguments[0].c_str());
    return Status::ok;
}

} // namespace owl::command
