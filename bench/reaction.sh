#!/usr/bin/env bash
# How fast the owlstay command returns and the running app reacts to it.
#
#   bench/reaction.sh [PRESET|PATH/Owlstay.app] [ROUNDS]     (default: dev, 10 rounds)
#
# Starts the bundle's app headless in test mode (scripted sudo and pmset, private folders), waits
# for its first poll, then runs the bundle's `owlstay on 2h` and `owlstay off` ROUNDS times each
# through bench_reaction, which times the command's return (budget 50 ms) and the app's rewrite of
# the status file after it (budget 100 ms). The probe is taken from build/PRESET/bench, else from
# build/dev/bench (cmake --build --preset dev --target bench_reaction).
set -uo pipefail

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
bench_env
bench_start_app "" # headless
bench_wait_log "state: " 30 || exit 1
# The first poll has written the status file; give the app a moment to settle after it.
sleep 1

printf 'Owlstay reaction: %s (load average %s)\n\n' "$bundle" "$(cut -d' ' -f1-3 /proc/loadavg)"
result=0
"$probe" "$command" "$OWL_SUPPORT_DIR/status.json" "$rounds" || result=$?

code=0
bench_stop_app || code=$?
if [ "$code" != 0 ]; then
    echo "the app exited $code on SIGTERM" >&2
    result=1
fi
exit "$result"
