#pragma once

namespace owl {

class AdminRunner;
class AppShell;
class Clock;
class HotkeyService;
class Loop;
class Network;
class Notifications;
class PowerSensors;
class PreferencesStore;
class RunningCopies;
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
};

} // namespace owl
