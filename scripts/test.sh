#!/usr/bin/env bash
# Builds hdfe and runs every test (the Python package's pytest tests among
# them), then opens hdfe-report's pages in headless Chromium
# (scripts/browser-test.sh) and measures how evaluations from Python threads
# scale (scripts/python-test.sh --timing). With --sanitize the build runs
# under AddressSanitizer and UndefinedBehaviorSanitizer in its own folder,
# without the Python module. Warnings are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/prerequisites.sh
bash scripts/prerequisites.sh --python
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
if [ "$build" = build ]; then
  bash scripts/python-test.sh "$build" --timing
fi
