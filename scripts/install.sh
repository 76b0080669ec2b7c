#!/usr/bin/env bash
# Installs every tool and the Python package from one Release build, so the
# library is compiled once, for the executables and the module:
#
# 1. scripts/build.sh builds every tool and the module in build-release/
#    (installing with apt-get what is missing) for the Python that gets the
#    package.
# 2. cmake --install puts the executables, the README with its pages (docs/)
#    and the example vehicles under PREFIX (bin/, share/doc/hdfe/).
# 3. pip installs the Python package from that same build folder (setup.py
#    takes HDFE_CMAKE_BUILD: its configure changes nothing and its build finds
#    the module up to date), for the user as scripts/install-python.sh does,
#    or into a virtual environment. Nothing is downloaded (--no-index).
#
# Usage: scripts/install.sh [--prefix PREFIX] [--venv DIR]
#   --prefix PREFIX  where the executables go (default ~/.local; /usr/local
#                    as root)
#   --venv DIR       the Python package into the virtual environment DIR
#                    (made with the system's packages visible when missing)
#                    rather than the user's site-packages
# Remove with: python3 -m pip uninstall --break-system-packages hdfe (or
# DIR/bin/python3 -m pip uninstall hdfe), and the files that
# build-release/install_manifest.txt lists.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$HOME/.local
venv=
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix=${2:?--prefix needs a folder}; shift 2 ;;
    --venv) venv=${2:?--venv needs a folder}; shift 2 ;;
    *)
      echo "install.sh: unknown option '$1'; the options are --prefix PREFIX and --venv DIR" >&2
      exit 1
      ;;
  esac
done
python=${PYTHON:-/usr/bin/python3}
if [ -n "$venv" ]; then
  [ -x "$venv/bin/python3" ] || "$python" -m venv --system-site-packages "$venv"
  python=$(cd "$venv" && pwd)/bin/python3
fi
PYTHON=$python bash scripts/build.sh
echo "== Installing the tools under $prefix"
cmake --install build-release --prefix "$prefix" >/dev/null
echo "== Installing the Python package from the same build"
pip_args=(--no-build-isolation --no-index)
[ -n "$venv" ] || pip_args+=(--user --break-system-packages)
HDFE_CMAKE_BUILD=$(pwd)/build-release "$python" -m pip install "${pip_args[@]}" .
cd /tmp
"$prefix/bin/hdfe" --version
"$python" -c 'import hdfe; print("hdfe", hdfe.__version__, "installed:", hdfe.__file__)'
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "install.sh: $prefix/bin is not on PATH; add it to run the tools by name" ;;
esac
