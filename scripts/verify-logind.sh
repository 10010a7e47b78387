#!/usr/bin/env bash
# Checks the pmset helper against a real logind and polkit:
#  - root's holder: the holder program itself (one process, no child) shows in logind's list while
#    sleep is disabled, gone afterwards;
#  - a user's own holder, which needs no password where polkit grants the session the inhibitor:
#    taken, listed as the user's, still held after the caller is gone, released;
#  - a session polkit refuses (as logind's policy refuses SSH sessions) is sent to the root switch
#    (exit status 3) and holds nothing;
#  - a holder nobody watches (no app, no hold) lets go by itself and says so in its user's log.
# Run as root. Where no logind runs (containers, VMs without systemd) it starts a private system bus
# with its own polkitd and logind and stops them after. Two throw-away accounts stand for the local and
# the remote session; a polkit rule, present only while the check runs, grants the one and refuses the
# other. Usage: scripts/verify-logind.sh [path/to/pmset]
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/private-logind.sh
. scripts/private-logind.sh
pmset=$(realpath "${1:-build/dev/Owlstay.app/Contents/Helpers/pmset}")
[ "$(id -u)" -eq 0 ] || { echo "run as root" >&2; exit 2; }
[ -x "$pmset" ] || { echo "no pmset helper at $pmset (build first)" >&2; exit 2; }

work=$(mktemp -d /tmp/owl-logind.XXXXXX)
chmod 755 "$work"
local_user=owlverify-local remote_user=owlverify-remote
rule=/etc/polkit-1/rules.d/10-owlstay-verify.rules
as() { # as USER pmset ARGS...: the helper run by USER in a session of its own, with its runtime folder
  local user=$1
  shift
  runuser -u "$user" -- env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$work/run-$user" \
    ${DBUS_SYSTEM_BUS_ADDRESS:+DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS"} "$pmset" "$@"
}
cleanup() {
  "$pmset" -a disablesleep 0 || true
  for user in "$local_user" "$remote_user"; do
    if id "$user" >/dev/null 2>&1; then
      as "$user" -a disablesleep 0 >/dev/null 2>&1 || true
      pkill -u "$user" 2>/dev/null || true
      userdel "$user" 2>/dev/null || true
    fi
  done
  rm -f "$rule"
  private_logind_stop
  rm -rf "$work"
}
trap cleanup EXIT

list() { busctl --json=short call org.freedesktop.login1 /org/freedesktop/login1 org.freedesktop.login1.Manager ListInhibitors; }
fail() { echo "FAILED: $*" >&2; exit 1; }

for user in "$local_user" "$remote_user"; do
  id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  install -d -m 700 -o "$user" -g "$user" "$work/run-$user"
done
mkdir -p "$(dirname "$rule")"
cat > "$rule" <<RULES
// Present only while scripts/verify-logind.sh runs.
polkit.addRule(function(action, subject) {
  if (action.id.indexOf("org.freedesktop.login1.inhibit-") == 0) {
    if (subject.user == "$local_user") return polkit.Result.YES;
    if (subject.user == "$remote_user") return polkit.Result.NO;
  }
});
RULES

if ! list >/dev/null 2>&1; then
  echo "no logind on the system bus: starting a private bus, polkitd and logind in $work"
  private_logind_start "$work"
else
  # The system's polkitd reads the rule once it notices the new file.
  sleep 1
fi
list >/dev/null || fail "logind does not answer"

# Root's holder, through the rule's path.
"$pmset" -a disablesleep 1
holder=$(sed -n 's/^pid=//p' /run/owlstay/holder)
"$pmset" -g | grep -q $'SleepDisabled\t\t1'
list | grep -q "\"sleep:handle-lid-switch\",\"Owlstay\",\"Keeping this computer awake with the lid closed\",\"block\",0,$holder\]" ||
  fail "root's holder is not listed"
[ "$(tr '\0' ' ' <"/proc/$holder/cmdline")" = "$(dirname "$pmset")/owlstay-holder /run/owlstay " ] ||
  fail "root's holder $holder is not the holder program: $(tr '\0' ' ' <"/proc/$holder/cmdline")"
if [ "$(find "/proc/$holder/task" -mindepth 1 -maxdepth 1 | wc -l)" -ne 1 ] || pgrep -P "$holder" >/dev/null; then
  fail "root's holder is more than one thread or process"
fi
echo "root on: logind lists the holder $holder blocking sleep:handle-lid-switch"
"$pmset" -a disablesleep 0
"$pmset" -g | grep -q $'SleepDisabled\t\t0'
if list | grep -q '"Owlstay"'; then fail "root off: the inhibitor is still listed"; fi
echo "root off: the inhibitor is gone"

# A session polkit grants: its own holder, no password, no root.
uid=$(id -u "$local_user")
[ "$(as "$local_user" -g switch)" = own ] || fail "the granted session is not offered its own switch"
as "$local_user" -a disablesleep 1 || fail "the granted session could not take its own holder"
record="$work/run-$local_user/owlstay/holder"
own=$(sed -n 's/^pid=//p' "$record")
[ -n "$own" ] || fail "no record of the own holder in $record"
[ ! -e /run/owlstay/holder ] || fail "the own switch wrote root's record"
sleep 1 # the caller is long gone: the holder must not have gone with it
list | grep -q "\"sleep:handle-lid-switch\",\"Owlstay\",\"Keeping this computer awake with the lid closed\",\"block\",$uid,$own\]" ||
  fail "the own holder $own is not listed as $local_user's after its caller ended"
[ "$(stat -c %U "/proc/$own")" = "$local_user" ] || fail "the own holder does not run as $local_user"
as "$local_user" -g | grep -q $'SleepDisabled\t\t1' || fail "the user does not read the setting as on"
echo "own on: logind lists $local_user's holder $own, which outlived its caller"
as "$local_user" -a disablesleep 0 || fail "the own holder could not be released"
as "$local_user" -g | grep -q $'SleepDisabled\t\t0' || fail "the user still reads the setting as on"
if list | grep -q '"Owlstay"'; then fail "own off: the inhibitor is still listed"; fi
echo "own off: the inhibitor is gone"

# A session polkit refuses: sent to the root switch, nothing held.
[ "$(as "$remote_user" -g switch)" = root ] || fail "the refused session is offered its own switch"
rm -f "$work/run-$remote_user/owlstay/switch" # ask logind again rather than the remembered answer
status=0
output=$(as "$remote_user" -a disablesleep 1 2>&1) || status=$?
[ "$status" -eq 3 ] || fail "the refused session's switch ended with $status, not 3: $output"
case $output in *"root switch"*) ;; *) fail "the refusal does not say the root switch is needed: $output" ;; esac
if list | grep -q '"Owlstay"'; then fail "the refused session holds an inhibitor"; fi
echo "refused: exit 3, nothing held ($output)"
# Nobody watches: a holder with no app and no hold of its user ends by itself (quiet time shortened).
alone="$work/alone"
mkdir -p "$alone/home"
OWL_DRY_SLEEP=1 OWL_HOLDER_QUIET_MS=1500 HOME="$alone/home" XDG_STATE_HOME="$alone/state" \
  OWL_SUPPORT_DIR="$alone/support" "$(dirname "$pmset")/owlstay-holder" "$alone" &
lonely=$!
for _ in $(seq 50); do list | grep -q "\"Owlstay\",\"Keeping this computer awake with the lid closed\",\"block\",0,$lonely\]" && break; sleep 0.1; done
list | grep -q ",0,$lonely\]" || fail "the lone holder $lonely is not listed"
for _ in $(seq 100); do kill -0 "$lonely" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$lonely" 2>/dev/null; then fail "the lone holder did not end by itself"; fi
wait "$lonely" || fail "the lone holder ended with a failure"
if list | grep -q '"Owlstay"'; then fail "the lone holder's inhibitor is still listed"; fi
grep -q "sleep holder: ended by itself: no Owlstay app ran and no hold was alive" "$alone/state/Owlstay/Owlstay.log" ||
  fail "the lone holder did not say why it ended"
echo "nobody watching: the holder let go by itself and said so"
echo "logind verification passed"
