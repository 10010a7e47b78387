#!/usr/bin/env python3
"""The app on a real Wayland desktop: sway, headless, with swaybar as the tray host, and a stand-in
notification server, all on a private session bus.

Checks that the tray icon stands out (contrast 3:1 or more) on a dark and on a light bar, that choosing
"Stay awake with the lid closed" in the menu over D-Bus (as swaybar's menu would) switches the app on
and puts its notice on the desktop, and that the tray's Activate opens the menu over a floating window
of the app's own, never a window sway tiles over the screen, and that this window goes when the menu
closes. Exits 77 (skipped) where sway, grim, wtype or Qt's Wayland plugin is missing, and as root,
whom sway refuses; the suite's run as an ordinary user covers it.
Usage: tests/process/sway-desktop.py build/dev/Owlstay.app/Contents/MacOS/Owlstay SOURCE_DIR
"""
import glob, json, os, shutil, subprocess, sys, tempfile, time

NOTIFICATIONS_XML = """<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method>
</interface></node>"""


def notifier(address, record):
    """A notification server that writes each notification's summary to record, a line each."""
    import dbus, dbus.service, dbus.mainloop.glib
    from gi.repository import GLib
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)

    class Server(dbus.service.Object):
        count = 0

        @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i", out_signature="u")
        def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
            Server.count += 1
            with open(record, "a") as f:
                f.write("%s | %s | %s\n" % (app, summary, hints.get("desktop-entry", "")))
            return dbus.UInt32(Server.count)

        @dbus.service.method("org.freedesktop.Notifications", out_signature="as")
        def GetCapabilities(self):
            return ["body"]

        @dbus.service.method("org.freedesktop.Notifications", out_signature="ssss")
        def GetServerInformation(self):
            return ("stand-in", "owlstay tests", "1", "1.2")

        @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s")
        def Introspect(self):
            return NOTIFICATIONS_XML

    name = dbus.service.BusName("org.freedesktop.Notifications", bus)  # noqa: F841
    Server(bus, "/org/freedesktop/Notifications")
    GLib.MainLoop().run()


if len(sys.argv) == 4 and sys.argv[1] == "--notifier":
    notifier(sys.argv[2], sys.argv[3])
    sys.exit(0)


def skip(why):
    print("skipped: " + why)
    sys.exit(77)


APP, SOURCE = sys.argv[1], sys.argv[2]
if os.geteuid() == 0:
    skip("sway refuses to run as root; the suite's run as an ordinary user covers this")
missing = [t for t in ["sway", "swaybar", "swaymsg", "grim", "wtype", "dbus-daemon", "dbus-send"] if shutil.which(t) is None]
try:
    import dbus  # noqa: F401
    import gi  # noqa: F401
except ImportError:
    missing.append("python3-dbus and python3-gi")
if not glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"):
    missing.append("qt6-wayland")
if missing:
    skip("needs " + ", ".join(missing))

WIDTH, HEIGHT = 1024, 640
failures = []


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures.append(what)


def wait_for(probe, seconds=15):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.2)
    return probe()


def luminance(rgb):
    def channel(c):
        c /= 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


work = tempfile.mkdtemp(prefix="owl-sway-")
procs = []
try:
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--print-address", "--nofork"], stdout=subprocess.PIPE,
                              text=True)
    procs.append(daemon)
    address = daemon.stdout.readline().strip()
    notices = os.path.join(work, "notices")
    procs.append(subprocess.Popen([sys.executable, __file__, "--notifier", address, notices]))
    runtime = os.path.join(work, "run")
    os.mkdir(runtime, 0o700)
    config = os.path.join(work, "sway.conf")
    with open(config, "w") as f:
        f.write("output HEADLESS-1 resolution %dx%d\n" % (WIDTH, HEIGHT) +
                "bar {\n id owlbar\n position top\n tray_output *\n colors {\n  background #1e1e1e\n }\n}\n")
    base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "XDG_RUNTIME_DIR": runtime,
            "DBUS_SESSION_BUS_ADDRESS": address}
    sway_env = dict(base, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
    procs.append(subprocess.Popen(["sway", "-c", config], env=sway_env, stdout=subprocess.DEVNULL,
                                  stderr=open(os.path.join(work, "sway.log"), "w")))
    sockets = wait_for(lambda: glob.glob(os.path.join(runtime, "wayland-*[0-9]")) and
                       glob.glob(os.path.join(runtime, "sway-ipc.*")))
    if not sockets:
        print(open(os.path.join(work, "sway.log")).read(), file=sys.stderr)
        raise SystemExit("sway did not start")
    wayland = os.path.basename(glob.glob(os.path.join(runtime, "wayland-*[0-9]"))[0])
    desk = dict(base, WAYLAND_DISPLAY=wayland, SWAYSOCK=glob.glob(os.path.join(runtime, "sway-ipc.*"))[0])

    def run(*argv):
        return subprocess.run(list(argv), env=desk, capture_output=True, text=True, timeout=30)

    def bus(*argv):
        return run("dbus-send", "--session", "--print-reply", *argv).stdout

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
    # The source tree's icons stand in for the package's, the symbolic ones included.
    app_env = dict(desk, XDG_SESSION_TYPE="wayland", XDG_DATA_DIRS=os.path.join(SOURCE, "data") + ":/usr/share", XDG_STATE_HOME=os.path.join(work, "state"),
                   XDG_DATA_HOME=os.path.join(work, "data"), XDG_CONFIG_HOME=os.path.join(work, "config"),
                   OWL_DRY_SLEEP="1", OWL_DRY_TOOLS=tools, OWL_SUPPORT_DIR=os.path.join(work, "support"))
    app_env.pop("SWAYSOCK")
    app = subprocess.Popen([APP], env=app_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(app)

    def item():
        out = bus("--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                  "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierWatcher",
                  "string:RegisteredStatusNotifierItems")
        names = [w.strip('"') for w in out.split() if w.startswith('":')]
        return names[0].split("/")[0] if names else None

    sender = wait_for(item)
    check(sender is not None, "the app's item is registered with swaybar")
    if sender is None:
        raise SystemExit(1)
    # First start opens setup; it is not what this test looks at.
    time.sleep(1.5)
    run("swaymsg", "[app_id=app.owlstay] kill")

    def grab(region):
        out = subprocess.run(["grim", "-t", "ppm", "-g", region, "-"], env=desk, capture_output=True, timeout=30)
        data = out.stdout
        # P6: magic, width, height, maximum, one whitespace, then the pixels.
        fields = data.split(maxsplit=4)
        if len(fields) < 5 or fields[0] != b"P6":
            return []
        raw = fields[4]
        return [tuple(raw[i:i + 3]) for i in range(0, len(raw) - 2, 3)]

    def stand_out(bar):
        """The most any pixel at the bar's right end, where the tray is, stands out from the bar."""
        region = "%d,2 40x16" % (WIDTH - 40)
        pixels = grab(region)
        return max((contrast(p, bar) for p in pixels), default=0.0)

    dark, light = (0x1e, 0x1e, 0x1e), (0xee, 0xee, 0xee)
    wait_for(lambda: stand_out(dark) >= 3.0, 10)
    check(stand_out(dark) >= 3.0, "the asleep icon stands out from a dark bar (%.1f:1)" % stand_out(dark))

    # The menu as swaybar's would use it: the item's dbusmenu, "clicked" on the switch.
    menu_path = bus("--dest=" + sender, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                    "string:org.kde.StatusNotifierItem", "string:Menu").split()[-1].strip('"')
    layout = bus("--dest=" + sender, menu_path, "com.canonical.dbusmenu.GetLayout", "int32:0", "int32:-1",
                  "array:string:label")
    lines = layout.splitlines()
    switch_id = None
    for i, line in enumerate(lines):
        if '"Stay awake with the lid closed"' in line:
            for back in range(i, -1, -1):
                if lines[back].strip().startswith("int32"):
                    switch_id = lines[back].split()[-1]
                    break
            break
    check(switch_id is not None, "the menu has \"Stay awake with the lid closed\"")
    if switch_id is not None:
        bus("--dest=" + sender, menu_path, "com.canonical.dbusmenu.Event", "int32:" + switch_id,
            "string:clicked", "variant:int32:0", "uint32:0")
    on = wait_for(lambda: open(state).read().strip() == "1")
    check(bool(on), "choosing it in the menu switched keeping awake on")
    shown = wait_for(lambda: os.path.exists(notices) and "Awake with the lid closed" in open(notices).read())
    check(bool(shown), "its notice reached the desktop's notification service")
    if shown:
        check("Owlstay | Awake with the lid closed | app.owlstay" in open(notices).read(),
              "the notification names the app and its desktop entry")

    run("swaymsg", "bar owlbar colors background #eeeeee")
    wait_for(lambda: stand_out(light) >= 3.0, 5)
    check(stand_out(light) >= 3.0, "the awake icon stands out from a light bar (%.1f:1)" % stand_out(light))

    # Activate, as swaybar sends for a left click: a menu, never a tiled window.
    bus("--dest=" + sender, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", "int32:%d" % (WIDTH - 10),
        "int32:10")

    def windows():
        tree = json.loads(run("swaymsg", "-t", "get_tree").stdout or "{}")
        found = []

        def walk(node):
            if node.get("app_id") == "app.owlstay":
                found.append(node.get("type"))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        return found

    wait_for(lambda: len(windows()) >= 2, 5)
    kinds = windows()
    check(bool(kinds) and all(k == "floating_con" for k in kinds),
          "Activate opened the menu over a floating window, nothing tiled (%s)" % kinds)

    # Escape closes the menu, and the window opened to carry it goes with it.
    run("wtype", "-k", "Escape")
    wait_for(lambda: not windows(), 5)
    check(not windows(), "the menu closed, its window went with it (%s)" % windows())
finally:
    for p in reversed(procs):
        p.terminate()
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
    log = os.path.join(work, "state/Owlstay/Owlstay.log")
    if failures and os.path.exists(log):
        print(open(log).read(), file=sys.stderr)
    shutil.rmtree(work, ignore_errors=True)
sys.exit(1 if failures else 0)
