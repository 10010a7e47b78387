#!/usr/bin/env python3
"""The tray glyph against the panel it sits on: a real XEmbed tray (tint2) on Xvfb, dark then light.

Starts Xvfb, openbox, a tint2 panel whose only item is the tray, and the app in test mode with
private folders; takes screenshots with xwd until the glyph shows, then measures the contrast between
the panel and the pixels that differ from it. Exits 77 (skipped) when a tool is missing, 1 when the
glyph cannot be seen well enough (contrast under 3:1) on either panel. On the light panel it also
clicks the icon (xdotool), which must open the menu above it, and switches on, whose notice must hang
at the icon.

No compositor runs, as under many openbox and tint2 setups: the icon then brings the panel's colour
itself, or the tray would show its transparent pixels as a black square. More pixels differing from the
panel than the glyph covers (most of the icon's 22 x 22) are such a square, and fail too; so does the
square a panel that turned light while the app ran would show, were the icon not redrawn for it.
Usage: tests/process/tray-contrast.py build/dev/Owlstay.app/Contents/MacOS/Owlstay
"""
import os, shutil, signal, struct, subprocess, sys, tempfile, time

from xvfb import start_xvfb

APP = sys.argv[1]
TOOLS = ["Xvfb", "openbox", "tint2", "xwd", "xwininfo", "xdotool"]
missing = [t for t in TOOLS if shutil.which(t) is None]
if missing:
    print("skipped: needs " + ", ".join(missing) + " (apt-get install xvfb openbox tint2 x11-apps x11-utils xdotool)")
    sys.exit(77)

PANEL = 30
CONFIG = """# one tray, nothing else
rounded = 0
border_width = 0
background_color = {colour} 100
border_color = #000000 0
panel_items = S
panel_size = 100% {height}
panel_margin = 0 0
panel_padding = 2 0 2
panel_background_id = 1
panel_position = bottom center horizontal
panel_layer = top
systray_padding = 0 4 4
systray_background_id = 0
systray_sort = ascending
systray_icon_size = 22
"""


def luminance(rgb):
    def lin(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def read_xwd(data):
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bpp, line, ncolours = header[7], header[11], header[12], header[19]
    if bpp not in (24, 32):
        raise SystemExit("unexpected xwd pixel size %d" % bpp)
    step = bpp // 8
    start = header_size + ncolours * 12
    def pixel(x, y):
        o = start + y * line + x * step
        b = data[o:o + step]
        if byte_order == 0:  # least significant byte first: blue, green, red
            return (b[2], b[1], b[0])
        return (b[-3], b[-2], b[-1])
    return width, height, pixel


def measure(shot):
    width, height, pixel = read_xwd(shot)
    rows = range(height - PANEL + 3, height - 3)
    counts = {}
    for y in rows:
        for x in range(width):
            p = pixel(x, y)
            counts[p] = counts.get(p, 0) + 1
    panel = max(counts, key=counts.get)
    # Only the panel's own extent counts: the bare root window may show beside a narrow panel.
    middle = height - PANEL // 2
    columns = [x for x in range(width) if pixel(x, middle) == panel]
    left, right = min(columns), max(columns)
    glyph = [p for y in rows for p in (pixel(x, y) for x in range(left, right + 1))
             if sum(abs(a - b) for a, b in zip(p, panel)) > 60]
    if len(glyph) < 20:
        return panel, None, len(glyph)
    ratios = sorted(contrast(p, panel) for p in glyph)
    # The glyph's body, not its anti-aliased rim: the ratio three quarters of the way up.
    return panel, ratios[len(ratios) * 3 // 4], len(glyph)


def look(name, display, colour, settle):
    """Screenshots until the glyph shows, after settle seconds; whether it reads on the panel."""
    best = (None, None, 0)
    started = time.time()
    while time.time() < started + settle + 13:
        time.sleep(0.5)
        taken = subprocess.run(["xwd", "-root", "-silent", "-display", display], capture_output=True)
        shot = taken.stdout
        if len(shot) < 100:
            continue
        best = measure(shot)
        if time.time() > started + settle and best[1] is not None:
            break
    panel, ratio, count = best
    print("%s panel %s: %d glyph pixels, contrast %s" % (name, panel, count,
                                                         "none" if ratio is None else "%.2f:1" % ratio))
    return ratio is not None and ratio >= 3.0 and count < 22 * 22 * 0.6


def glyph_centre(display):
    """Where the glyph is on the panel: the middle of the pixels that differ from it."""
    shot = subprocess.run(["xwd", "-root", "-silent", "-display", display], capture_output=True).stdout
    width, height, pixel = read_xwd(shot)
    panel = pixel(width - 1, height - PANEL // 2)
    spots = [(x, y) for y in range(height - PANEL + 3, height - 3) for x in range(width)
             if sum(abs(a - b) for a, b in zip(pixel(x, y), panel)) > 60]
    if not spots:
        return None
    return sum(x for x, _ in spots) // len(spots), sum(y for _, y in spots) // len(spots)


def app_windows(display):
    """The app's mapped top-level windows: id to (x, y, width, height)."""
    out = subprocess.run(["xwininfo", "-display", display, "-root", "-children"], capture_output=True,
                         text=True).stdout
    found = {}
    for line in out.splitlines():
        if '("app.owlstay" "app.owlstay")' in line:
            words = line.split()
            size, _, rest = words[-2].partition("+")
            w, h = (int(v) for v in size.split("x"))
            x, y = (int(v) for v in rest.split("+")[:2])
            found[words[0]] = (x, y, w, h)
    return found


def menu_and_notice(display, env, app, app_env):
    """A click on the icon opens the menu above it; a switch's notice hangs at the icon too; starting
    the app again opens its menu there as well."""
    centre = glyph_centre(display)
    if centre is None:
        print("no glyph to click")
        return False
    panel_top = 600 - PANEL
    before = app_windows(display)
    subprocess.run(["xdotool", "mousemove", str(centre[0]), str(centre[1]), "click", "1"], env=env)
    time.sleep(1.5)
    menus = [g for i, g in app_windows(display).items() if i not in before and g[1] + g[3] <= panel_top + 2]
    print("menu after a click on the icon: %s" % (menus or "none"))
    subprocess.run(["xdotool", "key", "Escape"], env=env)
    time.sleep(0.5)
    before = app_windows(display)
    os.kill(app.pid, signal.SIGUSR1)  # switch on
    notices = []
    deadline = time.time() + 5
    while not notices and time.time() < deadline:
        time.sleep(0.2)
        notices = [g for i, g in app_windows(display).items()
                   if i not in before and abs(g[1] + g[3] - panel_top) <= 4 and g[0] <= centre[0] <= g[0] + g[2]]
    print("switch notice at the icon: %s" % (notices or "none"))
    time.sleep(4)  # the notice goes
    before = app_windows(display)
    subprocess.run([APP], env=app_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=15)
    again = []
    deadline = time.time() + 5
    while not again and time.time() < deadline:
        time.sleep(0.2)
        again = [g for i, g in app_windows(display).items()
                 if i not in before and g[1] + g[3] <= panel_top + 2 and g[3] > 60]
    print("menu after starting the app again: %s" % (again or "none"))
    subprocess.run(["xdotool", "key", "Escape"], env=env)
    return bool(menus) and bool(notices) and bool(again)


def run(name, colour, turn_to=None, clicks=False):
    work = tempfile.mkdtemp(prefix="owl-tray-")
    procs = []
    try:
        display = start_xvfb(procs, open(os.path.join(work, "xvfb.log"), "w"))
        env = dict(os.environ, DISPLAY=display, HOME=work)
        env.pop("WAYLAND_DISPLAY", None)
        with open(os.path.join(work, "tint2rc"), "w") as f:
            f.write(CONFIG.format(colour=colour, height=PANEL))
        # tint2 runs its tray under a window manager.
        procs.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(0.5)
        panel = subprocess.Popen(["tint2", "-c", os.path.join(work, "tint2rc")], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(panel)
        time.sleep(1)  # the tray's selection must exist before the app looks for it
        runtime = os.path.join(work, "run")
        os.mkdir(runtime, 0o700)
        app_env = dict(env, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime,
                       XDG_STATE_HOME=os.path.join(work, "state"), XDG_DATA_HOME=os.path.join(work, "data"),
                       XDG_CONFIG_HOME=os.path.join(work, "config"), OWL_DRY_SLEEP="1",
                       OWL_SUPPORT_DIR=os.path.join(work, "support"))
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
        app_env["OWL_DRY_TOOLS"] = tools
        app = subprocess.Popen([APP], env=app_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(app)
        # The app looks at the panel once the tray has embedded its icon (after 1.5 s and 5 s): what a
        # user sees after that is what counts.
        ok = look(name, display, colour, settle=7)
        if turn_to:
            # The panel turns light while the app runs (tint2 reloads its settings on SIGUSR1): the app
            # looks at the panel again within 10 s, and then the icon reads on the new colour.
            with open(os.path.join(work, "tint2rc"), "w") as f:
                f.write(CONFIG.format(colour=turn_to, height=PANEL))
            panel.send_signal(signal.SIGUSR1)
            ok = look(name + ", turned " + turn_to, display, turn_to, settle=14) and ok
        if clicks:
            ok = menu_and_notice(display, env, app, app_env) and ok
        return ok
    finally:
        for p in reversed(procs):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        log = os.path.join(work, "state/Owlstay/Owlstay.log")
        if os.path.exists(log):
            print("".join(l for l in open(log) if "tray" in l), file=sys.stderr)
        shutil.rmtree(work, ignore_errors=True)


ok = run("dark", "#1E1E1E")
ok = run("light", "#F0F0F0", clicks=True) and ok
ok = run("dark", "#1E1E1E", turn_to="#F0F0F0") and ok
sys.exit(0 if ok else 1)
