#!/usr/bin/env bash
# Builds the evaluation for the what-if page of hdfe-report: the layers that
# read a vehicle and evaluate it, the study's variant evaluation and the
# page's entry points, compiled to WebAssembly with emscripten into one
# JavaScript file that carries the module (no other file to fetch).
# The module depends on nothing but these sources, the flags and the
# compiler, so every object and module built is kept under a key of them
# (~/.cache/hdfe/whatif-module/): a later build, in any build folder or
# checkout, takes what it finds there, and a change to one source compiles
# that source alone.
# Usage: bash scripts/build-whatif-module.sh OUTPUT.js WORK_FOLDER GENERATED_FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=$1
work=$2
generated=$3
mkdir -p "$work"

sources=()
for folder in base input sim fuel eval; do
  for file in "$root/src/$folder"/*.cpp; do sources+=("$file"); done
done
sources+=("$root/src/schedule/gear_schedule.cpp")
for file in keys file_values curve_files evaluate columns; do
  sources+=("$root/src/study/$file.cpp")
done
sources+=("$root/src/whatif/session.cpp" "$root/src/whatif/module_exports.cpp")

# The header-only libraries of the number conversions, and nothing else of
# the system's headers: the module is built against emscripten's own.
headers="$work/header-only"
mkdir -p "$headers"
for library in fast_float fmt; do ln -sfn "/usr/include/$library" "$headers/$library"; done

# Bit-reproducible numerics as natively: IEEE binary64, no contraction into
# fused multiply-add. The readers throw, so WebAssembly's own exceptions.
# The folders' paths (in the assertions' file names) are written as short
# names of their own, so the module is the same whatever folder it is built
# in: the innermost folders first, then the checkout.
compile_flags=(-std=c++20 -O2 -ffp-contract=off -fno-fast-math -fwasm-exceptions -Wall -Wextra
  -I"$root/src" -I"$generated" -isystem "$headers"
  -ffile-prefix-map="$headers"=headers -ffile-prefix-map="$generated"=generated
  -ffile-prefix-map="$root"=hdfe)
link_flags=(-O2 -fwasm-exceptions -sSINGLE_FILE=1 -sMODULARIZE=1 -sEXPORT_NAME=createHdfeModule
  -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0 -sENVIRONMENT=web,node -sINITIAL_MEMORY=33554432
  -sEXPORTED_FUNCTIONS=_hdfe_carry_file,_hdfe_open,_hdfe_vehicle,_hdfe_evaluate,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8)

# The keys: the compiler, the flags (without the folders: the same sources
# give the same objects in any checkout), every header the sources may
# include and the generated URBAN table; then each source, and for the
# module this script and every source.
flags_text="${compile_flags[*]} ${link_flags[*]}"
flags_text=${flags_text//$headers/HEADERS}
flags_text=${flags_text//$generated/GENERATED}
flags_text=${flags_text//$root/ROOT}
headers_key=$( { em++ --version | head -1; echo "$flags_text";
  cat "$root"/src/*/*.h "$generated/urban_je05_values.inc"; } | sha256sum | cut -c1-32)
object_key() { { echo "$headers_key"; cat "$1"; } | sha256sum | cut -c1-32; }
key=$( { echo "$headers_key"; cat "$0" "${sources[@]}"; } | sha256sum | cut -c1-32)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/hdfe/whatif-module"
if [ -f "$cache/$key.js" ]; then
  cp "$cache/$key.js" "$output.part" && mv "$output.part" "$output"
  exit 0
fi

# The optimiser of the JavaScript part runs on Debian's node modules.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
mkdir -p "$cache/objects"
printf '%s\n' "${compile_flags[@]}" >"$work/flags.rsp"
objects=()
missing=()
for file in "${sources[@]}"; do
  object="$cache/objects/$(object_key "$file").o"
  objects+=("$object")
  [ -f "$object" ] || missing+=("$file" "$object")
done
# The missing objects, as many at once as there are cores.
if [ ${#missing[@]} -gt 0 ]; then
  printf '%s\n' "${missing[@]}" | xargs -P "$(nproc)" -n 2 sh -c \
    'em++ "@$0" -c "$1" -o "$2.part" && mv "$2.part" "$2"' "$work/flags.rsp"
fi
# Objects are shared between checkouts, so none may hold one's path.
for object in "${objects[@]}"; do
  if grep -qF "$root" "$object"; then
    echo "build-whatif-module.sh: $object holds the path $root" >&2
    exit 1
  fi
done
em++ "${link_flags[@]}" "${objects[@]}" -o "$work/module.js"
# The page inlines the module in a script element, which the text must not end.
if grep -qi '</script' "$work/module.js"; then
  echo "build-whatif-module.sh: the module's text holds </script" >&2
  exit 1
fi
cp "$work/module.js" "$cache/$key.js.part" && mv "$cache/$key.js.part" "$cache/$key.js"
cp "$work/module.js" "$output.part" && mv "$output.part" "$output"
