#!/usr/bin/env bash
# Runs the dev build's unit and process tests again as an ordinary account (made here when missing),
# so that the answers root never gets (EPERM, EACCES) are exercised. Needs root and the dev build.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd -P)
account=owlstay-test
if [ "$(id -u)" -ne 0 ]; then
    echo "test-as-user: skipped, the suite already ran as an ordinary user"
    exit 0
fi
id -u "$account" >/dev/null 2>&1 || useradd --create-home --shell /bin/sh "$account"
home=$(getent passwd "$account" | cut -d: -f6)
before=$(find /tmp -maxdepth 1 -name 'owl*' -user "$account" | wc -l)
stage=$(mktemp -d /tmp/owl-as-user.XXXXXX)
status=0
# A private mount namespace gives the account what it needs without changing the clone: a writable
# Testing folder for ctest, and a way in where a folder above the clone (/root) is closed to others.
unshare -m --propagation private bash -s "$repo" "$account" "$home" "$stage" <<'EOF' || status=$?
set -euo pipefail
repo=$1 account=$2 home=$3 stage=$4
as_account() { setpriv --reuid="$account" --regid="$account" --init-groups "$@"; }
if ! as_account test -r "$repo/build/dev/CTestTestfile.cmake"; then
    closed=
    at=
    IFS=/ read -ra parts <<<"${repo#/}"
    for part in "${parts[@]}"; do
        at=$at/$part
        as_account test -x "$at" || { closed=$at; break; }
    done
    [ -n "$closed" ] || { echo "test-as-user: $account cannot read the build, nor find why"; exit 1; }
    mount --bind "$repo" "$stage"
    mount -t tmpfs -o mode=0755 owl-open "$closed"
    mkdir -p "$repo"
    mount --bind "$stage" "$repo"
fi
mkdir -p "$repo/build/dev/Testing"
mount -t tmpfs -o mode=1777 owl-testing "$repo/build/dev/Testing"
cd "$repo/build/dev"
exec setpriv --reuid="$account" --regid="$account" --init-groups \
    env -u XDG_RUNTIME_DIR HOME="$home" USER="$account" LOGNAME="$account" \
    ctest -L 'unit|process' -j2 --output-on-failure
EOF
rmdir "$stage"
after=$(find /tmp -maxdepth 1 -name 'owl*' -user "$account" | wc -l)
if [ "$status" -eq 0 ] && [ "$after" -gt "$before" ]; then
    echo "test-as-user: the tests left $((after - before)) temporary folders in /tmp:" >&2
    find /tmp -maxdepth 1 -name 'owl*' -user "$account" >&2
    exit 1
fi
exit "$status"
