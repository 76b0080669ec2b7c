#!/usr/bin/env bash
# Opens hdfe-report's pages in headless Chromium: the report of every example
# vehicle, one comparison and a run that stops; then hdfe-study's reports of a grid, a
# sensitivity and a sampled study, and hdfe-optimize's reports of a search and
# a Pareto front. Checks that each page loads without a console
# error and that every plot draws all its series with the expected number of
# points; with HDFE_SCREENSHOTS=1 it saves screenshots of each page under
# BUILD/browser/.
# Usage: bash scripts/browser-test.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)

needed=()
command -v chromium >/dev/null 2>&1 || needed+=(chromium)
command -v node >/dev/null 2>&1 || needed+=(nodejs)
command -v npm >/dev/null 2>&1 || needed+=(npm)
if [ ${#needed[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing: ${needed[*]}. Install them with: sudo apt-get install -y ${needed[*]}" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${needed[@]}"
fi

# playwright-core drives the system's Chromium; it lives in the build folder.
tools="$build/browser"
mkdir -p "$tools"
if [ ! -d "$tools/node_modules/playwright-core" ]; then
  (cd "$tools" && npm install --no-audit --no-fund --silent --prefix "$tools" playwright-core@1)
fi

[ -x "$build/hdfe-report" ] || cmake --build "$build" --target hdfe-report -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pages=()
for example in t5-truck tt2-tractor br4-city-bus; do
  cp -r "examples/$example" "$work/$example"
  (cd "$work/$example" &&
    "$build/hdfe-report" spec.txt -o report.html --csv trace.csv >/dev/null 2>report.log)
  pages+=("$work/$example/report.html")
done
# The comparison: the T5 truck against a variant in a folder of its own, with
# more air drag and no idle stop; each is read in its own folder.
cp -r examples/t5-truck "$work/t5-variant"
sed -e '10s/^0.0287/0.0345/' -e '11s/^1 /0 /' examples/t5-truck/spec.txt >"$work/t5-variant/spec.txt"
(cd "$work/t5-truck" &&
  "$build/hdfe-report" spec.txt --vs ../t5-variant/spec.txt -o comparison.html --csv trace.csv \
    >/dev/null 2>&1 &&
  "$build/hdfe-report" ../t5-variant/spec.txt --csv variant.csv -o variant.html >/dev/null 2>&1)
pages+=("$work/t5-truck/comparison.html")
# A run that stops: the T5 truck made a T10 cannot move off at URBAN second
# 26; its page and CSV are written all the same (hdfe-report exits 1).
cp -r examples/t5-truck "$work/t10"
sed -e '2s/^T5 /T10/' examples/t5-truck/spec.txt >"$work/t10/spec.txt"
(cd "$work/t10" &&
  { "$build/hdfe-report" spec.txt -o report.html --csv trace.csv >/dev/null 2>&1 || [ $? -eq 1 ]; })
stopped=("$work/t10/report.html")

# The CSV trace as a standard CSV reader sees it: a header and 1830 + 3120 rows.
if command -v python3 >/dev/null 2>&1; then
  python3 - "$work/t5-truck/trace.csv" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="")))
cycles = [r["cycle"] for r in rows]
assert cycles.count("URBAN") == 1830 and cycles.count("HIGHWAY") == 3120, len(rows)
assert all(len(r) == 14 and None not in r.values() for r in rows)
PY
fi

# hdfe-study's report: docs/hdfe-study.md's three studies of the T5 truck (a
# smaller sample), each page beside its table, and a wider grid whose Pareto
# front lies in a corner of its variants (its own plot, scaled to it).
[ -x "$build/hdfe-study" ] || cmake --build "$build" --target hdfe-study -j2 >/dev/null
study="$work/t5-truck"
(cd "$study" &&
  "$build/hdfe-study" spec.txt --vary final_ratio=4.1:5.5:0.2 --vary tire_radius=0.36,0.39 \
    --require "urban_lack_of_torque_s<=0" --require "highway_lack_of_torque_s<=0" \
    --require "gradeability_pct>=30" --require "urban_km_per_l>=base" \
    -o study-grid.csv --report study-grid.html >/dev/null &&
  "$build/hdfe-study" spec.txt --sensitivity 5 -o study-sensitivity.csv \
    --report study-sensitivity.html >/dev/null &&
  "$build/hdfe-study" spec.txt --sample "fuel_map_scale=normal(1,0.02)" \
    --sample "air_coefficient=uniform(0.027,0.030)" --samples 300 --seed 1 \
    --require "average_km_per_l>=7.3" -o study-sample.csv --report study-sample.html >/dev/null &&
  "$build/hdfe-study" spec.txt --vary final_ratio=3.5:6.5:0.25 --vary tire_radius=0.33:0.42:0.03 \
    -o study-front.csv --report study-front.html >/dev/null)
studies=("study-grid=$study/study-grid.html" "study-sensitivity=$study/study-sensitivity.html"
  "study-sample=$study/study-sample.html" "study-front=$study/study-front.html")

# hdfe-optimize's report: docs/hdfe-optimize.md's search of the T5 final
# ratio, and a Pareto front of URBAN and HIGHWAY over final ratio and tire
# radius, each page beside its history.
searches=()
if [ -x "$build/hdfe-optimize" ]; then
  optimize="$work/t5-truck"
  (cd "$optimize" &&
    "$build/hdfe-optimize" spec.txt --free final_ratio=3.5:6.5 \
      --require "highway_lack_of_torque_s<=0" -o optimum --history optimize.csv \
      --report optimize.html >/dev/null &&
    "$build/hdfe-optimize" spec.txt --free final_ratio=3.5:6.5 --free tire_radius=0.33:0.42 \
      --pareto urban_km_per_l,highway_km_per_l --require "highway_lack_of_torque_s<=0" \
      --evaluations 200 -o front --history optimize-front.csv \
      --report optimize-front.html >/dev/null)
  searches=("optimize=$optimize/optimize.html" "optimize-front=$optimize/optimize-front.html")
fi

# hdfe-report's line-up: five vehicles of three categories (the examples, the
# comparison's T5 variant and the BR4 bus with more air drag), with targets
# and shipments, its JSON beside it.
cp -r examples/br4-city-bus "$work/br4-variant"
sed -e '10s/^0.03241/0.0375/' examples/br4-city-bus/spec.txt >"$work/br4-variant/spec.txt"
cat >"$work/lineup.csv" <<'CSV'
specification,shipments
t5-truck/spec.txt,120
tt2-tractor/spec.txt,30
br4-city-bus/spec.txt,50
t5-variant/spec.txt,80
br4-variant/spec.txt,25
CSV
printf 'category,target_km_per_l\nT5,7.2\nTT2,2.4\nBR4,4.2\n' >"$work/targets.csv"
"$build/hdfe-report" --lineup "$work/lineup.csv" --targets "$work/targets.csv" \
  -o "$work/lineup.html" --json "$work/lineup.json" >/dev/null
lineups=("lineup=$work/lineup.html")

# hdfe-report's what-if page of each example, checked against hdfe-study in
# the example's folder. A build without emscripten has no such page.
whatifs=()
if grep -q '^HDFE_WHATIF:BOOL=ON' "$build/CMakeCache.txt" &&
   grep -q '^HDFE_EMXX:FILEPATH=/' "$build/CMakeCache.txt"; then
  for example in t5-truck tt2-tractor br4-city-bus; do
    (cd "$work/$example" && "$build/hdfe-report" spec.txt --what-if whatif.html >/dev/null)
    whatifs+=("$work/$example=$work/$example/whatif.html")
  done
else
  echo "browser-test.sh: hdfe-report has no --what-if page in this build (emscripten missing)" >&2
fi

# Every page in one browser.
NODE_PATH="$tools/node_modules" node tests/browser/browser_test.mjs "$tools" "$build" --reports "${pages[@]}" \
  --stopped "${stopped[@]}" --studies "${studies[@]}" --searches "${searches[@]}" \
  --lineups "${lineups[@]}" --what-if "${whatifs[@]}"
