#!/usr/bin/env bash
# Linux packages and their check. Builds the executables (without the tests)
# in build-package, installs them into a temporary prefix and runs every
# executable's --version and the T5 example from the installed files; then
# makes dist/hdfe_<version>_amd64.deb and dist/hdfe-<version>-Linux.tar.gz
# with cpack and checks the .deb's control data and content.
#
# Usage: scripts/package-linux.sh [--install]
#        --install also installs the .deb with apt-get on this machine (root)
#        and runs the example with the installed hdfe.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
install=false
[ "${1:-}" = "--install" ] && install=true
bash scripts/prerequisites.sh --package
build=build-package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DHDFE_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Every installed executable answers --version with the project version, and
# the installed example gives the committed results.
check_tree() {  # what, bin folder, doc folder
  local what=$1 bin=$2 doc=$3 count=0
  for exe in "$bin"/hdfe*; do
    grep -q "Version $version" <<<"$("$exe" --version)" || {
      echo "$what: $(basename "$exe") --version is wrong" >&2
      exit 1
    }
    count=$((count + 1))
  done
  [ "$count" -ge 2 ] || { echo "$what: executables missing in $bin" >&2; exit 1; }
  [ -f "$doc/README.md" ] || { echo "$what: README missing in $doc" >&2; exit 1; }
  [ -f "$doc/docs/hdfe.md" ] || { echo "$what: docs/ missing in $doc" >&2; exit 1; }
  local run="$scratch/run-$what"
  cp -r "$doc/examples/t5-truck" "$run"
  (cd "$run" && "$bin/hdfe" spec.txt result >/dev/null)
  cmp -s "$run/result" "$root/tests/fixtures/examples/t5-truck/result.txt" || {
    echo "$what: the T5 example's results differ from the committed ones" >&2
    exit 1
  }
  echo "$what: $count executables, --version $version, T5 example as committed"
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree install "$scratch/prefix/bin" "$scratch/prefix/share/doc/hdfe"

(cd "$build" && cpack -G "DEB;TGZ" -B package >/dev/null)
mkdir -p dist
deb="hdfe_${version}_amd64.deb"
tgz="hdfe-$version-Linux.tar.gz"
mv "$build/package/$deb" "$build/package/$tgz" dist/
grep -q "^ Version: $version$" <<<"$(dpkg-deb -I "dist/$deb")" || {
  echo "$deb: wrong version in its control data" >&2
  exit 1
}
dpkg-deb -x "dist/$deb" "$scratch/deb"
check_tree deb "$scratch/deb/usr/bin" "$scratch/deb/usr/share/doc/hdfe"
tar -xzf "dist/$tgz" -C "$scratch"
check_tree tar.gz "$scratch/hdfe-$version-Linux/bin" "$scratch/hdfe-$version-Linux/share/doc/hdfe"

if $install; then
  apt-get install -y -qq "./dist/$deb" >/dev/null
  check_tree apt-get /usr/bin /usr/share/doc/hdfe
fi
echo "dist/$deb"
echo "dist/$tgz"
