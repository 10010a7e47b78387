# shellcheck shell=bash
# Sourced by the bench scripts: runs the built app in test mode in a private set of folders, with
# scripted pmset, ioreg and sudo, so nothing on the machine is switched.

repo=${repo:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}

# bench_bundle PRESET_OR_BUNDLE: sets bundle, app and command; a preset name means build/NAME.
bench_bundle() {
    local given=${1:-dev}
    case $given in
    */Owlstay.app | *Owlstay.app/) bundle=${given%/} ;;
    *) bundle="$repo/build/$given/Owlstay.app" ;;
    esac
    app="$bundle/Contents/MacOS/Owlstay"
    command="$bundle/Contents/Resources/owlstay"
    if [ ! -x "$app" ] || [ ! -x "$command" ] || [ ! -x "$bundle/Contents/Helpers/notifyutil" ]; then
        echo "no complete bundle at $bundle; build it first (targets Owlstay and the helpers)" >&2
        exit 1
    fi
}

# bench_folders: a temp root with the stand-in tools; removed, with anything still running, on exit.
bench_folders() {
    root=$(mktemp -d "${TMPDIR:-/tmp}/owl-bench.XXXXXX")
    mkdir -p "$root/tools" "$root/run" "$root/state" "$root/data" "$root/config" "$root/support"
    chmod 700 "$root/run"
    # sudo runs what it is given; pmset keeps the disablesleep value in a file and reports it.
    cat >"$root/tools/sudo" <<'EOF'
#!/bin/sh
[ "$1" = -n ] && shift
exec "$@"
EOF
    cat >"$root/tools/pmset" <<'EOF'
#!/bin/sh
state=$OWL_FAKE_ROOT/disablesleep
case $* in
-g) printf 'System-wide power settings:\n SleepDisabled\t\t%s\n' "$(cat "$state" 2>/dev/null || echo 0)" ;;
"-a disablesleep 0" | "-a disablesleep 1") printf '%s\n' "$3" >"$state" ;;
esac
EOF
    cat >"$root/tools/ioreg" <<'EOF'
#!/bin/sh
printf '+-o AppleSMC\n  {\n    "AppleClamshellState" = No\n  }\n'
EOF
    # The session's own switch is refused, as in an SSH session: it would take a real logind
    # inhibitor, and the scripted rule above is what test mode switches with.
    cat >"$root/tools/pmset-read" <<'EOF'
#!/bin/sh
echo "pmset: logind does not let this session block sleep; the root switch (sudo) is needed" >&2
exit 3
EOF
    chmod 755 "$root/tools/sudo" "$root/tools/pmset" "$root/tools/pmset-read" "$root/tools/ioreg"
    children=()
    trap bench_cleanup EXIT
    trap 'exit 130' INT TERM
}

# bench_bus SOCKET: a private bus daemon listening at SOCKET, stopped on exit; returns once it listens.
bench_bus() {
    dbus-daemon --session --nofork --address="unix:path=$1" >/dev/null 2>&1 &
    children+=("$!")
    for _ in $(seq 50); do
        [ -S "$1" ] && break
        sleep 0.1
    done
}

# bench_stand_in_logind: sets logind_tools, a folder whose stand-ins are the bundle's own pmset and
# holder (test mode runs no helper that is not named there; the real busctl runs), and logind_bus, a private bus where the tests' stand-in logind answers. With
# both, the app reads the setting and the lid in its own process, as users run it, the command switches
# with the bundle's own pmset, and the holder is the real program holding a stand-in inhibitor. Each
# holder's pid is added to $logind_tools/holders; ending the bus ends them all anyway.
bench_stand_in_logind() {
    logind_tools=$root/logind
    logind_bus="unix:path=$logind_tools/bus"
    mkdir -p "$logind_tools"
    ln -s "$bundle/Contents/Helpers/pmset" "$logind_tools/pmset-read"
    ln -s "$bundle/Contents/Helpers/owlstay-holder" "$logind_tools/owlstay-holder"
    bench_bus "$logind_tools/bus"
    DBUS_SYSTEM_BUS_ADDRESS=$logind_bus /usr/bin/python3 "$repo/tests/support/fake-logind.py" "$logind_tools" \
        >"$logind_tools/logind.out" 2>&1 &
    children+=("$!")
    for _ in $(seq 50); do
        [ -f "$logind_tools/ready" ] && break
        sleep 0.1
    done
    if [ ! -f "$logind_tools/ready" ]; then
        echo "the stand-in logind did not start (needs dbus-daemon and python3-dbus):" >&2
        cat "$logind_tools/logind.out" >&2
        exit 1
    fi
}

# bench_real_logind: as bench_stand_in_logind, but logind is systemd-logind itself, with polkitd, on a
# private system bus (scripts/private-logind.sh), so the holder's inhibitor is a real one. Root only.
bench_real_logind() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "a real logind on a private bus needs root" >&2
        exit 1
    fi
    logind_tools=$root/logind
    mkdir -p "$logind_tools"
    ln -s "$bundle/Contents/Helpers/pmset" "$logind_tools/pmset-read"
    ln -s "$bundle/Contents/Helpers/owlstay-holder" "$logind_tools/owlstay-holder"
    # shellcheck source=scripts/private-logind.sh
    . "$repo/scripts/private-logind.sh"
    private_logind_start "$logind_tools"
    children+=("$private_bus_pid" "$private_polkit_pid" "$private_logind_pid")
    logind_bus=$DBUS_SYSTEM_BUS_ADDRESS
    if ! private_logind_list >/dev/null 2>&1; then
        echo "the private logind did not start:" >&2
        cat "$logind_tools/logind.log" >&2
        exit 1
    fi
}

bench_cleanup() {
    local i
    # Newest first, so a tray host goes before its X server.
    for ((i = ${#children[@]} - 1; i >= 0; i--)); do
        [ -n "${children[i]}" ] || continue
        kill -TERM "${children[i]}" 2>/dev/null && wait "${children[i]}" 2>/dev/null
    done
    # Holders are started detached, children of no one here.
    if [ -f "$root/logind/holders" ]; then
        while read -r i; do kill -TERM "$i" 2>/dev/null; done <"$root/logind/holders"
    fi
    rm -rf "$root"
}

# bench_env [DIR]: the environment of the app and the command in test mode, with their folders in
# DIR (default: the root). Copies of the app in different folders do not see one another.
bench_env() {
    local base=${1:-$root}
    mkdir -p "$base/run" "$base/state" "$base/data" "$base/config" "$base/support"
    chmod 700 "$base/run"
    export OWL_DRY_SLEEP=1 OWL_DRY_TOOLS="$root/tools" OWL_FAKE_ROOT="$base"
    export OWL_SUPPORT_DIR="$base/support" XDG_RUNTIME_DIR="$base/run"
    export XDG_STATE_HOME="$base/state" XDG_DATA_HOME="$base/data" XDG_CONFIG_HOME="$base/config"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
    log="$base/state/Owlstay/Owlstay.log"
    # As after setup: the first start would otherwise open the setup window, which stays open.
    "$bundle/Contents/Helpers/defaults" write app.owlstay SetupShown -bool true >/dev/null ||
        echo "couldn't mark setup as shown; the setup window may open" >&2
}

# bench_start_app [DISPLAY]: starts the app, headless without a display; sets app_pid.
bench_start_app() {
    : >"$root/app.out"
    log_offset=$(stat -c %s "$log" 2>/dev/null || echo 0)
    if [ -n "${1-}" ]; then
        DISPLAY=$1 "$app" >>"$root/app.out" 2>&1 &
    else
        env -u DISPLAY "$app" >>"$root/app.out" 2>&1 &
    fi
    app_pid=$!
    children+=("$app_pid")
}

# bench_wait_log TEXT [SECONDS]: waits until the app's log has TEXT in what this start wrote.
bench_wait_log() {
    local text=$1 seconds=${2:-20} i
    for ((i = 0; i < seconds * 20; i++)); do
        if [ -f "$log" ] && tail -c "+$((log_offset + 1))" "$log" | grep -qF -- "$text"; then
            return 0
        fi
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "the app did not log \"$text\"; its log and output:" >&2
    tail -c "+$((log_offset + 1))" "$log" >&2 2>/dev/null
    cat "$root/app.out" >&2
    return 1
}

# bench_stop_app: SIGTERM, then the exit status (124 when it did not end within 10 s).
bench_stop_app() {
    local i status
    kill -TERM "$app_pid"
    for ((i = 0; i < 200; i++)); do
        kill -0 "$app_pid" 2>/dev/null || break
        # A zombie still answers kill -0; wait reaps it below.
        [ "$(cut -d' ' -f3 "/proc/$app_pid/stat" 2>/dev/null)" = Z ] && break
        sleep 0.05
    done
    if kill -0 "$app_pid" 2>/dev/null && [ "$(cut -d' ' -f3 "/proc/$app_pid/stat" 2>/dev/null)" != Z ]; then
        kill -KILL "$app_pid"
        wait "$app_pid" 2>/dev/null
        status=124
    else
        wait "$app_pid"
        status=$?
    fi
    bench_forget "$app_pid"
    return "$status"
}

# bench_forget PID: drops exactly PID from the children to stop on exit (a pattern strip would also
# cut it from the front of longer pids, leaving them running and unknown).
bench_forget() {
    local kept=() pid
    for pid in "${children[@]}"; do
        [ "$pid" = "$1" ] || kept+=("$pid")
    done
    children=("${kept[@]}")
}
