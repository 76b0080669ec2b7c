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
case "${1:-}" in
  "" | --sanitize) ;;
  *) echo "test.sh: unknown option '$1'; the one option is --sanitize" >&2; exit 1 ;;
esac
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
# Ninja for a new build folder, as scripts/run-example.sh configures it.
[ -f "$build/CMakeCache.txt" ] || flags+=(-G Ninja)
cmake -S . -B "$build" "${flags[@]}" >/dev/null
# The report pages open in headless Chromium while the rest builds and the
# tests run, so both cores stay busy to the end: the tools they need are
# built first.
tools=(hdfe-report hdfe-study)
if grep -q '^HDFE_OPTIMIZER_BUILT:INTERNAL=ON' "$build/CMakeCache.txt"; then
  tools+=(hdfe-optimize)
fi
echo "== Building ${tools[*]}, then opening their report pages in headless Chromium beside the rest"
cmake --build "$build" -j "$(nproc)" --target "${tools[@]}"
browser_log="$build/browser-test.log"
# In a session of its own, so that a failed build stops it with its browser.
setsid bash scripts/browser-test.sh "$build" >"$browser_log" 2>&1 &
browser=$!
trap 'kill -- -"$browser" 2>/dev/null || true' EXIT
echo "== Building everything else and the tests"
cmake --build "$build" -j "$(nproc)"
echo "== Running the tests"
tests_status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || tests_status=$?
browser_status=0
wait "$browser" || browser_status=$?
trap - EXIT
echo "== The report pages in headless Chromium"
cat "$browser_log"
if [ "$tests_status" -ne 0 ] || [ "$browser_status" -ne 0 ]; then
  echo "test.sh: failed (ctest status $tests_status, browser check status $browser_status)" >&2
  exit 1
fi
