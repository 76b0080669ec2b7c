#!/usr/bin/env bash
# Builds the Windows zip (scripts/build-windows.sh) and runs what it holds
# under Wine, against the Linux build of the same source:
#   - the three example vehicles: results files byte for byte the same, info
#     files the same but for the clock line (checked for its form), and the
#     same console output;
#   - names as Windows users write them: a drive letter and backslashes, and a
#     Shift_JIS file name whose second bytes are backslashes, read on a Windows
#     set to the Japanese code page, as input and as output names;
#   - a run that fails (a missing engine file): exit status 1, the same
#     messages, the files of an earlier run left byte for byte, nothing new;
#   - an output name that already exists: replaced by the new files;
#   - names typed at the prompts with CR LF line ends;
#   - hdfe-schedule.exe writes the committed gear schedules and refuses two
#     spellings of one Shift_JIS name (letter case, ".\");
#   - Ctrl-C removes the scratch file of an unfinished output;
#   - the same number texts: every form the system prints a double in, and
#     the doubles it reads from written numbers (numbers-check);
#   - the same doubles: hdfe-report's JSON, trace CSV and page byte for byte
#     the same for the three examples (their what-if pages too) and for
#     vehicles made from them that climb HIGHWAY's gradients at their full-load limit
#     (scripts/make_climbing_vehicles.py), and hdfe-study's CSV of those
#     vehicles and of drawn variants byte for byte the same.
# Runs every check and exits non-zero when any failed. Wine's first start (about 15 s) makes
# its prefix in build-windows/wineprefix; later runs reuse it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/prerequisites.sh --wine
bash scripts/prerequisites.sh --python
bash scripts/build-windows.sh >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
cmake -S . -B build >/dev/null
cmake --build build -j 2 --target hdfe hdfe-report hdfe-study hdfe_python numbers-check \
  >/dev/null
linux_hdfe="$root/build/hdfe"

work="$root/build-windows/wine-test"
rm -rf "$work"
mkdir -p "$work"
unzip -q "dist/hdfe-$version-windows-x64.zip" -d "$work"
package="$work/hdfe-$version-windows-x64"

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
export WINEDEBUG=-all
export WINEPREFIX="$root/build-windows/wineprefix"
# Wine takes the Windows code page from the locale: ja_JP.UTF-8 gives code
# page 932 (Shift_JIS) and keeps the Linux side of file names in UTF-8. The
# locale is compiled into the build folder, so nothing is installed for it.
locales="$root/build-windows/locale"
if [ ! -d "$locales/ja_JP.UTF-8" ]; then
  mkdir -p "$locales"
  localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" 2>/dev/null || [ -d "$locales/ja_JP.UTF-8" ]
fi
on_windows() { LOCPATH="$locales" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "$wine" "$@"; }

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
checked=0
passed() {  # what the checks since the last call showed, when none failed
  if [ "$failures" -eq "$checked" ]; then echo "ok: $*"; fi
  checked=$failures
}
# The output files of a run without the info file's clock line.
info_form=$' (Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] [0-9]{4}\r$'
same_outputs() {  # what, linux folder, windows folder, output name in both
  local what=$1 linux=$2 windows=$3 name=$4
  cmp -s "$linux/$name" "$windows/$name" || fail "$what: results files differ"
  cmp -s <(head -n 1 "$linux/${name}_info.txt") <(head -n 1 "$windows/${name}_info.txt") \
    || fail "$what: info files' version lines differ"
  [ "$(wc -l <"$windows/${name}_info.txt")" -eq 2 ] || fail "$what: info file is not two lines"
  tail -n 1 "$windows/${name}_info.txt" | grep -Eq "$info_form" \
    || fail "$what: clock line has not the 24-character form"
}

echo "Wine: $("$wine" --version 2>/dev/null | head -n 1); first start may take a while"
on_windows "$package/hdfe.exe" --version | cmp -s - <(printf 'hdfe Version %s\r\n' "$version") \
  || fail "hdfe.exe --version"
passed "hdfe.exe --version"

for example in t5-truck tt2-tractor br4-city-bus; do
  linux="$work/linux-$example"
  windows="$work/windows-$example"
  cp -r "examples/$example" "$linux"
  cp -r "$package/examples/$example" "$windows"
  (cd "$linux" && "$linux_hdfe" spec.txt result >console.txt 2>errors.txt) || fail "$example: Linux run"
  (cd "$windows" && on_windows "$package/hdfe.exe" spec.txt result >console.txt 2>errors.txt) \
    || fail "$example: Windows run exit status"
  same_outputs "$example" "$linux" "$windows" result
  cmp -s "$linux/console.txt" "$windows/console.txt" || fail "$example: console output differs"
  cmp -s "$linux/errors.txt" "$windows/errors.txt" || fail "$example: error output differs"
  passed "$example: same results, info and console"
done

# Names: the engine file as sub\engine.txt, the transmission file named in
# Shift_JIS (the two characters end in byte 0x5C, the backslash), the output
# as an absolute name with a drive letter. On Linux the same specification
# file reaches files whose names are those very bytes.
sjis_name=$'\x95\x5c\x83\x5c.txt'
utf8_name=$(printf '%s' "$sjis_name" | iconv -f CP932 -t UTF-8)
linux="$work/linux-names"
windows="$work/windows-names"
cp -r examples/t5-truck "$linux"
cp -r examples/t5-truck "$windows"
for folder in "$linux" "$windows"; do
  python3 - "$folder/spec.txt" <<'EOF'
import sys
name = sys.argv[1]
data = open(name, 'rb').read()
data = data.replace(b'engine.txt', b'sub\\engine.txt', 1)
data = data.replace(b'transmission.txt', b'\x95\x5c\x83\x5c.txt', 1)
open(name, 'wb').write(data)
EOF
done
mv "$linux/engine.txt" "$linux/sub\\engine.txt"
mv "$linux/transmission.txt" "$linux/$sjis_name"
mkdir "$windows/sub"
mv "$windows/engine.txt" "$windows/sub/engine.txt"
mv "$windows/transmission.txt" "$windows/$utf8_name"
windows_output="Z:${windows//\//\\}\\result"
(cd "$linux" && "$linux_hdfe" spec.txt result >console.txt 2>errors.txt) || fail "names: Linux run"
(cd "$windows" && on_windows "$package/hdfe.exe" spec.txt "$windows_output" >console.txt 2>errors.txt) \
  || fail "names: Windows run exit status ($(tr -d '\r' <"$windows/errors.txt"))"
same_outputs "names" "$linux" "$windows" result
grep -qF " OUTPUT FILE : $windows_output" "$windows/console.txt" || fail "names: output line"
# An output named in Shift_JIS with backslash second bytes: its scratch file
# goes to the output's own folder, not to one named by the first bytes.
sjis_output=$(printf '\x83\x5c\x95\x5c' | iconv -f CP932 -t UTF-8)
(cd "$windows" && on_windows "$package/hdfe.exe" spec.txt "$sjis_output" >/dev/null 2>errors.txt) \
  || fail "Shift_JIS output name: exit status ($(tr -d '\r' <"$windows/errors.txt"))"
cmp -s "$linux/result" "$windows/$sjis_output" || fail "Shift_JIS output name: results differ"
[ -f "$windows/${sjis_output}_info.txt" ] || fail "Shift_JIS output name: no info file"
passed "names: drive letter, backslashes and a Shift_JIS name work"

# A failed run and a replaced output, in one folder holding an earlier run's
# files (junk of a different length, so any rewrite shows).
linux="$work/linux-replace"
windows="$work/windows-replace"
cp -r examples/t5-truck "$linux"
cp -r "$package/examples/t5-truck" "$windows"
mv "$linux/engine.txt" "$work/engine.txt"
(cd "$linux" && "$linux_hdfe" spec.txt result >/dev/null 2>"$work/linux-errors.txt") || true
mv "$work/engine.txt" "$linux/engine.txt"
(cd "$linux" && "$linux_hdfe" spec.txt result >/dev/null) || fail "replace: Linux run"
printf 'earlier results\r\n' >"$windows/result"
printf 'earlier info\r\n' >"$windows/result_info.txt"
mv "$windows/engine.txt" "$work/engine.txt"
before=$(cd "$windows" && ls -a && cat result result_info.txt)
status=0
(cd "$windows" && on_windows "$package/hdfe.exe" spec.txt result >console.txt 2>errors.txt) || status=$?
[ "$status" -eq 1 ] || fail "missing engine file: exit status $status, not 1"
cmp -s "$work/linux-errors.txt" "$windows/errors.txt" || fail "missing engine file: messages differ"
rm "$windows/console.txt" "$windows/errors.txt"
[ "$(cd "$windows" && ls -a && cat result result_info.txt)" = "$before" ] \
  || fail "missing engine file: the folder changed"
mv "$work/engine.txt" "$windows/engine.txt"
(cd "$windows" && on_windows "$package/hdfe.exe" spec.txt result >/dev/null 2>&1) \
  || fail "replace: Windows run exit status"
same_outputs "replace" "$linux" "$windows" result
# The lock file of the renames stays on Windows (empty and hidden); scratch
# files must not.
leftovers=$(cd "$windows" && ls -A | grep "^\.hdfe-" | grep -vc "^\.hdfe-lock$" || true)
[ "$leftovers" -eq 0 ] || fail "replace: scratch files left behind"
passed "failed run writes nothing; existing outputs are replaced"

# Names typed at the prompts, lines ending in CR LF as on a Windows console.
linux="$work/linux-prompts"
windows="$work/windows-prompts"
cp -r examples/t5-truck "$linux"
cp -r "$package/examples/t5-truck" "$windows"
(cd "$linux" && printf 'spec.txt\r\nresult\r\n' | "$linux_hdfe" >console.txt 2>&1) \
  || fail "prompts: Linux run"
(cd "$windows" && printf 'spec.txt\r\nresult\r\n' | on_windows "$package/hdfe.exe" >console.txt 2>&1) \
  || fail "prompts: Windows run exit status"
same_outputs "prompts" "$linux" "$windows" result
cmp -s "$linux/console.txt" "$windows/console.txt" || fail "prompts: console output differs"
passed "names typed at the prompts"

# The schedule tool writes the committed schedules.
windows="$work/windows-schedule"
cp -r "$package/examples/t5-truck" "$windows"
(cd "$windows" && on_windows "$package/hdfe-schedule.exe" spec.txt urban.txt highway.txt) \
  || fail "hdfe-schedule.exe exit status"
cmp -s "$windows/urban.txt" examples/t5-truck/urban_shift.txt || fail "urban schedule differs"
cmp -s "$windows/highway.txt" examples/t5-truck/highway_shift.txt || fail "highway schedule differs"
# Two spellings of one new file, named in Shift_JIS with a backslash second
# byte: the folder part is found character by character, so they are known
# as the same file and refused.
sjis_u=$(printf '\x95\x5cu.txt' | iconv -f CP932 -t UTF-8)
sjis_u_upper=$(printf '.\\\x95\x5cU.TXT' | iconv -f CP932 -t UTF-8)
status=0
(cd "$windows" && on_windows "$package/hdfe-schedule.exe" spec.txt "$sjis_u" "$sjis_u_upper" \
  >/dev/null 2>errors.txt) || status=$?
[ "$status" -eq 1 ] && grep -q "same file" "$windows/errors.txt" \
  || fail "hdfe-schedule: two names of one Shift_JIS file not refused ($status)"
[ ! -e "$windows/$sjis_u" ] || fail "hdfe-schedule: a refused output was written"
passed "hdfe-schedule: same schedules"

# Ctrl-C while an output is being written removes its scratch file, even
# though the writer still holds it open, and ends the process; after the
# write it leaves the file. Wine gives a program a console only in a
# terminal, hence script(1).
for mode in pending replaced; do
  folder="$work/interrupt-$mode"
  mkdir -p "$folder"
  output=$(cd "$folder" && timeout 60 script -qec "'$wine' '$root/build-windows/interrupt-check.exe' $mode" /dev/null 2>&1 || true)
  case "$output" in
    *"not interrupted"* | *"no console"* | *"no scratch"* | *"not replaced"*)
      fail "Ctrl-C ($mode): $output" ;;
  esac
  left=$(cd "$folder" && ls -A)
  if [ "$mode" = pending ] && [ -n "$left" ]; then fail "Ctrl-C: files left: $left"; fi
  if [ "$mode" = replaced ] && [ "$left" != result ]; then fail "Ctrl-C after the write: $left"; fi
done
passed "Ctrl-C removes an unfinished output's scratch file"

# The number layer itself: a fixed list of awkward doubles (ties in binary
# and in decimal, any bit pattern) in every form the system prints one (the
# fields, messages, JSON), and the doubles read from written numbers
# (exponents with E or D, more digits than a double holds).
(cd "$work" && "$root/build/numbers-check" numbers-linux.txt) || fail "numbers-check: Linux"
(cd "$work" && on_windows "$root/build-windows/numbers-check.exe" numbers-windows.txt) \
  || fail "numbers-check.exe exit status"
cmp -s "$work/numbers-linux.txt" "$work/numbers-windows.txt" \
  || fail "numbers differ: $(cmp "$work/numbers-linux.txt" "$work/numbers-windows.txt" 2>&1 | head -n 1)"
passed "the same number texts: $(wc -l <"$work/numbers-linux.txt") lines, $(wc -c <"$work/numbers-linux.txt") bytes"

# The same doubles on both platforms: every figure, every second of both
# traces and every study cell, in the shortest text that reads back as the
# same double, so that a difference in the last bit shows. The made vehicles
# climb at their limit, where the solver caps the torque second after second.
started=$SECONDS
climbing="$work/climbing"
PYTHONPATH="$root/build/python" python3 scripts/make_climbing_vehicles.py "$climbing" \
  >"$work/climbing.txt" || fail "scripts/make_climbing_vehicles.py"
vehicles=0
compared=0
same_file() {  # what, Linux file, Windows file
  if [ ! -s "$2" ] || [ ! -s "$3" ]; then
    fail "$1: not written"
  elif ! cmp -s "$2" "$3"; then
    fail "$1: differs ($(cmp "$2" "$3" 2>&1 | head -n 1))"
  else
    compared=$((compared + $(wc -c <"$2")))
  fi
}
while read -r name example; do
  folder="$climbing/$name"
  if [ -n "$example" ]; then cp -r "examples/$example" "$folder"; fi
  (cd "$folder" && "$root/build/hdfe-report" spec.txt -o linux.html --json linux.json \
    --csv linux.csv >/dev/null 2>&1) || fail "$name: Linux hdfe-report"
  (cd "$folder" && on_windows "$package/hdfe-report.exe" spec.txt -o windows.html \
    --json windows.json --csv windows.csv >/dev/null 2>&1) || fail "$name: hdfe-report.exe"
  same_file "$name: hdfe-report --json" "$folder/linux.json" "$folder/windows.json"
  same_file "$name: hdfe-report --csv" "$folder/linux.csv" "$folder/windows.csv"
  same_file "$name: hdfe-report page" "$folder/linux.html" "$folder/windows.html"
  # The what-if page: the same module and the same carried files.
  if [ -n "$example" ]; then
    (cd "$folder" && "$root/build/hdfe-report" spec.txt --what-if linux-whatif.html \
      >/dev/null 2>&1) || fail "$name: Linux hdfe-report --what-if"
    (cd "$folder" && on_windows "$package/hdfe-report.exe" spec.txt --what-if windows-whatif.html \
      >/dev/null 2>&1) || fail "$name: hdfe-report.exe --what-if"
    same_file "$name: hdfe-report --what-if page" "$folder/linux-whatif.html" \
      "$folder/windows-whatif.html"
  fi
  vehicles=$((vehicles + 1))
done < <(printf '%s\n' "t5-truck t5-truck" "tt2-tractor tt2-tractor" "br4-city-bus br4-city-bus"
  cat "$work/climbing.txt")
# The made vehicles are what they are made for: every one lacks torque on
# HIGHWAY.
python3 -c '
import json, sys
folder = sys.argv[1]
names = [line.strip() for line in open(sys.argv[2])]
figures = [json.load(open(f"{folder}/{name}/linux.json")) for name in names]
weak = [n for n, f in zip(names, figures) if not f["energyAudit"]["HIGHWAY"]["LackOfTorqueSeconds"]]
sys.exit("no lack of torque on HIGHWAY: " + " ".join(weak) if weak else 0)
' "$climbing" "$work/climbing.txt" || fail "made vehicles that do not climb at their limit"
# One study of each example over the same vehicles (and a few that stop, for
# the stop messages' numbers), and one of drawn variants (the sampler's values).
study() {  # what, arguments of hdfe-study
  local what=$1
  shift
  "$root/build/hdfe-study" "$@" --jobs 2 -o "$climbing/$what-linux.csv" >/dev/null 2>&1 \
    || fail "$what: Linux hdfe-study"
  on_windows "$package/hdfe-study.exe" "$@" --jobs 2 -o "$climbing/$what-windows.csv" \
    >/dev/null 2>&1 || fail "$what: hdfe-study.exe"
  same_file "$what: hdfe-study CSV" "$climbing/$what-linux.csv" "$climbing/$what-windows.csv"
}
for example in t5-truck tt2-tractor br4-city-bus; do
  study "$example-study" "examples/$example/spec.txt" --variants "$climbing/$example-variants.csv"
done
study sampled examples/tt2-tractor/spec.txt --sample "full_load_scale=uniform(0.5,1.0)" \
  --sample "air_coefficient=normal(0.04,0.01)" --samples 200 --seed 22
passed "the same doubles: $vehicles vehicles' JSON, traces and pages and 4 studies, $compared bytes, in $((SECONDS - started)) s"

if [ "$failures" -gt 0 ]; then
  echo "$failures Windows check(s) failed" >&2
  exit 1
fi
echo "Windows build: all checks passed"
