#!/usr/bin/env bash
# Cross-compiles hdfe and its tools for 64-bit Windows with MinGW-w64
# (statically linked: the .exe files need no DLL) in build-windows and packs
# dist/hdfe-<version>-windows-x64.zip: every .exe, the README, docs/ and the
# example vehicles, in one folder. Installs the cross compiler with apt-get when
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/prerequisites.sh --windows
build=build-windows
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DHDFE_TESTS=OFF >/dev/null
cmake --build "$build" -j 2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip="hdfe-$version-windows-x64.zip"
rm -f "$build/package/$zip"
(cd "$build" && cpack -G ZIP -B package >/dev/null)
mkdir -p dist
mv "$build/package/$zip" "dist/$zip"
echo "dist/$zip"
