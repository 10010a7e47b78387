# shellcheck shell=bash
# Sourced: starts a private system bus with its own polkitd and logind, for machines where none runs
# (containers, VMs without systemd). Needs root. After private_logind_start DIR, the bus listens at
# DIR/bus, DBUS_SYSTEM_BUS_ADDRESS names it, and private_bus_pid, private_polkit_pid and
# private_logind_pid are set; private_logind_stop ends all three.
private_bus_pid='' private_polkit_pid='' private_logind_pid=''

private_logind_list() {
  busctl --json=short call org.freedesktop.login1 /org/freedesktop/login1 org.freedesktop.login1.Manager \
    ListInhibitors
}

private_logind_start() {
  local dir=$1
  cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_type="*"/>
  </policy>
</busconfig>
CONF
  private_bus_pid=$(dbus-daemon --config-file="$dir/bus.conf" --fork --print-pid)
  chmod 666 "$dir/bus"
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/bus"
  /usr/lib/polkit-1/polkitd --no-debug >"$dir/polkitd.log" 2>&1 &
  private_polkit_pid=$!
  for _ in $(seq 50); do
    busctl status org.freedesktop.PolicyKit1 >/dev/null 2>&1 && break
    sleep 0.1
  done
  /usr/lib/systemd/systemd-logind >"$dir/logind.log" 2>&1 &
  private_logind_pid=$!
  for _ in $(seq 50); do private_logind_list >/dev/null 2>&1 && break; sleep 0.1; done
}

private_logind_stop() {
  local pid
  for pid in "$private_logind_pid" "$private_polkit_pid" "$private_bus_pid"; do
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  done
  private_bus_pid='' private_polkit_pid='' private_logind_pid=''
}
