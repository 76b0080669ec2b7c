#!/usr/bin/env bash
# Checks that every tracked C++ source and header is formatted with the
# repository's .clang-format by clang-format 14 (other versions format some
# constructs differently). Lists the files that differ and fails if any do.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
if ! command -v "$format" >/dev/null 2>&1; then
  echo "format-check: $format is missing; install it with: apt-get install -y clang-format-14" >&2
  exit 1
fi
status=0
while IFS= read -r -d '' file; do
  if ! "$format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "format-check: $file is not formatted (run: $format -i $file)" >&2
    status=1
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')
exit $status
