#!/usr/bin/env bash
# The idle app's footprint: resident memory and wake-ups, headless and with Qt's widgets under Xvfb.
#
#   bench/footprint.sh [PRESET|PATH/Owlstay.app]     (default: dev, that is build/dev/Owlstay.app)
#
# Each case starts the bundle's app in test mode, waits for its first poll ("state: " in the log),
# lets it idle, then samples the context switches of all its threads for a window and reads VmRSS
# and VmHWM. A burst is a run of switches with less than half a second between them; with nothing
# but the 5-second poll there is one burst per poll. Budgets: no wake-ups beyond the poll, RSS at
# most 8 MB headless and 40 MB with the tray. The tray cases run without a tray host, with trayer
# when it is installed (a tray host for this measurement only), and with trayer while a hold of the
# command keeps the app switched on. The app must exit 0 on SIGTERM.
# OWL_BENCH_IDLE and OWL_BENCH_WINDOW set the idle time and the window in seconds (12 and 20).
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/testmode.sh
. "$repo/bench/testmode.sh"

idle=${OWL_BENCH_IDLE:-12}
window=${OWL_BENCH_WINDOW:-20}
poll_seconds=5

bench_bundle "${1:-dev}"
bench_folders
bench_env

# Prints the summed voluntary+nonvoluntary switches per thread as "tid count" lines.
thread_switches() {
    local status tid key value sum
    for status in /proc/"$1"/task/*/status; do
        tid=${status%/status}
        tid=${tid##*/}
        sum=0
        while read -r key value _; do
            case $key in
            voluntary_ctxt_switches: | nonvoluntary_ctxt_switches:) sum=$((sum + value)) ;;
            esac
        done <"$status" 2>/dev/null || continue
        printf '%s %s\n' "$tid" "$sum"
    done
}

# sample_window PID SECONDS: sets switches, bursts and burst_times (seconds into the window).
sample_window() {
    local pid=$1 seconds=$2 start now elapsed tid count delta last_active=-1
    local -A before=()
    local -A current=()
    switches=0
    bursts=0
    burst_times=()
    while read -r tid count; do before[$tid]=$count; done < <(thread_switches "$pid")
    start=${EPOCHREALTIME/./}
    while :; do
        sleep 0.1
        now=${EPOCHREALTIME/./}
        elapsed=$(((now - start) / 1000)) # milliseconds
        current=()
        while read -r tid count; do current[$tid]=$count; done < <(thread_switches "$pid")
        delta=0
        for tid in "${!current[@]}"; do
            delta=$((delta + current[$tid] - ${before[$tid]:-0}))
        done
        if ((delta > 0)); then
            switches=$((switches + delta))
            if ((last_active < 0 || elapsed - last_active > 500)); then
                bursts=$((bursts + 1))
                burst_times+=("$(printf '%d.%d' $((elapsed / 1000)) $((elapsed % 1000 / 100)))")
            fi
            last_active=$elapsed
        fi
        before=()
        for tid in "${!current[@]}"; do before[$tid]=${current[$tid]}; done
        ((elapsed >= seconds * 1000)) && break
    done
}

# The largest resident mappings, as "name size-in-KB" pairs, to show what the figure is made of.
top_mappings() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = $6 == "" ? "[anon]" : $6; sub(/.*\//, "", name) }
         /^Rss:/ { rss[name] += $2 }
         END { for (n in rss) print rss[n], n }' "/proc/$1/smaps" 2>/dev/null |
        sort -rn | head -n "$2" | awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $2, $1 }'
}

# Proportional set size: shared library pages divided among the processes that map them.
pss_kb() {
    awk '$1 == "Pss:" { print $2; found = 1 } END { if (!found) print 0 }' "/proc/$1/smaps_rollup" 2>/dev/null
}

status_kb() {
    local key value _
    while read -r key value _; do
        [ "$key" = "$2:" ] && printf '%s' "$value" && return 0
    done <"/proc/$1/status"
    printf '?'
}

mb() {
    printf '%d.%d' $(($1 / 1024)) $(($1 % 1024 * 10 / 1024))
}

rows=()
details=()
failed=0

# measure LABEL BUDGET_KB [DISPLAY [awake]]: with "awake", a 2-hour hold of the command keeps the
# app switched on, so any countdown it shows is running during the window.
measure() {
    local label=$1 budget_kb=$2 display=${3-} awake=${4-} exit_code=0 tray=- rss hwm anon pss threads
    local allowed verdict_rss=ok verdict_wake=ok
    bench_start_app "$display"
    if ! bench_wait_log "state: " 30; then
        failed=1
        bench_stop_app || true
        return
    fi
    if [ -n "$awake" ]; then
        if ! "$command" on 2h >/dev/null || ! bench_wait_log "state: on" 10; then
            echo "$label: the command could not switch the app on" >&2
            failed=1
        fi
    fi
    sleep "$idle"
    sample_window "$app_pid" "$window"
    rss=$(status_kb "$app_pid" VmRSS)
    hwm=$(status_kb "$app_pid" VmHWM)
    anon=$(status_kb "$app_pid" RssAnon)
    pss=$(pss_kb "$app_pid")
    threads=$(status_kb "$app_pid" Threads)
    details+=("$label: bursts at ${burst_times[*]:-none} s; largest mappings (KB): $(top_mappings "$app_pid" 6)")
    if [ -n "$display" ]; then
        tray=yes
        tail -c "+$((log_offset + 1))" "$log" | grep -q "has no system tray" && tray=no
    fi
    bench_stop_app || exit_code=$?
    [ "$exit_code" = 0 ] || failed=1
    # A window can hold one poll more than its length divided by the period.
    allowed=$((window / poll_seconds + 1))
    ((rss <= budget_kb)) || verdict_rss=MISS
    ((bursts <= allowed)) || verdict_wake=MISS
    rows+=("$(printf '%-19s %-4s %6s %6s %6s %6s %3s %6s %-4s %6s %8s %-4s %4s' "$label" "$tray" \
        "$(mb "$rss")" "$(mb "$hwm")" "$(mb "$pss")" "$(mb "$anon")" "$threads" "$(mb "$budget_kb")" "$verdict_rss" \
        "$bursts/$allowed" "$switches" "$verdict_wake" "$exit_code")")
}

measure headless $((8 * 1024))

if command -v Xvfb >/dev/null 2>&1; then
    # Xvfb picks a free display and writes its number once it accepts connections.
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$root/display" 2>/dev/null &
    children+=("$!")
    for ((i = 0; i < 100; i++)); do
        [ -s "$root/display" ] && break
        sleep 0.1
    done
    display=:$(tr -d '\n' <"$root/display")
    if [ "$display" = : ]; then
        echo "Xvfb did not start; no tray figures" >&2
        failed=1
    else
        measure "x11, no tray host" $((40 * 1024)) "$display"
        if command -v trayer >/dev/null 2>&1; then
            # trayer is only a tray host for this measurement, not something Owlstay needs.
            DISPLAY=$display trayer --edge top --align right --widthtype request >/dev/null 2>&1 &
            children+=("$!")
            sleep 1
            measure "x11, trayer" $((40 * 1024)) "$display"
            measure "x11, trayer, awake" $((40 * 1024)) "$display" awake
        fi
    fi
fi

load=$(cut -d' ' -f1-3 /proc/loadavg)
printf '\nOwlstay footprint: %s\n' "$bundle"
printf 'idle %s s, then a %s s window; poll every %s s; load average %s\n\n' \
    "$idle" "$window" "$poll_seconds" "$load"
printf '%-19s %-4s %6s %6s %6s %6s %3s %6s %-4s %6s %8s %-4s %4s\n' case tray RSS HWM PSS anon thr budget "" \
    bursts switches "" exit
printf '%s\n' "${rows[@]}"
printf '(MB; the budget is for RSS; PSS shares library pages among the processes mapping them; anon: private\n'
printf ' memory; bursts: wake-up bursts seen / allowed by the poll alone; switches: of all threads)\n\n'
printf '%s\n' "${details[@]}"
exit "$failed"
