#!/usr/bin/env bash
# Sets up a fresh machine and runs every test: the whole suite, then the core under ASan+UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh dev
ctest --preset dev -j2
scripts/build.sh asan
ctest --preset asan -j2
scripts/fuzz.sh
