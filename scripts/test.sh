#!/usr/bin/env bash
# Sets up a fresh machine and runs every test: the whole suite, the core under ASan+UBSan and
# ThreadSanitizer, the fuzz targets, then the Debian package built, checked and run unpacked.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/check-layers.sh
scripts/build.sh dev
ctest --preset dev -j2
# The pmset helper against a real logind and polkit: root's holder, a user's own one, a refused session.
if [ "$(id -u)" -eq 0 ]; then
  scripts/verify-logind.sh
else
  echo "verify-logind: skipped, it needs root to start its own bus, polkitd, logind and accounts"
fi
# The unit and process tests again as an ordinary account: the permission answers root never gets.
scripts/test-as-user.sh
scripts/build.sh asan
ctest --preset asan -j2
# The work queue, the log, the child-process runners, the controller and its simulated day under
# ThreadSanitizer.
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target system_tests services_concurrency_tests services_process_tests app_tests soak_tests
build/tsan/tests/app/app_tests
TMPDIR=$([ -d /dev/shm ] && echo /dev/shm || echo /tmp) build/tsan/tests/soak/soak_tests
build/tsan/tests/system/system_tests --gtest_filter='WorkQueue*:Log*'
build/tsan/tests/system/services_concurrency_tests
build/tsan/tests/system/services_process_tests --gtest_filter='BeforeSleep*:Run*'
scripts/fuzz.sh
scripts/package-test.sh
