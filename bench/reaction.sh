#!/usr/bin/env bash
# How fast the owlstay command returns and the running app reacts to it.
#
#   bench/reaction.sh [PRESET|PATH/Owlstay.app] [ROUNDS]     (default: dev, 10 rounds)
#
# Starts the bundle's app headless in test mode (private folders, a stand-in logind on a private bus
# that the bundle's own pmset helper and holder talk to), waits for its first poll, switches once so
# the user's own holder runs, then runs the bundle's `owlstay on 2h` and `owlstay off` ROUNDS times
# each through bench_reaction, which times the command's return (budget 50 ms) and the app's rewrite
# of the status file after it (budget 100 ms), and times `systemd-inhibit --what=idle true` beside
# them as the floor (budget: `on 2h` within 1.2x of it, with no child process). The probe is taken from
# build/PRESET/bench, else from build/dev/bench (cmake --build --preset dev --target bench_reaction).
#
# Everything runs with a plain PATH, so no test folder's tools stand in unseen; the stand-ins the
# command does use are the test mode's, listed in the report. The switch is the unprivileged one
# (OWL_PRETEND_ROOT=0, also when run as root): the session's own holder, granted by the stand-in logind.
set -uo pipefail
export PATH=/usr/local/bin:/usr/bin:/bin

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/testmode.sh
. "$repo/bench/testmode.sh"

preset=${1:-dev}
rounds=${2:-10}
bench_bundle "$preset"
probe="$repo/build/$preset/bench/bench_reaction"
[ -x "$probe" ] || probe="$repo/build/dev/bench/bench_reaction"
if [ ! -x "$probe" ]; then
    echo "no bench_reaction; build it: cmake --build --preset dev --target bench_reaction" >&2
    exit 1
fi

bench_folders
bench_env "$root"
# OWL_BENCH_LOGIND=real (root only): beside systemd-logind itself instead of the tests' stand-in.
logind_kind=${OWL_BENCH_LOGIND:-stand-in}
case $logind_kind in
real) bench_real_logind ;;
stand-in) bench_stand_in_logind ;;
*)
    echo "OWL_BENCH_LOGIND is real or stand-in, not $logind_kind" >&2
    exit 2
    ;;
esac
mkdir -p "$root/host/run/user"
for top in sys proc etc; do
    ln -s "/$top" "$root/host/$top"
done
export OWL_DRY_TOOLS=$logind_tools DBUS_SYSTEM_BUS_ADDRESS=$logind_bus OWL_HOST_ROOT=$root/host OWL_PRETEND_ROOT=0
floor=$(command -v systemd-inhibit) || floor=
bench_start_app "" # headless
bench_wait_log "state: " 30 || exit 1
# The first poll has written the status file; give the app a moment to settle after it.
sleep 1

printf 'Owlstay reaction: %s (load average %s)\n' "$bundle" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'PATH=%s; stand-ins in %s: %s\n' "$PATH" "$OWL_DRY_TOOLS" "$(cd "$OWL_DRY_TOOLS" && echo *)"
if [ "$logind_kind" = real ]; then
    printf "(the bundle's pmset and holder, linked in; logind is systemd-logind with polkitd on a private bus)\n"
else
    printf "(the bundle's pmset and holder, linked in; logind is the tests' stand-in on a private bus)\n"
fi
# The first switch starts the user's own holder; every timed one finds it live.
if ! "$command" on 2h --no-pid --id bench-warm-up >/dev/null; then
    echo "the first switch failed; logind said:" >&2
    cat "$logind_tools/logind.out" "$logind_tools/logind.log" 2>/dev/null >&2
    exit 1
fi
holder=$(sed -n 's/^pid=//p' "$root/host/run/user/owlstay/holder" 2>/dev/null)
[ -n "$holder" ] && echo "$holder" >>"$logind_tools/holders"
printf "the user's own holder: pid %s\n" "${holder:-none}"
if command -v strace >/dev/null; then
    # One traced pair before the timed rounds: the processes each command starts, itself included.
    for verb in "on 2h" off; do
        # shellcheck disable=SC2086 # two plain words
        strace -f -qq -e trace=execve -e signal=none -o "$root/trace" "$command" $verb >/dev/null 2>&1
        printf 'owlstay %s starts %s processes: %s\n' "$verb" "$(grep -c ' = 0$' "$root/trace")" \
            "$(grep ' = 0$' "$root/trace" | sed -E 's/^[0-9]+ +execve\("([^"]*)".*/\1/; s|.*/||' | paste -sd ' ')"
    done
    sleep 0.5
fi
echo
result=0
if [ -n "$floor" ]; then
    "$probe" "$command" "$OWL_SUPPORT_DIR/status.json" "$rounds" "$floor" --what=idle true || result=$?
else
    echo "no systemd-inhibit on this PATH: no floor to compare with" >&2
    "$probe" "$command" "$OWL_SUPPORT_DIR/status.json" "$rounds" || result=$?
fi

# What agents run most to look: status and list, with ten holds, side by side with the floor.
for ((h = 1; h <= 10; h++)); do
    "$command" on 2h --no-pid --id "bench-look-$h" --why "hold $h of the reaction run" >/dev/null || exit 1
done
/usr/bin/python3 - "$command" "$floor" <<'PY' || result=1
import statistics, subprocess, sys, time
command, floor = sys.argv[1], sys.argv[2]
def median_ms(argv, rounds=40):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)
base = median_ms([floor, "--what=idle", "true"]) if floor else None
verdict = 0
for verb in (["status"], ["list"], ["list", "--json"]):
    ms = median_ms([command] + verb)
    ok = ms <= 5
    verdict |= not ok
    ratio = " = %.2fx systemd-inhibit (%.2f ms)" % (ms / base, base) if base else ""
    print("owlstay %-12s with 10 holds: %.2f ms median of 40 (budget 5 ms)%s  %s"
          % (" ".join(verb), ms, ratio, "PASS" if ok else "FAIL"))
sys.exit(verdict)
PY

code=0
bench_stop_app || code=$?
if [ "$code" != 0 ]; then
    echo "the app exited $code on SIGTERM" >&2
    result=1
fi
exit "$result"
