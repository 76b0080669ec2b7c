#!/usr/bin/env bash
# Builds hdfe and runs every test (the Python package's pytest tests among
# them), then opens hdfe-report's pages in headless Chromium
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
echo "== Running the tests"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
echo "== Opening the report pages in headless Chromium"
bash scripts/browser-test.sh "$build"
