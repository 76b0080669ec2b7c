#!/usr/bin/env bash
# Installs the Python package hdfe from this checkout for the current user.
#
# 1. Installs with apt-get, when missing, what building needs (g++, cmake,
#    the header-only libraries) and Debian's Python packages: python3-dev,
#    python3-pip, pybind11, numpy, pandas, scipy, matplotlib, Dask, pytest
#    (scripts/prerequisites.sh --python; through sudo when not root).
# 2. Builds the module with CMake (Release) and installs the package into
#    the user's site-packages (~/.local/lib/python3.X/site-packages) with
#      python3 -m pip install --user --break-system-packages \
#        --no-build-isolation --no-index .
#    --no-index: nothing is downloaded, pip uses the setuptools and pybind11
#    just installed; --user --break-system-packages: Debian's Python refuses
#    pip installs unless told, and --user keeps every file in your home
#    folder, away from the files apt-get manages.
#
# Usage: scripts/install-python.sh [--venv DIR]
#   --venv DIR  installs into a virtual environment DIR instead (made with
#               the system's packages visible); use DIR/bin/python3 then.
# Remove with: python3 -m pip uninstall --break-system-packages hdfe
set -euo pipefail
cd "$(dirname "$0")/.."
python=${PYTHON:-/usr/bin/python3}
for mode in "" --python; do
  if ! bash scripts/prerequisites.sh $mode 2>/dev/null; then
    sudo bash scripts/prerequisites.sh $mode
  fi
done
if [ "${1:-}" = "--venv" ]; then
  venv=${2:?--venv needs a folder}
  [ -x "$venv/bin/python3" ] || "$python" -m venv --system-site-packages "$venv"
  "$venv/bin/python3" -m pip install --no-build-isolation --no-index .
  python="$venv/bin/python3"
else
  "$python" -m pip install --user --break-system-packages --no-build-isolation --no-index .
fi
cd /tmp
"$python" -c 'import hdfe; print("hdfe", hdfe.__version__, "installed:", hdfe.__file__)'
