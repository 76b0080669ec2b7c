#!/usr/bin/env bash
# Builds every tool and the Python module in one Release build and installs
# both: the library is compiled once, for the executables and the module.
#
# 1. Installs with apt-get, when missing, what building needs and Debian's
#    Python packages (scripts/prerequisites.sh and --python; through sudo
#    when not root).
# 2. Configures build-release/ (Release, without the tests; the folder
#    scripts/profile.sh measures) and builds every target in it: hdfe, the
#    other tools and the module.
# 3. Installs the executables, the README, docs/ and the example vehicles
#    with cmake --install under PREFIX (bin/, share/doc/hdfe/).
# 4. Installs the Python package with pip from that same build folder
#    (setup.py takes HDFE_CMAKE_BUILD: its configure finds the module built
#    and compiles nothing), for the user (as scripts/install-python.sh does)
#    or into a virtual environment.
#
# Usage: scripts/install.sh [--prefix PREFIX] [--venv DIR]
#   --prefix PREFIX  where the executables go (default ~/.local; /usr/local
#                    as root)
#   --venv DIR       the Python package into the virtual environment DIR
#                    (made with the system's packages visible when missing)
#                    rather than the user's site-packages
# Remove with: python3 -m pip uninstall --break-system-packages hdfe, and the
# files build-release/install_manifest.txt lists.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
prefix=$HOME/.local
venv=
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix=${2:?--prefix needs a folder}; shift 2 ;;
    --venv) venv=${2:?--venv needs a folder}; shift 2 ;;
    *) echo "install.sh: unknown option '$1'; the options are --prefix PREFIX and --venv DIR" >&2
       exit 1 ;;
  esac
done
for mode in "" --python; do
  if ! bash scripts/prerequisites.sh $mode 2>/dev/null; then
    sudo bash scripts/prerequisites.sh $mode
  fi
done
python=${PYTHON:-/usr/bin/python3}
if [ -n "$venv" ]; then
  [ -x "$venv/bin/python3" ] || "$python" -m venv --system-site-packages "$venv"
  python=$(cd "$venv" && pwd)/bin/python3
fi
build=$root/build-release
# The very configuration setup.py asks for, so that pip's configure below
# changes nothing and its build of the module finds it up to date.
echo "== Configuring one Release build in build-release/"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DHDFE_TESTS=OFF \
  -DHDFE_PYTHON_REQUIRED=ON "-DPython_EXECUTABLE=$python" >/dev/null
echo "== Building every tool and the Python module"
cmake --build "$build" -j "$(nproc)"
echo "== Installing the tools under $prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
echo "== Installing the Python package from the same build"
pip_args=(--no-build-isolation --no-index)
[ -n "$venv" ] || pip_args+=(--user --break-system-packages)
HDFE_CMAKE_BUILD=$build "$python" -m pip install "${pip_args[@]}" .
cd /tmp
"$prefix/bin/hdfe" --version
"$python" -c 'import hdfe; print("hdfe", hdfe.__version__, "installed:", hdfe.__file__)'
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "install.sh: $prefix/bin is not on PATH; add it to run the tools by name" ;;
esac
