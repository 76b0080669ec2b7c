#!/usr/bin/env bash
# Builds hdfe and runs every test (the Python package's pytest tests among
# them), and beside them opens the tools' report pages in headless Chromium
# (scripts/browser-test.sh). It uses the configuration of
# scripts/run-example.sh, so what that built is not built again. With
# --sanitize the build runs under AddressSanitizer and
# UndefinedBehaviorSanitizer in its own folder, without the Python module.
# HDFE_WERROR=ON (as CI sets it) makes warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/prerequisites.sh
bash scripts/prerequisites.sh --python
build=build
flags=()
if [ "${HDFE_WERROR:-}" = ON ]; then
  flags+=(-DHDFE_WERROR=ON)
fi
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  flags+=(-DHDFE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi
echo "== Configuring the build in $build/"
cmake -S . -B "$build" "${flags[@]}" >/dev/null
echo "== Building everything and the tests"
cmake --build "$build" -j "$(nproc)"
# The report pages open in headless Chromium while ctest runs, so both
# cores stay busy to the end.
echo "== Running the tests, and opening the report pages in headless Chromium beside them"
browser_log="$build/browser-test.log"
bash scripts/browser-test.sh "$build" >"$browser_log" 2>&1 &
browser=$!
tests_status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || tests_status=$?
browser_status=0
wait "$browser" || browser_status=$?
echo "== The report pages in headless Chromium"
cat "$browser_log"
if [ "$tests_status" -ne 0 ] || [ "$browser_status" -ne 0 ]; then
  echo "test.sh: failed (ctest status $tests_status, browser check status $browser_status)" >&2
  exit 1
fi
