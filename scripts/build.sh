#!/usr/bin/env bash
# Builds every tool and the Python module in one Release build folder,
# build-release/ (without the tests; the folder scripts/profile.sh measures
# and scripts/install.sh installs from). Installs with apt-get, when missing,
# what building needs and Debian's Python packages (scripts/prerequisites.sh
# and --python; through sudo when not root).
#
# Usage: scripts/build.sh
#   PYTHON=/path/to/python3 builds the module for that Python (default
#   /usr/bin/python3).
# The tools are then build-release/hdfe, build-release/hdfe-check, ...; the
# module is used without installing with PYTHONPATH=build-release/python.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 0 ] || { echo "build.sh: takes no arguments (PYTHON=... chooses the Python)" >&2; exit 1; }
for mode in "" --python; do
  if ! bash scripts/prerequisites.sh $mode 2>/dev/null; then
    sudo bash scripts/prerequisites.sh $mode
  fi
done
# The very configuration setup.py asks for, so that a pip install from this
# folder (HDFE_CMAKE_BUILD, scripts/install.sh) changes nothing and finds the
# module up to date.
echo "== Configuring one Release build in build-release/"
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DHDFE_TESTS=OFF \
  -DHDFE_PYTHON_REQUIRED=ON "-DPython_EXECUTABLE=${PYTHON:-/usr/bin/python3}" >/dev/null
echo "== Building every tool and the Python module"
cmake --build build-release -j "$(nproc)"
