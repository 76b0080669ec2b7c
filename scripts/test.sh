#!/usr/bin/env bash
# Builds hdfe and runs every test, then opens hdfe-report's pages in headless
# Chromium (scripts/browser-test.sh). With --sanitize the build runs under
# AddressSanitizer and UndefinedBehaviorSanitizer in its own folder. Warnings
# are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/prerequisites.sh
build=build
flags=(-DHDFE_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  flags+=(-DHDFE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi
cmake -S . -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
bash scripts/browser-test.sh "$build"
