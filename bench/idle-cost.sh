#!/usr/bin/env bash
# What waiting costs, side by side in one run: CPU per hour with the children's included, process
# starts per minute, RSS and PSS, for Owlstay headless (test mode, private folders), the Debian
# `caffeine` daemon as the peer (under Xvfb, which it needs) and a sleeping process as the floor.
#
#   bench/idle-cost.sh [PRESET|PATH/Owlstay.app] [SECONDS]     (default: release, 300)
#
# Each process idles 10 s, then CPU (utime+stime of the process and of its reaped children, from
# /proc/PID/stat) and process starts (execve of the process and every descendant, counted by strace
# attached for the window) are taken over SECONDS. Ratios are Owlstay's figure over the peer's.
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:-release}
seconds=${2:-300}
case $target in
*.app) bundle=$target ;;
*) bundle=$repo/build/$target/Owlstay.app ;;
esac
app=$bundle/Contents/MacOS/Owlstay
[ -x "$app" ] || { echo "no app at $app (build the $target preset first)" >&2; exit 2; }
command -v strace >/dev/null || { echo "needs strace (apt-get install strace)" >&2; exit 2; }

work=$(mktemp -d /tmp/owl-idle.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

ticks=$(getconf CLK_TCK)
# cpu_ticks PID: own and reaped children's user+system time.
cpu_ticks() {
  local fields
  read -r -a fields < <(sed 's/.*) //' "/proc/$1/stat")
  echo $((fields[11] + fields[12] + fields[13] + fields[14]))
}
kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/$3" 2>/dev/null; }

mkdir -m 700 "$work/run"
env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/run" XDG_STATE_HOME="$work/state" \
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" OWL_DRY_SLEEP=1 OWL_SUPPORT_DIR="$work/support" \
  "$app" >/dev/null 2>&1 &
owl=$!
pids+=("$owl")
names=(owlstay)
procs=("$owl")

if command -v caffeine >/dev/null && command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" 2>/dev/null &
  pids+=("$!")
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  DISPLAY=:$(tr -d '\n' <"$work/display") HOME="$work" caffeine >/dev/null 2>&1 &
  pids+=("$!")
  names+=(caffeine)
  procs+=("$!")
else
  echo "no peer: install caffeine and xvfb for the side-by-side figures" >&2
fi
sleep infinity &
pids+=("$!")
names+=("floor (sleep)")
procs+=("$!")

sleep 10
declare -A before traces
for i in "${!procs[@]}"; do
  pid=${procs[$i]}
  [ -d "/proc/$pid" ] || { echo "${names[$i]} ended during start-up" >&2; exit 1; }
  before[$i]=$(cpu_ticks "$pid")
  strace -f -qq -e trace=execve -o "$work/exec.$i" -p "$pid" 2>/dev/null &
  traces[$i]=$!
done
sleep "$seconds"
declare -A cpu rss pss starts
for i in "${!procs[@]}"; do
  pid=${procs[$i]}
  cpu[$i]=$(($(cpu_ticks "$pid") - before[$i]))
  rss[$i]=$(kb "$pid" VmRSS status)
  pss[$i]=$(kb "$pid" Pss smaps_rollup)
  kill "${traces[$i]}" 2>/dev/null
done
wait "${traces[@]}" 2>/dev/null
for i in "${!procs[@]}"; do
  starts[$i]=$(grep -c 'execve(' "$work/exec.$i" 2>/dev/null || true)
done

printf '\nIdle cost over %s s (after 10 s of start-up), %s; load %s\n\n' "$seconds" "$bundle" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-14s %12s %16s %8s %8s\n' process "CPU s/hour" "starts/minute" "RSS MiB" "PSS MiB"
for i in "${!procs[@]}"; do
  awk -v n="${names[$i]}" -v c="${cpu[$i]}" -v t="$ticks" -v s="$seconds" -v e="${starts[$i]}" \
    -v r="${rss[$i]:-0}" -v p="${pss[$i]:-0}" \
    'BEGIN { printf "%-14s %12.2f %16.1f %8.1f %8.1f\n", n, c / t * 3600 / s, e * 60 / s, r / 1024, p / 1024 }'
done
if [ "${names[1]}" = caffeine ]; then
  awk -v a="${cpu[0]}" -v b="${cpu[1]}" -v ra="${rss[0]}" -v rb="${rss[1]}" \
    'BEGIN { printf "\nOwlstay / caffeine: CPU %s, RSS %.2f\n", (b > 0 ? sprintf("%.2f", a / b) : "n/a (peer used < 1 tick)"), ra / rb }'
fi
