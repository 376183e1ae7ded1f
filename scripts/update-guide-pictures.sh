#!/usr/bin/env bash
# Takes the pictures of the user's guide (docs/manual/zendrik-manual-*.png)
# anew from the program itself: runs the scaled-windows test (dpi_scales) and
# copies the windows it photographed, at 100 % display scale, beside the
# guide. Run it after a change to a window the guide shows, look at the
# pictures, and commit them with the change.
#   scripts/update-guide-pictures.sh            runs the test, then copies
#   scripts/update-guide-pictures.sh --no-test  copies the shots the last run left
# ZENDRIK_BUILD_ROOT names another build folder, as for scripts/test.sh.
#
# The test leaves <build>/win/screenshots/dpi<DPI>-<window>.png for the
# scales it photographs (96 and 144). The shot at 96 DPI (100 %) is used as
# it is; without one, the 144 DPI (150 %) shot scaled to two thirds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${ZENDRIK_BUILD_ROOT:-$root/build}
shots=$build/win/screenshots
out=$root/docs/manual

# window in the test's shot names -> picture beside the guide
pictures=(
  "main:zendrik-manual-main.png"
  "settings:zendrik-manual-settings.png"
  "businessdays:zendrik-manual-businessdays.png"
  "sendplan:zendrik-manual-sendplan.png"
)

if [ "${1:-}" != "--no-test" ]; then
  rm -f "$shots"/dpi96-*.png "$shots"/dpi144-*.png
  ZENDRIK_TARGETS="ScaledWindows_test poke" ZENDRIK_DPI_SCALES="96 144" \
    bash scripts/test.sh win -- -R '^dpi_scales$'
fi

# 256 colours keep the text as it was drawn and the pictures a few tens of KB.
save() { convert "$@" -strip -colors 256 -define png:compression-level=9 "PNG8:$picture"; }

for entry in "${pictures[@]}"; do
  window=${entry%%:*}
  picture=$out/${entry#*:}
  if [ -f "$shots/dpi96-$window.png" ]; then
    save "$shots/dpi96-$window.png"
  elif [ -f "$shots/dpi144-$window.png" ]; then
    # Lanczos keeps the text sharpest at two thirds.
    save "$shots/dpi144-$window.png" -filter Lanczos -resize 66.6667%
  else
    echo "update-guide-pictures: the test left no picture of the window '$window'" >&2
    exit 1
  fi
  echo "$(basename "$picture"): $(identify -format '%wx%h' "$picture"), $(stat -c %s "$picture") bytes"
done
python3 scripts/check-guide.py
