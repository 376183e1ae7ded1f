#!/usr/bin/env bash
# Checks every C++ source of the repository against .clang-format.
#   scripts/check-format.sh          lists the files that differ; 1 if any
#   scripts/check-format.sh --apply  rewrites them in place
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null || { echo "check-format: $format not found" >&2; exit 2; }

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--apply" ]; then
  "$format" -i --style=file "${files[@]}"
  exit 0
fi

bad=0
for file in "${files[@]}"; do
  if ! "$format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "$file"
    bad=1
  fi
done
[ $bad -eq 0 ] || echo "check-format: the files above differ from .clang-format (--apply fixes them)" >&2
exit $bad
