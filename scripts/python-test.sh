#!/usr/bin/env bash
# Runs the Python package's tests (tests/python, the examples under
# examples/python among them) with pytest against the module of a build
# folder: scripts/python-test.sh [BUILD] [--timing]. ctest runs the same
# tests; --timing runs only the measurement that evaluations from four Python
# threads run at least 1.7 times as fast as from one (2 cores or more), which
# wants a machine that is otherwise idle.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
python=$(sed -n 's/^Python_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ -z "$python" ] || [ ! -d "$build/python/hdfe" ]; then
  echo "python-test: $build has no Python module; install pybind11 (scripts/prerequisites.sh --python) and build again" >&2
  exit 1
fi
marks="not timing"
if [ "${2:-}" = "--timing" ]; then marks="timing"; fi
targets=(hdfe_python hdfe hdfe-check hdfe-report hdfe-study)
# hdfe-optimize where the optimiser is built (pagmo2 found).
if cmake --build "$build" --target help 2>/dev/null | grep -q 'hdfe-optimize'; then
  targets+=(hdfe-optimize)
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
PYTHONPATH="$PWD/$build/python" HDFE_BUILD_DIR="$PWD/$build" \
  "$python" -m pytest -q -m "$marks" tests/python
