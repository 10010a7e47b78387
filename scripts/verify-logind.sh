#!/usr/bin/env bash
# Checks the pmset helper against a real logind: the holder's inhibitor shows in logind's list while
# sleep is disabled and is gone afterwards. Run as root. Where no logind runs (containers, VMs without
# systemd) it starts a private system bus with its own logind for the check and stops both after.
# Usage: scripts/verify-logind.sh [path/to/pmset]
set -euo pipefail
cd "$(dirname "$0")/.."
pmset=${1:-build/dev/Owlstay.app/Contents/Helpers/pmset}
[ "$(id -u)" -eq 0 ] || { echo "run as root" >&2; exit 2; }
[ -x "$pmset" ] || { echo "no pmset helper at $pmset (build first)" >&2; exit 2; }

work=$(mktemp -d /tmp/owl-logind.XXXXXX)
bus_pid='' logind_pid=''
cleanup() {
  "$pmset" -a disablesleep 0 || true
  [ -z "$logind_pid" ] || kill "$logind_pid" 2>/dev/null || true
  [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

list() { busctl --json=short call org.freedesktop.login1 /org/freedesktop/login1 org.freedesktop.login1.Manager ListInhibitors; }

if ! list >/dev/null 2>&1; then
  echo "no logind on the system bus: starting a private bus and logind in $work"
  cat > "$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="root"/><allow own="*"/><allow send_destination="*"/><allow receive_type="*"/>
  </policy>
</busconfig>
CONF
  bus_pid=$(dbus-daemon --config-file="$work/bus.conf" --fork --print-pid)
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"
  /usr/lib/systemd/systemd-logind >"$work/logind.log" 2>&1 &
  logind_pid=$!
  for _ in $(seq 50); do list >/dev/null 2>&1 && break; sleep 0.1; done
fi

"$pmset" -a disablesleep 1
holder=$(sed -n 's/^pid=//p' /run/owlstay/holder)
"$pmset" -g | grep -q $'SleepDisabled\t\t1'
list | grep -q "\"sleep:handle-lid-switch\",\"Owlstay\",\"Keeping this computer awake with the lid closed\",\"block\",0,$holder\]"
echo "on: logind lists the holder $holder blocking sleep:handle-lid-switch"

"$pmset" -a disablesleep 0
"$pmset" -g | grep -q $'SleepDisabled\t\t0'
if list | grep -q '"Owlstay"'; then echo "off: the inhibitor is still listed" >&2; exit 1; fi
echo "off: the inhibitor is gone"
