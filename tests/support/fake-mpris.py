#!/usr/bin/python3
# Stand-in MPRIS players on the bus DBUS_SESSION_BUS_ADDRESS names, for the media rule's tests. Each
# argument NAME owns org.mpris.MediaPlayer2.NAME; its PlaybackStatus is the text of the file NAME in
# the folder given first ("Stopped" when there is none), read at each question; when that file
# changes (looked at every 50 ms), the player says so with PropertiesChanged. A NAME ending in
# ".mute" owns its name but answers no property; one ending in ".hang" writes "asked-NAME" there and
# answers after 5 seconds (the whole stand-in waits meanwhile). It writes "ready" there once it owns every name.
import os
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

folder = sys.argv[1]
DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])


class Players(dbus.service.Object):
    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v",
                         destination_keyword="destination")
    def Get(self, interface, prop, destination=None):
        name = str(destination)[len("org.mpris.MediaPlayer2."):]
        if name.endswith(".hang"):
            open(os.path.join(folder, "asked-" + name), "w").close()
            time.sleep(5)
        if name.endswith(".mute") or interface != "org.mpris.MediaPlayer2.Player" or prop != "PlaybackStatus":
            raise dbus.exceptions.DBusException("no such property",
                                                name="org.freedesktop.DBus.Error.UnknownProperty")
        return dbus.String(status(name))

    @dbus.service.signal("org.freedesktop.DBus.Properties", signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


def status(name):
    try:
        with open(os.path.join(folder, name)) as state:
            return state.read().strip()
    except OSError:
        return "Stopped"


players = Players(bus, "/org/mpris/MediaPlayer2")
names = [dbus.service.BusName("org.mpris.MediaPlayer2." + name, bus) for name in sys.argv[2:]]
said = {name: status(name) for name in sys.argv[2:]}


def tell():
    for name in said:
        now = status(name)
        if now != said[name]:
            said[name] = now
            players.PropertiesChanged("org.mpris.MediaPlayer2.Player", {"PlaybackStatus": dbus.String(now)},
                                      dbus.Array([], signature="s"))
    return True


GLib.timeout_add(50, tell)
open(os.path.join(folder, "ready"), "w").close()
GLib.MainLoop().run()
