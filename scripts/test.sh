#!/usr/bin/env bash
# Builds hdfe and runs every test: the Python package's pytest tests and the
# tools' report pages in headless Chromium (scripts/browser-test.sh) among
# them. It uses the configuration of scripts/run-example.sh, so what that
# built is not built again. With --sanitize the build runs under
# AddressSanitizer and UndefinedBehaviorSanitizer in its own folder, without
# the Python module. HDFE_WERROR=ON (as CI sets it) makes warnings errors.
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
echo "== Building"
cmake --build "$build" -j "$(nproc)"
# Among the tests, the report pages of the tools open in headless Chromium
# (scripts/browser-test.sh). That test and the Python tests spend part of
# their time waiting on processes of their own (the browser, Dask's workers),
# so one test more than there are cores runs at once.
echo "== Running the tests"
ctest --test-dir "$build" --output-on-failure -j "$(($(nproc) + 1))"
