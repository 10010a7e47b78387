#!/usr/bin/python3
# A stand-in for logind's inhibitor calls on the bus DBUS_SYSTEM_BUS_ADDRESS names, for the holder's
# process tests. Inhibit hands out the write end of a pipe and lists the caller (its real uid and pid,
# as the bus reports them) until that end is closed, as logind does with its FIFO. Inhibit is refused
# with AccessDenied while the folder given as the only argument holds a file "refuse". It also lists,
# as the holder's lid inhibitor of the caller's user, each pid in that folder's file "listed" (one a
# line), for processes that stand in for a holder. It writes "ready" there once it owns the name.
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

folder = sys.argv[1]
DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
inhibitors = []


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="ssss", out_signature="h",
                         sender_keyword="sender")
    def Inhibit(self, what, who, why, mode, sender=None):
        if os.path.exists(os.path.join(folder, "refuse")):
            raise dbus.exceptions.DBusException("Permission denied",
                                                name="org.freedesktop.DBus.Error.AccessDenied")
        uid = int(bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetConnectionUnixUser", "s", (sender,)))
        pid = int(bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetConnectionUnixProcessID", "s", (sender,)))
        read_end, write_end = os.pipe()
        entry = (str(what), str(who), str(why), str(mode), dbus.UInt32(uid), dbus.UInt32(pid))
        inhibitors.append(entry)

        def dropped(fd, condition):
            os.close(fd)
            inhibitors.remove(entry)
            return False

        GLib.io_add_watch(read_end, GLib.IO_HUP | GLib.IO_ERR, dropped)
        handed = dbus.types.UnixFd(write_end)
        os.close(write_end)
        return handed

    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="", out_signature="a(ssssuu)")
    def ListInhibitors(self):
        stand_ins = []
        try:
            with open(os.path.join(folder, "listed")) as listed:
                for line in listed:
                    if line.strip().isdigit():
                        stand_ins.append(("sleep:handle-lid-switch", "Owlstay", "Keeping awake", "block",
                                          dbus.UInt32(os.getuid()), dbus.UInt32(int(line))))
        except OSError:
            pass
        return dbus.Array(inhibitors + stand_ins, signature="(ssssuu)")


name = dbus.service.BusName("org.freedesktop.login1", bus)
Manager(bus, "/org/freedesktop/login1")
with open(os.path.join(folder, "ready"), "w") as ready:
    ready.write(str(os.getpid()))
GLib.MainLoop().run()
