#!/usr/bin/env bash
# Builds the Debian package from the release preset, checks it with lintian and AppStream, unpacks it
# into a temporary root and runs the app and the command from there in test mode.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in cpack dpkg-deb lintian appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "package test skipped: $tool is missing (scripts/deps.sh installs it)"
        exit 0
    fi
done
fail() {
    echo "package test: $*" >&2
    exit 1
}

scripts/build.sh release
rm -rf build/release/package
(cd build/release && cpack -G DEB -B package >/dev/null)
deb=$(echo build/release/package/owlstay_*.deb)
[ -f "$deb" ] || fail "no package was built"
echo "package: $deb"

# lintian: errors fail, the rest is shown.
lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" || fail "lintian reports errors"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/pkg"
for path in usr/bin/owlstay usr/bin/owlstay-app \
    usr/lib/owlstay/Owlstay.app/Contents/MacOS/Owlstay usr/lib/owlstay/Owlstay.app/Contents/Info.plist \
    usr/lib/owlstay/Owlstay.app/Contents/Helpers/pmset usr/lib/owlstay/Owlstay.app/Contents/Resources/owlstay \
    usr/share/applications/app.owlstay.desktop usr/share/metainfo/app.owlstay.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/app.owlstay.svg \
    usr/share/icons/hicolor/symbolic/apps/app.owlstay-symbolic.svg \
    usr/share/icons/hicolor/48x48/apps/app.owlstay.png \
    usr/share/man/man1/owlstay.1.gz usr/share/man/man1/owlstay-app.1.gz \
    usr/share/bash-completion/completions/owlstay usr/share/zsh/vendor-completions/_owlstay \
    usr/share/fish/vendor_completions.d/owlstay.fish usr/share/doc/owlstay/copyright; do
    [ -e "$root/pkg/$path" ] || fail "$path is not in the package"
done
appstream=$(appstreamcli validate --no-net "$root/pkg/usr/share/metainfo/app.owlstay.metainfo.xml" 2>&1) || true
echo "$appstream"
if grep -q '^E:' <<<"$appstream"; then fail "AppStream metadata has errors"; fi

# The unpacked app starts headless in test mode and quits cleanly; the command reads what it wrote.
home="$root/home"
mkdir -p "$home/run"
chmod 700 "$home/run"
run_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" XDG_RUNTIME_DIR="$home/run"
    XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
    OWL_DRY_SLEEP=1 OWL_SUPPORT_DIR="$home/support")
"${run_env[@]}" "$root/pkg/usr/bin/owlstay-app" &
app=$!
for _ in $(seq 100); do
    grep -q 'started ' "$home/state/Owlstay/Owlstay.log" 2>/dev/null && break
    sleep 0.1
done
grep -q 'started ' "$home/state/Owlstay/Owlstay.log" 2>/dev/null || fail "the packaged app did not start"
for _ in $(seq 100); do
    [ -f "$home/support/status.json" ] && break
    sleep 0.1
done
kill -TERM "$app"
wait "$app" || fail "the packaged app did not quit cleanly"
version=$("${run_env[@]}" "$root/pkg/usr/bin/owlstay" --version)
[ "$version" = "owlstay 1.3.3" ] || fail "owlstay --version said: $version"
status=$("${run_env[@]}" "$root/pkg/usr/bin/owlstay" status) || fail "owlstay status failed"
echo "owlstay status: $status"
echo "package test passed"
