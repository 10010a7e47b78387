#pragma once

namespace owl {

class AdminRunner;
class AppShell;
class Clock;
class HotkeyService;
class LocalTime;
class Loop;
class Network;
class NoticePanel;
class Notifications;
class PowerSensors;
class PreferencesStore;
class RunningCopies;
class Screens;
class Sounds;
struct ToolTable;

// The roles the platform lends the core, each a small interface of its own. The core keeps
// references only; the platform owns the objects for the life of the process.
struct Platform {
    Loop& loop;
    Clock& clock;
    Notifications& notifications;
    RunningCopies& copies;
    AppShell& shell;
    const ToolTable& tools;
    HotkeyService& hotkeys;
    PowerSensors& power;
    Network& network;
    AdminRunner& admin;
    PreferencesStore& preferences;
    NoticePanel& notices;
    Screens& screens;
    Sounds& sounds;
    LocalTime& localTime;
};

} // namespace owl
