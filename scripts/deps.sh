#!/usr/bin/env bash
# Installs the Debian 12 packages Owlstay builds and runs with; only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config clang-format
  nlohmann-json3-dev libplist-dev
  qt6-base-dev libsystemd-dev libxcb1-dev libxcb-keysyms1-dev libxcb-screensaver0-dev libxcb-xtest0-dev xvfb
  libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
  sudo pkexec systemd dbus-daemon python3-dbus python3-gi python3-dbusmock x11-xserver-utils x11-utils shellcheck
  openbox tint2 x11-apps xdotool libqt6svg6 hicolor-icon-theme qt6-wayland sway grim wtype
  iproute2 dpkg-dev file lintian appstream desktop-file-utils
  strace caffeine gettext po4a librsvg2-bin qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
