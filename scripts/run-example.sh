#!/usr/bin/env bash
# Builds hdfe when needed, evaluates the bundled T5 example truck and shows
# the console summary and the results file (converted from Shift_JIS to UTF-8
# for reading; the file itself stays Shift_JIS with CR LF line ends).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
example=${1:-t5-truck}
if [ ! -f "examples/$example/spec.txt" ]; then
  names=$(cd examples && for d in */; do [ -f "$d/spec.txt" ] && printf ' %s' "${d%/}"; done)
  echo "run-example.sh: there is no example vehicle '$example'; the examples are:$names" >&2
  exit 1
fi
bash scripts/prerequisites.sh
# The same configuration as scripts/test.sh, so the tests later build on
# this build rather than redoing it; only hdfe is built here.
echo "== Configuring the build in build/"
# Ninja for a new build folder: the test programs then compile while the
# tools they run are built (scripts/test.sh); a folder configured earlier
# keeps its generator.
generator=()
[ -f build/CMakeCache.txt ] || generator=(-G Ninja)
cmake -S . -B build "${generator[@]}" >/dev/null
echo "== Building hdfe (a first build takes about a minute)"
cmake --build build -j "$(nproc)" --target hdfe
echo "== Evaluating examples/$example"
mkdir -p out
result="$root/out/$example"
cd "examples/$example"
"$root/build/hdfe" spec.txt "$result" | tr -d '\r'
echo
echo "=== $result (results file, shown in UTF-8) ==="
head -n 30 "$result" | iconv -f CP932 -t UTF-8 | tr -d '\r'
lines=$(wc -l < "$result")
if [ "$lines" -gt 30 ]; then
  echo "=== ... followed by $((lines - 30)) lines of second-by-second trace data ==="
fi
