#!/usr/bin/env bash
# What Owlstay costs while it waits, beside the Debian `caffeine` peer and a sleeping process as the
# floor, all in one run: CPU per hour with children included, process starts per minute, context
# switches per minute, RSS and PSS; then the budgets, each as a PASS or FAIL line.
#
#   bench/footprint.sh [PRESET|PATH/Owlstay.app] [SECONDS]
#
# PRESET defaults to release (what users run); SECONDS, the window, to $OWL_BENCH_WINDOW or 300.
# OWL_BENCH_SETTLE (15) is the start-up time left out before the first window.
#
# Every case runs at the same time, so all of them share the noise of this shared machine:
#   - Owlstay without a display, idle and with 10 holds of the command (it may hand over to its
#     Qt-free agent, keeping its pid; measured as users start it);
#   - Owlstay with its tray icon, idle and with 10 holds, each on its own Xvfb with a tray host
#     (openbox and tint2, or trayer);
#   - caffeine-indicator on its own Xvfb with a tray host, and the caffeine daemon on its own Xvfb;
#   - the floor: systemd-inhibit --what=idle --mode=block sleep infinity, or a plain sleep infinity
#     where no logind answers (the report says which);
#   - where a real logind answers (the machine's, or as root a private one started as
#     scripts/verify-logind.sh starts it): Owlstay's holder holding the lid inhibitor, beside
#     systemd-inhibit waiting on a sleep, which is how such an inhibitor is usually held.
# Each Owlstay runs in test mode in its own folders (bench/testmode.sh) with a stand-in logind on a
# private bus: the app reads the setting and the lid itself as it does for users, the command switches
# with the bundle's own pmset and holder, and nothing on the machine is switched; the headless ones
# share a session bus, where the rules' copy asks for media players. The holder is no child of the
# app: it has a row of its own and goals of its own.
#
# Pass 1, over the window: the CPU of every process in each tree, as the exact run time of its
# threads (/proc/PID/task/TID/schedstat) plus what the children it reaped used (cutime+cstime, in
# 10 ms ticks); a process that starts, ends or loses a thread meanwhile counts in ticks (utime+stime)
# and is marked. Also the context switches of all threads; then RSS and PSS, of the main process and
# of its descendants summed. Pass 2, over a second window as long: strace -f on every tree, counting programs started
# (successful execve). strace stops a traced process at each of its system calls, so it never runs
# during the CPU pass.
# Exit status: 0 when everything was measured, whatever the verdicts; 1 when something could not be
# measured; 2 when a tool is missing.
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=testmode.sh
. "$repo/bench/testmode.sh"

window=${2:-${OWL_BENCH_WINDOW:-300}}
settle=${OWL_BENCH_SETTLE:-15}
holds=10
if ! [[ $window =~ ^[0-9]+$ && $settle =~ ^[0-9]+$ ]] || ((window < 1)); then
    echo "usage: bench/footprint.sh [PRESET|PATH/Owlstay.app] [SECONDS]" >&2
    exit 2
fi

missing=()
for tool in strace:strace Xvfb:xvfb caffeine:caffeine caffeine-indicator:caffeine; do
    command -v "${tool%%:*}" >/dev/null 2>&1 || missing+=("${tool#*:}")
done
if command -v tint2 >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1; then
    tray_host=tint2
elif command -v trayer >/dev/null 2>&1; then
    tray_host=trayer
else
    tray_host=
    missing+=(openbox tint2)
fi
if ((${#missing[@]})); then
    echo "footprint.sh needs: apt-get install $(printf '%s\n' "${missing[@]}" | sort -u | paste -sd ' ')" >&2
    exit 2
fi

bench_bundle "${1:-release}"
bench_folders
bench_stand_in_logind
# A session bus of their own for the headless copies, as a user's session has one: the media rule
# follows its players there (the bus daemon's own work is not Owlstay's and is not counted).
bench_bus "$root/session-bus"
session_bus="unix:path=$root/session-bus"
# shellcheck source=scripts/private-logind.sh
. "$repo/scripts/private-logind.sh"
ticks_per_second=$(getconf CLK_TCK)

labels=()  # what each case is called in the report
pids=()    # the main process of each case
logs=()    # Owlstay's log, empty for the others

# wait_log PID LOG TEXT SECONDS: waits until LOG contains TEXT; fails early when PID ends.
wait_log() {
    local i
    for ((i = 0; i < $4 * 10; i++)); do
        grep -qF -- "$3" "$2" 2>/dev/null && return 0
        alive "$1" || return 1
        sleep 0.1
    done
    return 1
}

# alive PID: runs and is no zombie.
alive() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
    [ -n "$state" ] && [ "$state" != Z ]
}

# start_display NAME [tray]: an Xvfb of its own (it picks a free display), with a tray host when
# asked; sets display.
start_display() {
    local dir=$root/x-$1 i
    mkdir -p "$dir"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$dir/display" 2>"$dir/xvfb.log" &
    children+=("$!")
    for ((i = 0; i < 150; i++)); do
        [ -s "$dir/display" ] && break
        sleep 0.1
    done
    display=:$(tr -d '\n' <"$dir/display")
    if [ "$display" = : ]; then
        echo "Xvfb did not start for $1: $(cat "$dir/xvfb.log")" >&2
        exit 1
    fi
    [ "${2-}" = tray ] || return 0
    case $tray_host in
    tint2)
        printf '%s\n' 'panel_items = S' 'panel_size = 100% 30' 'panel_position = bottom center horizontal' \
            'systray_icon_size = 22' >"$dir/tint2rc"
        # tint2 keeps its tray under a window manager.
        DISPLAY=$display HOME=$dir openbox >/dev/null 2>&1 &
        children+=("$!")
        sleep 0.5
        DISPLAY=$display HOME=$dir tint2 -c "$dir/tint2rc" >/dev/null 2>&1 &
        children+=("$!")
        ;;
    trayer)
        DISPLAY=$display trayer --edge top --align right --widthtype request >/dev/null 2>&1 &
        children+=("$!")
        ;;
    esac
}

# owl_env DIR: test mode in DIR, with stand-ins for logind alone. The host root keeps the holder's
# records in DIR, never in the machine's /run, and shows the real /sys, /proc and /etc, so the app
# reads what it reads for users. A user, not root, switches: the session's own holder.
owl_env() {
    bench_env "$1"
    mkdir -p "$1/host/run/user"
    local top
    for top in sys proc etc; do
        [ -e "$1/host/$top" ] || ln -s "/$top" "$1/host/$top"
    done
    export OWL_DRY_TOOLS=$logind_tools DBUS_SYSTEM_BUS_ADDRESS=$logind_bus OWL_HOST_ROOT=$1/host OWL_PRETEND_ROOT=0
}

# start_owlstay LABEL NAME [DISPLAY]: the bundle's app in test mode in folders of its own, headless
# without DISPLAY.
start_owlstay() {
    local dir=$root/$2
    (
        owl_env "$dir"
        if [ -n "${3-}" ]; then
            export DISPLAY=$3
        else
            unset DISPLAY
            export DBUS_SESSION_BUS_ADDRESS=$session_bus
        fi
        exec "$app"
    ) >"$dir.out" 2>&1 &
    children+=("$!")
    labels+=("$1")
    pids+=("$!")
    logs+=("$dir/state/Owlstay/Owlstay.log")
}

# start_peer LABEL PROGRAM DISPLAY: with a home of its own, so no setting of the user's is read.
start_peer() {
    local home=$root/home-$2
    mkdir -p "$home"
    DISPLAY=$3 HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache "$2" >"$home.out" 2>&1 &
    children+=("$!")
    labels+=("$1")
    pids+=("$!")
    logs+=("")
}

# add_rules NAME: five rules in that app's preferences, one of each kind and none of them true here
# (no such program, a minute's window half a day away), so the app checks them at every poll and
# stays idle: what the rules cost while nothing holds.
add_rules() {
    (
        owl_env "$root/$1"
        local from to
        from=$(date -d '+12 hours' +%H:%M)
        to=$(date -d '+12 hours 1 minute' +%H:%M)
        [ "$to" = 00:00 ] && to=24:00
        "$command" rules add program owlstay-bench-no-such-program &&
            "$command" rules add power &&
            "$command" rules add hours "$from-$to" &&
            "$command" rules add display &&
            "$command" rules add media
    ) >"$root/$1.rules" 2>&1 || {
        echo "couldn't add the rules for $1: $(cat "$root/$1.rules")" >&2
        exit 1
    }
}

start_owlstay "Owlstay headless, idle" headless-idle
headless_idle=$((${#pids[@]} - 1))
start_owlstay "Owlstay headless, $holds holds" headless-holds
add_rules headless-rules
start_owlstay "Owlstay headless, 5 rules" headless-rules
headless_rules=$((${#pids[@]} - 1))
start_display tray-idle tray
sleep 1 # the tray's selection exists before the app looks for it
start_owlstay "Owlstay tray, idle" tray-idle "$display"
start_display tray-holds tray
sleep 1
start_owlstay "Owlstay tray, $holds holds" tray-holds "$display"
start_display indicator tray
sleep 1
start_peer "caffeine-indicator (peer)" caffeine-indicator "$display"
indicator=$((${#pids[@]} - 1))
start_display daemon
start_peer "caffeine daemon (peer)" caffeine "$display"
daemon=$((${#pids[@]} - 1))

systemd-inhibit --what=idle --mode=block --who=owlstay-bench --why=floor sleep infinity >/dev/null 2>&1 &
floor_pid=$!
children+=("$floor_pid")
sleep 1
if alive "$floor_pid"; then
    floor_label="floor: systemd-inhibit"
    floor_note=
else
    wait "$floor_pid" 2>/dev/null
    bench_forget "$floor_pid"
    sleep infinity &
    floor_pid=$!
    children+=("$floor_pid")
    floor_label="floor: sleep"
    floor_note="systemd-inhibit could not take an inhibitor here (no logind), so the floor is a plain sleep infinity"
fi
labels+=("$floor_label")
pids+=("$floor_pid")
logs+=("")

# The holder against a real logind, beside systemd-inhibit waiting on a sleep. A hold bound to this
# script keeps it, looking every 10 s as it does for users.
real_note=
if ! private_logind_list >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ] && [ -x /usr/lib/systemd/systemd-logind ]; then
    mkdir -p "$root/real-logind"
    private_logind_start "$root/real-logind" >/dev/null 2>&1
    children+=("$private_bus_pid" "$private_polkit_pid" "$private_logind_pid")
fi
if private_logind_list >/dev/null 2>&1; then
    mkdir -p "$root/real-holder/home" "$root/real-holder/support/holds"
    printf '{"id":"bench","name":"bench","pid":%d,"since":%d}\n' "$$" "$(date +%s)" \
        >"$root/real-holder/support/holds/bench.json"
    OWL_DRY_SLEEP=1 HOME=$root/real-holder/home XDG_STATE_HOME=$root/real-holder/state \
        OWL_SUPPORT_DIR=$root/real-holder/support "$bundle/Contents/Helpers/owlstay-holder" "$root/real-holder" &
    children+=("$!")
    labels+=("holder: ours, real logind")
    pids+=("$!")
    logs+=("")
    systemd-inhibit --what=sleep:handle-lid-switch --mode=block --who=owlstay-bench --why=peer sleep infinity &
    children+=("$!")
    labels+=("systemd-inhibit + sleep, real")
    pids+=("$!")
    logs+=("")
    sleep 1
    if ! private_logind_list | grep -q ",$!\]" || ! private_logind_list | grep -q ",${pids[-2]}\]"; then
        echo "logind does not list both holders: $(private_logind_list)" >&2
        exit 1
    fi
else
    real_note="no logind answers here (as root this bench starts one): the holder ran against the stand-in alone"
fi

for i in "${!pids[@]}"; do
    [ -n "${logs[i]}" ] || continue
    if ! wait_log "${pids[i]}" "${logs[i]}" "state: " 30; then
        echo "${labels[i]}: no first poll in 30 s; its log and output:" >&2
        cat "${logs[i]}" "${logs[i]%/state/Owlstay/Owlstay.log}.out" >&2 2>/dev/null
        exit 1
    fi
done

# The holds: what a terminal session writes with `owlstay on`, bound to no process.
holder_labels=()
holder_pids=()
for i in "${!labels[@]}"; do
    [[ ${labels[i]} == *" holds" ]] || continue
    dir=${logs[i]%/state/Owlstay/Owlstay.log}
    if ! (
        owl_env "$dir"
        for ((h = 1; h <= holds; h++)); do
            "$command" on 2h --no-pid --id "bench-$h" --why "hold $h of the footprint run" >/dev/null || exit 1
        done
    ) || ! wait_log "${pids[i]}" "${logs[i]}" "state: on" 15; then
        echo "${labels[i]}: the command could not switch the app on; its log:" >&2
        cat "${logs[i]}" >&2
        exit 1
    fi
    holder=$(sed -n 's/^pid=//p' "$dir/host/run/user/owlstay/holder" 2>/dev/null)
    if [ -z "$holder" ]; then
        echo "${labels[i]}: no holder recorded after the command switched" >&2
        exit 1
    fi
    holder_labels+=("holder: ${labels[i]#Owlstay }")
    holder_pids+=("$holder")
    echo "$holder" >>"$logind_tools/holders"
done
# Shown beside the apps, outside their goals: the holder is no child of the app.
labels+=("${holder_labels[@]}")
pids+=("${holder_pids[@]}")
for _ in "${holder_pids[@]}"; do logs+=(""); done

sleep "$settle"
tray_notes=()
for i in "${!labels[@]}"; do
    [[ ${labels[i]} == "Owlstay tray"* ]] || continue
    if grep -q "tray: no tray\|tray: this desktop has no system tray" "${logs[i]}"; then
        tray_notes+=("${labels[i]} found no system tray: its figures are not those of an icon in a panel")
    fi
done

# Every process's parent, read once per look at the trees.
declare -A parent
snapshot() {
    local stat line rest pid
    parent=()
    for stat in /proc/[0-9]*/stat; do
        read -r line <"$stat" 2>/dev/null || continue
        pid=${line%% *}
        rest=${line##*) }
        rest=${rest#* }
        parent[$pid]=${rest%% *}
    done
}

# tree PID: PID and its descendants, from the last snapshot.
tree() {
    local -a queue=("$1")
    local pid child
    while ((${#queue[@]})); do
        pid=${queue[0]}
        queue=("${queue[@]:1}")
        printf '%s\n' "$pid"
        for child in "${!parent[@]}"; do
            [ "${parent[$child]}" = "$pid" ] && queue+=("$child")
        done
    done
}

# sample FILE: every process of every tree (P CASE PID START OWN REAPED, the last two the run time
# of its threads and of the children it reaped, in ticks) and every thread of those (T CASE PID TID
# NS SWITCHES: run time in ns and context switches), from the last snapshot.
sample() {
    local i pid task line rest fields ns sw key value
    for i in "${!pids[@]}"; do
        while read -r pid; do
            read -r line <"/proc/$pid/stat" 2>/dev/null || continue
            rest=${line##*) }
            read -r -a fields <<<"$rest"
            printf 'P %s %s %s %s %s\n' "$i" "$pid" "${fields[19]}" $((fields[11] + fields[12])) \
                $((fields[13] + fields[14]))
            for task in /proc/"$pid"/task/*; do
                read -r ns _ <"$task/schedstat" 2>/dev/null || continue
                sw=0
                while read -r key value; do
                    case $key in
                    voluntary_ctxt_switches: | nonvoluntary_ctxt_switches:) sw=$((sw + value)) ;;
                    esac
                done <"$task/status"
                printf 'T %s %s %s %s %s\n' "$i" "$pid" "${task##*/}" "$ns" "$sw"
            done
        done < <(tree "${pids[i]}")
    done >"$1"
}

# cpu_between BEFORE AFTER: "CASE NS SWITCHES EXACT" per case. A process whose threads all lived
# through the window counts their exact run time (ns); one that started, ended or lost a thread
# during it counts its ticks of 10 ms, or its live threads' time where that is more (EXACT 0).
# Children reaped count in ticks; switches of threads that ended are lost.
cpu_between() {
    awk -v tick_ns="$((1000000000 / ticks_per_second))" '
    FNR == NR {
        if ($1 == "P") { start0[$3] = $4; own0[$3] = $5; reaped0[$3] = $6; case0[$3] = $2 }
        else { ns0[$4] = $5; sw0[$4] = $6; tids0[$3] = tids0[$3] " " $4 }
        next
    }
    $1 == "P" { p[$3] = $2; start1[$3] = $4; own1[$3] = $5; reaped1[$3] = $6; cases[$2] = 1 }
    $1 == "T" { ns1[$4] = $5; sw[$2] += $6 - ($4 in sw0 ? sw0[$4] : 0); tid_pid[$4] = $3; tids1[$3] = tids1[$3] " " $4 }
    END {
        for (c in case0) cases[case0[c]] = 1
        for (pid in p) {
            c = p[pid]
            same = (pid in start0) && start0[pid] == start1[pid]
            kept = same
            if (same) { n = split(tids0[pid], t, " "); for (k = 1; k <= n; k++) if (!(t[k] in ns1)) kept = 0 }
            # What the threads alive at the end used: all of it when none ended, else at least that.
            exact_ns = 0
            n = split(tids1[pid], t, " ")
            for (k = 1; k <= n; k++) exact_ns += ns1[t[k]] - (same && (t[k] in ns0) ? ns0[t[k]] : 0)
            exact_ns += (reaped1[pid] - (same ? reaped0[pid] : 0)) * tick_ns
            if (kept) {
                cpu[c] += exact_ns
            } else {
                ticked = (own1[pid] + reaped1[pid] - (same ? own0[pid] + reaped0[pid] : 0)) * tick_ns
                cpu[c] += ticked > exact_ns ? ticked : exact_ns
                coarse[c] = 1
            }
        }
        # Gone before the end: what they had used before the window is in their parent'"'"'s reaped time.
        for (pid in case0) if (!(pid in p) || start0[pid] != start1[pid]) {
            cpu[case0[pid]] -= (own0[pid] + reaped0[pid]) * tick_ns
            coarse[case0[pid]] = 1
        }
        for (c in cases) printf "%s %.0f %.0f %d\n", c, cpu[c], sw[c], !coarse[c]
    }' "$1" "$2"
}

# kb PID FILE KEY: a size in KiB from /proc/PID/FILE, 0 when it is not there.
kb() {
    awk -v key="$3:" '$1 == key { v = $2 } END { print v + 0 }' "/proc/$1/$2" 2>/dev/null || echo 0
}

check_alive() {
    local i
    for i in "${!pids[@]}"; do
        if ! alive "${pids[i]}"; then
            echo "${labels[i]} ended during the $1; cannot measure it" >&2
            [ -z "${logs[i]}" ] || tail -n 20 "${logs[i]}" >&2
            exit 1
        fi
    done
}

# Pass 1: CPU and switches over the window, then memory.
check_alive start-up
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
snapshot
for i in "${!pids[@]}"; do
    # Stopped on exit too: a parent's end does not always take its children along.
    mapfile -t members < <(tree "${pids[i]}")
    children+=("${members[@]:1}")
done
sample "$root/before"
started=${EPOCHREALTIME/./}
sleep "$window"
snapshot
sample "$root/after"
elapsed=$((${EPOCHREALTIME/./} - started)) # microseconds
check_alive "CPU window"
declare -A cpu sw exact
while read -r i ns switched precise; do
    cpu[$i]=$ns
    sw[$i]=$switched
    exact[$i]=$precise
done < <(cpu_between "$root/before" "$root/after")
declare -A rss pss rss_kids pss_kids nkids runs_as
for i in "${!pids[@]}"; do
    mapfile -t members < <(tree "${pids[i]}")
    rss[$i]=$(kb "${pids[i]}" status VmRSS)
    pss[$i]=$(kb "${pids[i]}" smaps_rollup Pss)
    rss_kids[$i]=0
    pss_kids[$i]=0
    nkids[$i]=$((${#members[@]} - 1))
    for pid in "${members[@]:1}"; do
        rss_kids[$i]=$((rss_kids[$i] + $(kb "$pid" status VmRSS)))
        pss_kids[$i]=$((pss_kids[$i] + $(kb "$pid" smaps_rollup Pss)))
    done
    runs_as[$i]=$(basename "$(readlink "/proc/${pids[i]}/exe")")
done

# Pass 2: programs started, strace following every tree.
snapshot
tracers=()
for i in "${!pids[@]}"; do
    attach=()
    while read -r pid; do attach+=(-p "$pid"); done < <(tree "${pids[i]}")
    strace -f -qq -e trace=execve,execveat -o "$root/starts.$i" "${attach[@]}" 2>"$root/strace.$i" &
    tracers+=("$!")
done
sleep 1
for i in "${!tracers[@]}"; do
    if ! alive "${tracers[i]}"; then
        echo "strace could not follow ${labels[i]} (not root? kernel.yama.ptrace_scope must be 0):" \
            "$(cat "$root/strace.$i")" >&2
        exit 1
    fi
done
started=${EPOCHREALTIME/./}
sleep "$window"
traced=$((${EPOCHREALTIME/./} - started))
kill -INT "${tracers[@]}" 2>/dev/null
wait "${tracers[@]}" 2>/dev/null
check_alive "strace window"
declare -A starts
for i in "${!pids[@]}"; do
    # A successful execve returns 0, on its own line or on the one that resumes it.
    starts[$i]=$(grep -E 'execve(at)?\(|<\.\.\. execve(at)? resumed>' "$root/starts.$i" | grep -cE '= 0$')
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# Owlstay ends cleanly on SIGTERM.
exits=()
for i in "${!pids[@]}"; do
    [ -n "${logs[i]}" ] || continue
    app_pid=${pids[i]}
    bench_stop_app
    exits+=("$?")
done

# Figures, one awk program so the arithmetic is in one place.
figures() {
    local i
    for i in "${!pids[@]}"; do
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "${labels[i]}" "${cpu[$i]:-0}" "${sw[$i]:-0}" \
            "${starts[$i]}" "${rss[$i]}" "${pss[$i]}" "${nkids[$i]}" "${rss_kids[$i]}" "${pss_kids[$i]}" "${runs_as[$i]}" \
            "${exact[$i]:-0}"
    done
}

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$bundle/../CMakeCache.txt" 2>/dev/null)
printf '\nOwlstay footprint: %s (%s build)\n' "$bundle" "${build_type:-unknown}"
printf 'window %d s for CPU, then %d s under strace for starts, after %d s of start-up; tray host %s\n' \
    "$window" "$window" "$settle" "$tray_host"
printf 'load average %s before, %s after\n' "$load_before" "$load_after"
[ -z "$floor_note" ] || printf 'note: %s\n' "$floor_note"
((${#tray_notes[@]} == 0)) || printf 'note: %s\n' "${tray_notes[@]}"
[ -z "$real_note" ] || printf 'note: %s\n' "$real_note"
printf '\n'

figures | awk -F '\t' -v hz="$ticks_per_second" -v us="$elapsed" -v traced="$traced" \
    -v exits="${exits[*]}" -v indicator="$indicator" -v daemon="$daemon" \
    -v idle="$headless_idle" -v ruled="$headless_rules" '
function mib(k) { return k / 1024 }
{
    n = NR - 1
    label[n] = $1
    cpu[n] = $2 / 1e9 * 3600 / (us / 1e6)         # seconds per hour
    tick = 3600 / (us / 1e6) / hz                 # what one tick is in seconds per hour
    exact[n] = $11
    sw[n] = $3 * 60 / (us / 1e6)
    starts[n] = $4 * 60 / (traced / 1e6)
    rss[n] = $5; pss[n] = $6; kids[n] = $7; rss_kids[n] = $8; pss_kids[n] = $9; runs[n] = $10
}
function ratio(a, b) { return b > 0 ? sprintf("%.2fx", a / b) : (a > 0 ? "inf" : "0x") }
function verdict(ok) { failed += !ok; return ok ? "PASS" : "FAIL" }
END {
    printf "%-28s %9s %8s %8s %8s %8s  %s\n", "process", "CPU s/h", "sw/min", "starts/m", "RSS MiB", "PSS MiB", "descendants (RSS/PSS MiB)"
    for (i = 0; i < NR; i++) {
        d = kids[i] ? sprintf("%d: %.1f / %.1f", kids[i], mib(rss_kids[i]), mib(pss_kids[i])) : "none"
        printf "%-28s %8.3f%1s %8.1f %8.2f %8.1f %8.1f  %s\n", label[i], cpu[i], exact[i] ? "" : "~", sw[i], starts[i],
            mib(rss[i]), mib(pss[i]), d
        coarse += !exact[i]
    }
    printf "(CPU: children included"
    if (coarse) printf "; ~: a process started, ended or lost a thread, counted in ticks of %.2f s/h", tick
    printf ";\n sw: context switches of all threads;"
    printf " starts: programs started (execve), under strace in a window of its own;\n"
    printf " RSS, PSS: the main process; the goals count its descendants too)\n"
    for (i = 0; i < NR; i++) if (label[i] ~ /^Owlstay/ && runs[i] != "Owlstay") printf "%s runs as %s\n", label[i], runs[i]

    printf "\nGoals (peer: caffeine; Owlstay over the peer in this run)\n"
    peer = cpu[daemon]
    if (peer == 0) printf "note: the caffeine daemon used no CPU in this window; a longer window may show some\n"
    for (i = 0; i < NR; i++) {
        if (label[i] !~ /^Owlstay/) continue
        limit = label[i] ~ /tray/ ? 2.0 : 1.0
        printf "%-4s CPU %-27s %8.3f s/h = %-6s the caffeine daemon (%.3f s/h), goal <= %.1fx\n",
            verdict(cpu[i] <= limit * peer), label[i], cpu[i], ratio(cpu[i], peer), peer, limit
    }
    for (i = 0; i < NR; i++) {
        if (label[i] !~ /^Owlstay.*(idle|rules)/) continue
        printf "%-4s starts/min %-27s %.2f, goal 0\n", verdict(starts[i] == 0), label[i], starts[i]
    }
    # Five rules checked at every poll, none true: the poll costs at most 1.5x, with the wake-ups of
    # the idle agent without rules.
    printf "%-4s CPU %-27s %8.3f s/h = %-6s Owlstay headless, idle (%.3f s/h), goal <= 1.5x\n",
        verdict(cpu[ruled] <= 1.5 * cpu[idle]), label[ruled], cpu[ruled], ratio(cpu[ruled], cpu[idle]), cpu[idle]
    printf "%-4s sw/min %-24s %8.1f = %-6s Owlstay headless, idle (%.1f), goal <= 1.0x (no wake-up of its own)\n",
        verdict(sw[ruled] <= sw[idle] * 1.05 + 1), label[ruled], sw[ruled], ratio(sw[ruled], sw[idle]), sw[idle]
    for (i = 0; i < NR; i++) {
        if (label[i] !~ /^Owlstay/) continue
        total = rss[i] + rss_kids[i]
        if (label[i] ~ /headless/)
            printf "%-4s RSS %-27s %8.1f MiB, goal <= 6 MiB\n", verdict(total <= 6 * 1024), label[i], mib(total)
        else {
            peer_rss = rss[indicator] + rss_kids[indicator]
            printf "%-4s RSS %-27s %8.1f MiB = %-6s caffeine-indicator (%.1f MiB), goal <= 0.4x\n",
                verdict(total <= 0.4 * peer_rss), label[i], mib(total), ratio(total, peer_rss), mib(peer_rss)
        }
    }
    split(exits, code, " ")
    bad = 0
    for (i in code) bad += code[i] != 0
    printf "%-4s Owlstay exits 0 on SIGTERM (exit statuses: %s)\n", verdict(!bad), exits
    for (i = 0; i < NR; i++) {
        if (label[i] ~ /^holder/) {
            printf "%-4s RSS %-27s %8.2f MiB in %d process(es), goal <= 1.5 MiB in one\n",
                verdict(rss[i] + rss_kids[i] <= 1.5 * 1024 && kids[i] == 0), label[i], mib(rss[i] + rss_kids[i]), kids[i] + 1
            if (label[i] ~ /real logind/) ours = i
        }
        if (label[i] ~ /^systemd-inhibit \+ sleep/) theirs = i
    }
    if (ours != "" && theirs != "") {
        printf "     holder beside systemd-inhibit + sleep on the same logind: RSS %.2f / %.2f MiB = %s, CPU %.4f / %.4f s/h\n",
            mib(rss[ours] + rss_kids[ours]), mib(rss[theirs] + rss_kids[theirs]),
            ratio(rss[ours] + rss_kids[ours], rss[theirs] + rss_kids[theirs]), cpu[ours], cpu[theirs]
    }
    printf "\n%d of the goals failed\n", failed
}'
exit 0
