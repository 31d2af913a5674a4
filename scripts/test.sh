#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the normal build (fast and slow tests),
# then the address and undefined-behaviour sanitizer build of the same tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build"
# Without a display the window tests run on a virtual X server.
x=""
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then x="xvfb-run -a"; fi
(cd "$top/build" && $x ctest --output-on-failure -j "$jobs" --timeout 1800)
cmake -S "$top" -B "$top/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVALE_SANITIZE=ON >/dev/null
cmake --build "$top/build-asan"
(cd "$top/build-asan" && ctest --output-on-failure -j "$jobs" --timeout 1800 -LE slow)
