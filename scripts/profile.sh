#!/usr/bin/env bash
# Instruction counts of the executables on the bundled examples, measured
# with valgrind's callgrind on a Release build (counts are repeatable on a
# busy machine, times are not).
#
#   bash scripts/profile.sh [SOURCE_TREE]
#
# SOURCE_TREE defaults to this checkout; another tree (an older commit
# unpacked elsewhere) is built in its own build-release/ and measured the
# same way, so before and after figures come from one script.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tree=$(cd "${1:-$here}" && pwd)
build="$tree/build-release"

command -v valgrind >/dev/null || { echo "profile.sh: valgrind is not installed" >&2; exit 1; }
cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHDFE_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Total instructions of one command, run in the current directory.
count() {
  local out="$work/callgrind.out"
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1
  awk '/^summary:/ { print $2 }' "$out"
}

row() { printf '%-44s %14s %10s\n' "$1" "$2" "$(awk -v n="$2" 'BEGIN { printf "%.1f M", n / 1e6 }')"; }

printf '%-44s %14s %10s\n' "command" "instructions" ""
for example in t5-truck tt2-tractor br4-city-bus; do
  cd "$here/examples/$example"
  row "hdfe $example (trace on)" "$(count "$build/hdfe" spec.txt "$work/result")"
done

# The T5 truck with trace output off: line 8 of its specification is the flag.
cp -r "$here/examples/t5-truck" "$work/t5-notrace"
sed -i '8s/^\( *\)1/\10/' "$work/t5-notrace/spec.txt"
cd "$work/t5-notrace"
row "hdfe t5-truck (trace off)" "$(count "$build/hdfe" spec.txt "$work/result")"

cd "$here/examples/tt2-tractor"
row "hdfe-schedule tt2-tractor" \
  "$(count "$build/hdfe-schedule" spec.txt "$work/urban.txt" "$work/highway.txt")"

# The start of each tool: what a script that runs a tool over many vehicles
# pays every time before any work.
cd "$work"
for tool in hdfe hdfe-check hdfe-schedule hdfe-study hdfe-report hdfe-optimize; do
  if [ -x "$build/$tool" ]; then
    row "$tool --version" "$(count "$build/$tool" --version)"
  fi
done
