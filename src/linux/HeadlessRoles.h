#pragma once

#include "linux/AppAssembly.h"
#include "linux/HeadlessDesktop.h"
#include "linux/HeadlessStatusItem.h"
#include "linux/LocaleTime.h"
#include "linux/ThemeSounds.h"

namespace owl {

// Every desktop role of a process without a display, owned together.
struct HeadlessRoles {
    NoHotkeys hotkeys;
    HeadlessScreens screens;
    ThemeSounds sounds;
    LocaleTime localTime;
    HeadlessUrlOpener browser;
    HeadlessAlerts alerts;
    HeadlessSetupView setupView;
    HeadlessStatusItem statusItem;
    HeadlessPasteboard pasteboard;
    HeadlessAboutPanel about;

    // The roles for the assembly, with the process's own loop, shell and network.
    DesktopRoles roles(Loop& loop, AppShell& shell, Network& network) {
        DesktopRoles out{loop,   shell,     hotkeys,    network,    screens, sounds,  localTime, browser,
                         alerts, setupView, statusItem, pasteboard, about,   nullptr, {},        {}};
        out.makeNotices = [](PreferencesStore&, const std::optional<std::string>&) {
            return std::make_unique<HeadlessNoticePanel>();
        };
        out.readsOnLoop = true;
        return out;
    }
};

} // namespace owl
