#!/usr/bin/env python3
"""The tray icon as a StatusNotifierItem host that recolours symbolic icons (KDE's) sees it: by its
symbolic theme name, which the host recolours to its panel, and by the desktop file's name, which its
windows' class is too.

Starts a private session bus with a stand-in StatusNotifierWatcher (this script run with --watcher),
Xvfb, and the app in test mode with the source tree's icons on XDG_DATA_DIRS; reads the registered
item's IconName over D-Bus, then switches the app on (SIGUSR1) and reads it again. Exits 77 (skipped)
when a tool is missing, 1 when the name is not the themed one.
Usage: tests/process/sni-icon-name.py build/dev/Owlstay.app/Contents/MacOS/Owlstay SOURCE_DIR
"""
import os, shutil, signal, subprocess, sys, tempfile, time

from xvfb import start_xvfb

WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
</interface></node>"""


def watcher(address, record):
    import ctypes
    import dbus, dbus.service, dbus.mainloop.glib
    # Named as KDE's host is, one that recolours symbolic icons (PR_SET_NAME).
    ctypes.CDLL(None).prctl(15, b"plasmashell", 0, 0, 0)
    from gi.repository import GLib
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    props = {"IsStatusNotifierHostRegistered": dbus.Boolean(True), "ProtocolVersion": dbus.Int32(0),
             "RegisteredStatusNotifierItems": dbus.Array([], signature="s")}

    class Watcher(dbus.service.Object):
        @dbus.service.method("org.kde.StatusNotifierWatcher", in_signature="s", sender_keyword="sender")
        def RegisterStatusNotifierItem(self, service, sender=None):
            with open(record, "a") as f:
                f.write("%s %s\n" % (sender, service))

        @dbus.service.method("org.kde.StatusNotifierWatcher", in_signature="s")
        def RegisterStatusNotifierHost(self, service):
            pass

        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
        def Get(self, interface, name):
            return props[name]

        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
        def GetAll(self, interface):
            return props

        @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s")
        def Introspect(self):
            return WATCHER_XML

    name = dbus.service.BusName("org.kde.StatusNotifierWatcher", bus)
    Watcher(bus, "/StatusNotifierWatcher")
    GLib.MainLoop().run()


if len(sys.argv) == 4 and sys.argv[1] == "--watcher":
    watcher(sys.argv[2], sys.argv[3])
    sys.exit(0)

APP, SOURCE = sys.argv[1], sys.argv[2]
missing = [t for t in ["Xvfb", "dbus-daemon", "dbus-send", "xwininfo"] if shutil.which(t) is None]
try:
    import dbus, gi  # noqa: F401
except ImportError:
    missing.append("python3-dbus and python3-gi")
if missing:
    print("skipped: needs " + ", ".join(missing))
    sys.exit(77)


def item_property(address, sender, name):
    out = subprocess.run(["dbus-send", "--bus=" + address, "--print-reply", "--dest=" + sender, "/StatusNotifierItem",
                          "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierItem",
                          "string:" + name], capture_output=True, text=True)
    if '"' in out.stdout:
        return out.stdout.split('"')[1]
    words = out.stdout.split()
    return words[-1] if words and words[-2:-1] == ["boolean"] else None


def icon_name(address, sender):
    return item_property(address, sender, "IconName")


work = tempfile.mkdtemp(prefix="owl-sni-")
procs = []
ok = False
try:
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--print-address", "--nofork"], stdout=subprocess.PIPE,
                              text=True)
    procs.append(daemon)
    address = daemon.stdout.readline().strip()
    record = os.path.join(work, "items")
    procs.append(subprocess.Popen([sys.executable, __file__, "--watcher", address, record]))
    display = start_xvfb(procs)
    time.sleep(0.5)  # the watcher owns its name before the app looks for it
    runtime = os.path.join(work, "run")
    os.mkdir(runtime, 0o700)
    # A scripted pmset keeps the setting in a file, so switching on works without logind.
    tools = os.path.join(work, "tools")
    os.mkdir(tools)
    state = os.path.join(work, "disablesleep")
    open(state, "w").write("0\n")
    with open(os.path.join(tools, "pmset"), "w") as f:
        f.write("#!/bin/sh\ncase \"$1\" in\n-g) echo 'System-wide power settings:'; "
                "printf ' SleepDisabled\\t\\t%%s\\n' \"$(cat '%s')\";;\n-a) echo \"$3\" > '%s';;\nesac\n"
                % (state, state))
    os.chmod(os.path.join(tools, "pmset"), 0o755)
    env = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=address, QT_QPA_PLATFORM="xcb",
               XDG_DATA_DIRS=os.path.join(SOURCE, "data") + ":/usr/share", XDG_RUNTIME_DIR=runtime,
               XDG_STATE_HOME=os.path.join(work, "state"), XDG_DATA_HOME=os.path.join(work, "data"),
               XDG_CONFIG_HOME=os.path.join(work, "config"), OWL_DRY_SLEEP="1", OWL_DRY_TOOLS=tools,
               OWL_SUPPORT_DIR=os.path.join(work, "support"), HOME=work)
    env.pop("WAYLAND_DISPLAY", None)
    app = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(app)

    def wait_for(want, seconds=15):
        deadline = time.time() + seconds
        name = None
        while time.time() < deadline:
            if os.path.exists(record):
                sender = open(record).read().split()[0]
                name = icon_name(address, sender)
                if name == want:
                    break
            time.sleep(0.3)
        return name

    asleep = wait_for("app.owlstay-asleep-symbolic")
    print("asleep: IconName %s" % asleep)
    os.kill(app.pid, signal.SIGUSR1)  # switch on: the sun
    awake = wait_for("app.owlstay-awake-symbolic")
    print("awake: IconName %s" % awake)
    ok = asleep == "app.owlstay-asleep-symbolic" and awake == "app.owlstay-awake-symbolic"
    # The item is the app by its desktop file's name, as its windows are.
    sender = open(record).read().split()[0]
    item_id = item_property(address, sender, "Id")
    print("item: Id %s" % item_id)
    ok = ok and item_id == "app.owlstay"
    subprocess.run([APP, "--setup"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    windows = ""
    deadline = time.time() + 15
    while time.time() < deadline and '"Owlstay": ("app.owlstay" "app.owlstay")' not in windows:
        time.sleep(0.3)
        windows = subprocess.run(["xwininfo", "-display", display, "-root", "-children"], capture_output=True,
                                 text=True).stdout
    print("setup window: %s" % ('title "Owlstay", class app.owlstay' if ok else windows))
    ok = ok and '"Owlstay": ("app.owlstay" "app.owlstay")' in windows
finally:
    for p in reversed(procs):
        p.terminate()
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
    log = os.path.join(work, "state/Owlstay/Owlstay.log")
    if not ok and os.path.exists(log):
        print(open(log).read(), file=sys.stderr)
    shutil.rmtree(work, ignore_errors=True)
sys.exit(0 if ok else 1)
