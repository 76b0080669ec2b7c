#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine, when missing.
set -euo pipefail
needed=()
command -v g++ >/dev/null 2>&1 || needed+=(g++)
command -v cmake >/dev/null 2>&1 || needed+=(cmake)
command -v make >/dev/null 2>&1 || needed+=(make)
command -v ninja >/dev/null 2>&1 || needed+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || needed+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || needed+=(libbenchmark-dev)
[ -f /usr/include/CLI/CLI.hpp ] || needed+=(libcli11-dev)
[ -f /usr/include/nlohmann/json.hpp ] || needed+=(nlohmann-json3-dev)
# The number conversions of every platform (compiled in from the headers).
[ -f /usr/include/fast_float/fast_float.h ] || needed+=(libfast-float-dev)
[ -f /usr/include/fmt/format-inl.h ] || needed+=(libfmt-dev)
# The what-if page's evaluation, compiled to WebAssembly (without it
# hdfe-report has no --what-if page).
command -v em++ >/dev/null 2>&1 || needed+=(emscripten)
# hdfe-optimize's optimiser (without it the tool is not built).
[ -f /usr/include/pagmo/pagmo.hpp ] || needed+=(libpagmo-dev)
command -v clang-format-14 >/dev/null 2>&1 || needed+=(clang-format-14)
command -v iconv >/dev/null 2>&1 || needed+=(libc-bin)
[ -f /usr/include/CLI/CLI.hpp ] || needed+=(libcli11-dev)
[ -f /usr/include/nlohmann/json.hpp ] || needed+=(nlohmann-json3-dev)
# The Python package and its tests (--python): Debian's Python with pybind11,
# pytest and the libraries the examples use; the package is built with pip
# from the checkout, without a package index.
if [ "${1:-}" = "--python" ]; then
  for package in python3-dev python3-pip python3-venv pybind11-dev python3-pybind11 \
                 python3-numpy python3-pandas python3-scipy python3-matplotlib \
                 python3-distributed python3-pytest python3-setuptools; do
    dpkg -s "$package" >/dev/null 2>&1 || needed+=("$package")
  done
fi
if [ "${1:-}" = "--fuzz" ]; then
  command -v clang++ >/dev/null 2>&1 || needed+=(clang)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 \
    || needed+=(libclang-rt-dev)
fi
if [ "${1:-}" = "--windows" ]; then
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || needed+=(g++-mingw-w64-x86-64)
fi
if [ "${1:-}" = "--wine" ]; then
  command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ] || needed+=(wine64)
  command -v unzip >/dev/null 2>&1 || needed+=(unzip)
  [ -f /usr/share/i18n/locales/ja_JP ] || needed+=(locales)
fi
if [ "${1:-}" = "--package" ]; then
  command -v dpkg-shlibdeps >/dev/null 2>&1 || needed+=(dpkg-dev)
fi
if [ ${#needed[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing: ${needed[*]}. Install them with: sudo apt-get update && sudo apt-get install -y ${needed[*]}" >&2
    exit 1
  fi
  echo "Installing ${needed[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${needed[@]}"
fi
