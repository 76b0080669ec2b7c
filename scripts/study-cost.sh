#!/usr/bin/env bash
# Instructions per study variant of the TT2 tractor, measured with valgrind's
# callgrind on a Release build: the difference of two studies of one key, of
# 41 and 2 values, over 39 (what the study does once, reading the base files
# and starting its thread, drops out). Keys: final_ratio (every variant moves
# otherwise: a full evaluation), kf1 and fuel_map_scale (values that cannot
# change the motion), with schedules from files and made.
#
#   bash scripts/study-cost.sh [SOURCE_TREE]
#
# SOURCE_TREE defaults to this checkout; another tree (an older commit
# unpacked elsewhere with git archive) is built in its own build-release/ and
# measured the same way, for before and after figures.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tree=$(cd "${1:-$here}" && pwd)
build="$tree/build-release"

command -v valgrind >/dev/null || { echo "study-cost.sh: valgrind is not installed" >&2; exit 1; }
cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHDFE_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target hdfe-study >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$here/examples/tt2-tractor"

# Total instructions of one study on one thread.
count() {
  local out="$work/callgrind.out"
  valgrind --tool=callgrind --callgrind-out-file="$out" "$build/hdfe-study" spec.txt --jobs 1 \
    --schedules "$1" --vary "$2" -o "$work/study.csv" >/dev/null 2>&1
  awk '/^summary:/ { print $2 }' "$out"
}

# Instructions per variant of a key over 41 values from `from` in steps of 0.001.
perVariant() {
  local two many
  two=$(count "$1" "$2=$3,$(awk -v x="$3" 'BEGIN { print x + 0.001 }')")
  many=$(count "$1" "$2=$3:$(awk -v x="$3" 'BEGIN { printf "%.3f", x + 0.04 }'):0.001")
  echo $(((many - two) / 39))
}

printf '%-10s %-16s %14s %8s\n' schedules key instructions "x full"
for schedules in auto files; do
  full=$(perVariant "$schedules" final_ratio 2.85)
  printf '%-10s %-16s %14s %8s\n' "$schedules" final_ratio "$full" "1.0"
  for key in kf1 fuel_map_scale; do
    cost=$(perVariant "$schedules" "$key" 0.95)
    printf '%-10s %-16s %14s %8s\n' "$schedules" "$key" "$cost" \
      "$(awk -v f="$full" -v c="$cost" 'BEGIN { printf "%.1f", f / c }')"
  done
done
