#!/usr/bin/env bash
# Sets up a fresh machine, builds Owlstay and runs the agent (tray icon when a desktop is present,
# headless otherwise, where it becomes the Qt-free agent). Extra arguments go to the app, for example --setup.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh dev
exec build/dev/Owlstay.app/Contents/MacOS/Owlstay "$@"
