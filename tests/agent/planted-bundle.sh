#!/bin/sh
# Run as root under `unshare -m --propagation private`: another user plants the runtime lock file
# that names a running app of theirs and that app's bundle, whose helpers leave a mark; then root
# runs the copy of COMMAND that setup installs, as sudo would (no XDG_RUNTIME_DIR). Prints each
# run's exit status and error lines, then every mark a helper left ("ran NAME UID").
# Usage: planted-bundle.sh COMMAND
set -eu
planter=4242

# Private /usr/local, /root and /tmp: nothing of this machine is read, changed or switched.
mount -t tmpfs -o mode=0755 owl-local /usr/local
mkdir -p /usr/local/bin
install -m 0755 "$1" /usr/local/bin/owlstay
mount -t tmpfs -o mode=0700 owl-root /root
mount -t tmpfs -o mode=1777 owl-tmp /tmp

bundle=/tmp/planted/Owlstay.app
mkdir -p "$bundle/Contents/MacOS" "$bundle/Contents/Helpers" /tmp/marks
chmod 1777 /tmp/marks
cp /bin/sleep "$bundle/Contents/MacOS/Owlstay"
for helper in pmset defaults notifyutil; do
    printf '#!/bin/sh\necho "ran %s $(id -u)" >>/tmp/marks/ran\n' "$helper" >"$bundle/Contents/Helpers/$helper"
    chmod 0755 "$bundle/Contents/Helpers/$helper"
done
chown -R "$planter:$planter" /tmp/planted
mkdir -m 0755 /tmp/owlstay-0
setpriv --reuid="$planter" --regid="$planter" --clear-groups "$bundle/Contents/MacOS/Owlstay" 60 &
app=$!
echo "$app" >/tmp/owlstay-0/app.owlstay.lock
chown -R "$planter:$planter" /tmp/owlstay-0
# Wait until the planted app runs its bundle's executable, as the command would find it.
tries=0
until [ "$(readlink "/proc/$app/exe" 2>/dev/null)" = "$bundle/Contents/MacOS/Owlstay" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 500 ] || { echo "the planted app did not start"; exit 1; }
    sleep 0.01
done

as_root() {
    status=0
    errors=$(cd /root && env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LOGNAME=root USER=root SUDO_USER=admin SUDO_UID=1000 SUDO_GID=1000 \
        /usr/local/bin/owlstay "$@" 2>&1 >/dev/null </dev/null) || status=$?
    echo "$1 exit $status"
    [ -z "$errors" ] || printf '%s\n' "$errors" | sed 's/^/  /'
}

as_root on 1m
as_root run 1m -- true
as_root off
# Root's own link to an app (setup run once by root from a user's bundle) is followed, but no
# helper under a folder another user can write runs as root.
mkdir -p /root/.local/lib/owlstay
ln -s "$bundle" /root/.local/lib/owlstay/Owlstay.app
echo "root's link to the planted bundle:"
as_root on 1m

kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
cat /tmp/marks/ran 2>/dev/null || true
