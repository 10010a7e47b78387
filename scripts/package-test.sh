#!/usr/bin/env bash
# Builds the Debian package from the release preset, checks it with lintian, AppStream and the desktop
# entry validator, unpacks it into a temporary root and runs the app and the command from there in
# test mode.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in cpack dpkg-deb lintian appstreamcli desktop-file-validate; do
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

# What the app needs to draw on a Wayland desktop without Xwayland.
dpkg-deb -f "$deb" Depends | grep -qw qt6-wayland || fail "the package does not depend on qt6-wayland"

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
# Every program in the package is a built one: no script anywhere.
while IFS= read -r -d '' file; do
    [ "$(head -c 2 "$file")" != '#!' ] || fail "${file#"$root/pkg/"} is a script"
done < <(find "$root/pkg" -type f -print0)
# The validator's own verdict counts. Its one complaint is overruled: app.owlstay is the reverse of the
# domain owlstay.app, which AppStream 0.16 does not take for a reverse domain name, and the id is the
# desktop file's, the icons' and the preferences' name.
if ! appstream=$(appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info \
    "$root/pkg/usr/share/metainfo/app.owlstay.metainfo.xml" 2>&1); then
    echo "$appstream"
    fail "AppStream metadata does not validate"
fi
echo "$appstream"
desktop-file-validate "$root/pkg/usr/share/applications/app.owlstay.desktop" ||
    fail "the desktop entry does not validate"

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
# The installed package speaks the user's language: the app, the command, the desktop entry, the
# metainfo and the man pages; a bare account (LANG=C) that asks with LANGUAGE is answered too.
locale_dir="$root/pkg/usr/lib/owlstay/Owlstay.app/Contents/Resources/locale"
for lang in $(grep -E '^[A-Za-z_]+$' po/LINGUAS); do
    [ -f "$locale_dir/$lang/LC_MESSAGES/owlstay.mo" ] || fail "no $lang catalogue in the package"
    [ -f "$root/pkg/usr/share/man/$lang/man1/owlstay.1.gz" ] || fail "no $lang man page in the package"
    grep -q "^Comment\[$lang\]=" "$root/pkg/usr/share/applications/app.owlstay.desktop" ||
        fail "the desktop entry has no $lang comment"
    grep -q "xml:lang=\"$lang\"" "$root/pkg/usr/share/metainfo/app.owlstay.metainfo.xml" ||
        fail "the metainfo has no $lang text"
done
[ ! -e "$locale_dir/en@pseudo" ] || fail "the pseudo-language is in the package"
ja_help=$("${run_env[@]}" LANG=C LANGUAGE=ja "$root/pkg/usr/bin/owlstay" --help)
grep -q '使い方' <<<"$ja_help" || fail "LANGUAGE=ja owlstay --help is not Japanese: $(head -1 <<<"$ja_help")"
de_help=$("${run_env[@]}" LANG=C LANGUAGE=de "$root/pkg/usr/bin/owlstay-app" --help)
grep -q 'Aufruf: owlstay-app' <<<"$de_help" || fail "LANGUAGE=de owlstay-app --help is not German: $(head -1 <<<"$de_help")"
json=$("${run_env[@]}" LANG=C LANGUAGE=de "$root/pkg/usr/bin/owlstay" status --json)
[ "$json" = "$("${run_env[@]}" "$root/pkg/usr/bin/owlstay" status --json)" ] || fail "status --json changes with the language"
zcat "$root/pkg/usr/share/man/de/man1/owlstay.1.gz" | grep -q '^\.SH BESCHREIBUNG' || fail "the German man page is not German"
echo "languages: $(grep -cE '^[A-Za-z_]+$' po/LINGUAS) catalogues, the command, the app, the desktop entry and the man pages translated"
# The maintainer scripts as dpkg runs them, with the unpacked package as DPKG_ROOT: removal ends a
# running copy (which quits cleanly) and every holder at once, on a stand-in logind; an upgrade ends
# nothing; purge takes back setup's rule and copies where they are Owlstay's own, and nothing else.
dpkg-deb -e "$deb" "$root/control"
if [ ! -x "$root/control/prerm" ] || [ ! -x "$root/control/postrm" ]; then fail "the package has no prerm or postrm"; fi
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$root/bus"
dbus-daemon --session --nofork --address="$DBUS_SYSTEM_BUS_ADDRESS" >/dev/null 2>&1 &
bus=$!
for _ in $(seq 50); do [ -S "$root/bus" ] && break; sleep 0.1; done
mkdir -p "$root/logind"
/usr/bin/python3 tests/support/fake-logind.py "$root/logind" >"$root/logind.out" 2>&1 &
logind=$!
trap 'kill "$logind" "$bus" 2>/dev/null; rm -rf "$root"' EXIT
for _ in $(seq 50); do [ -f "$root/logind/ready" ] && break; sleep 0.1; done
[ -f "$root/logind/ready" ] || fail "the stand-in logind did not start: $(cat "$root/logind.out")"
listed() { busctl --json=short call org.freedesktop.login1 /org/freedesktop/login1 org.freedesktop.login1.Manager ListInhibitors; }
bundle="$root/pkg/usr/lib/owlstay/Owlstay.app"
"${run_env[@]}" DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" "$root/pkg/usr/bin/owlstay-app" &
app=$!
for folder in one two; do
    mkdir -p "$home/$folder"
    "${run_env[@]}" DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" setsid \
        "$bundle/Contents/Helpers/owlstay-holder" "$home/$folder" &
done
for _ in $(seq 50); do [ "$(listed | grep -o '"Owlstay"' | wc -l)" -eq 2 ] && break; sleep 0.1; done
[ "$(listed | grep -o '"Owlstay"' | wc -l)" -eq 2 ] || fail "the holders are not listed: $(listed)"
DPKG_ROOT="$root/pkg" "$root/control/prerm" upgrade
sleep 0.5
if [ "$(listed | grep -o '"Owlstay"' | wc -l)" -ne 2 ] || ! kill -0 "$app"; then
    fail "an upgrade ended a holder or the app"
fi
started=$(date +%s)
DPKG_ROOT="$root/pkg" "$root/control/prerm" remove
wait "$app" || fail "the running copy did not quit cleanly on removal"
if listed | grep -q '"Owlstay"'; then fail "a holder outlived the removal: $(listed)"; fi
[ $(($(date +%s) - started)) -le 6 ] || fail "removal took more than 6 s to end the holders"
echo "prerm: the running copy quit and both holders let go at once"

purge="$root/purge"
mkdir -p "$purge/etc/sudoers.d" "$purge/usr/local/bin" "$purge/usr/local/libexec/owlstay"
helper=/usr/lib/owlstay/Owlstay.app/Contents/Helpers/pmset
printf '# Owlstay: lets each account below switch lid sleep without typing a password.\nalice ALL=(root) NOPASSWD: %s -a disablesleep 0, %s -a disablesleep 1\n' \
    "$helper" "$helper" >"$purge/etc/sudoers.d/owlstay"
cp "$root/pkg/usr/lib/owlstay/Owlstay.app/Contents/Resources/owlstay" "$purge/usr/local/bin/owlstay"
cp "$bundle/Contents/Helpers/pmset" "$bundle/Contents/Helpers/owlstay-holder" "$purge/usr/local/libexec/owlstay/"
DPKG_ROOT="$purge" "$root/control/postrm" remove
[ -f "$purge/etc/sudoers.d/owlstay" ] || fail "postrm remove took the rule"
DPKG_ROOT="$purge" "$root/control/postrm" purge
for gone in etc/sudoers.d/owlstay usr/local/bin/owlstay usr/local/libexec/owlstay; do
    [ ! -e "$purge/$gone" ] || fail "purge left $gone"
done
mkdir -p "$purge/etc/sudoers.d" "$purge/usr/local/libexec/owlstay"
printf 'alice ALL=(root) NOPASSWD: %s -a disablesleep 1\nbob ALL=(ALL) ALL\n' "$helper" >"$purge/etc/sudoers.d/owlstay"
printf '#!/bin/sh\necho another owlstay\n' >"$purge/usr/local/bin/owlstay"
printf 'not ours\n' >"$purge/usr/local/libexec/owlstay/pmset"
DPKG_ROOT="$purge" "$root/control/postrm" purge
for kept in etc/sudoers.d/owlstay usr/local/bin/owlstay usr/local/libexec/owlstay/pmset; do
    [ -e "$purge/$kept" ] || fail "purge took $kept, which is not Owlstay's own"
done
echo "postrm: purge took back the rule and the copies setup made, and nothing else"
echo "package test passed"
