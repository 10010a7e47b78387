#pragma once

// Stand-ins for the system tools the owlstay command runs, as scripts for OWL_DRY_TOOLS.
namespace owl::test::fakes {

// The stand-ins log every call to $OWL_FAKE_ROOT/calls; defaults keeps its values in prefs/.
inline constexpr const char* fakeSudo = R"SH(#!/bin/sh
printf 'sudo %s\n' "$*" >>"$OWL_FAKE_ROOT/calls"
if [ -n "${OWL_FAKE_SUDO_FAIL-}" ]; then echo "$OWL_FAKE_SUDO_FAIL" >&2; exit 1; fi
[ "$1" = -n ] && shift
exec "$@"
)SH";
inline constexpr const char* fakePmset = R"SH(#!/bin/sh
printf 'pmset %s\n' "$*" >>"$OWL_FAKE_ROOT/calls"
)SH";
// The session's own switch, refused as in an SSH session, so the rule's path is the one exercised.
inline constexpr const char* fakeOwnPmsetRefused = R"SH(#!/bin/sh
echo "pmset: logind does not let this session block sleep; the root switch (sudo) is needed" >&2
exit 3
)SH";
inline constexpr const char* fakeDefaults = R"SH(#!/bin/sh
printf 'defaults %s\n' "$*" >>"$OWL_FAKE_ROOT/calls"
mkdir -p "$OWL_FAKE_ROOT/prefs"
case $1 in
read) cat "$OWL_FAKE_ROOT/prefs/$3" 2>/dev/null ;;
write)
    shift 2
    while [ $# -ge 3 ]; do
        printf '%s\n' "$3" >"$OWL_FAKE_ROOT/prefs/$1"
        shift 3
    done
    ;;
*) exit 1 ;;
esac
)SH";
inline constexpr const char* fakeNotifyutil = R"SH(#!/bin/sh
printf 'notifyutil %s (holds: %s)\n' "$*" "$(ls "$OWL_SUPPORT_DIR/holds" 2>/dev/null | tr '\n' ' ')" >>"$OWL_FAKE_ROOT/calls"
)SH";

// Prints $OWL_FAKE_ROOT/inhibitors as the real tool lists logind's inhibitors; without that file
// it fails as the real one does where no logind runs.
inline constexpr const char* fakeSystemdInhibit = R"SH(#!/bin/sh
printf 'systemd-inhibit %s\n' "$*" >>"$OWL_FAKE_ROOT/calls"
if [ ! -f "$OWL_FAKE_ROOT/inhibitors" ]; then
    echo "Failed to connect to bus: No such file or directory" >&2
    exit 1
fi
cat "$OWL_FAKE_ROOT/inhibitors"
)SH";

} // namespace owl::test::fakes
