"""Xvfb for the process tests written in Python."""
import os, select, subprocess, time


def start_xvfb(procs, log=subprocess.DEVNULL):
    """Xvfb on a display it picks itself (-displayfd), so tests running at once never collide."""
    r, w = os.pipe()
    procs.append(subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-screen", "0", "800x600x24"],
                                  pass_fds=(w,), stderr=log))
    os.close(w)
    data = b""
    deadline = time.time() + 15
    while not data.endswith(b"\n") and time.time() < deadline:
        if select.select([r], [], [], 0.5)[0]:
            chunk = os.read(r, 16)
            if not chunk:
                break
            data += chunk
    os.close(r)
    if not data.strip():
        raise SystemExit("Xvfb did not start")
    return ":" + data.decode().strip()
