#!/usr/bin/env bash
# Runs the scaled-windows test program once for each display scale, in a
# throw-away copy of the test prefix whose LogPixels says the scale, on a
# display of its own large enough for the main window at 250 % (the move to
# 240 DPI from 192), taller than 1600 since the form grew. The test
# prefix itself is never touched.
#   dpi_scales.sh <ScaledWindows_test.exe>
# ZENDRIK_DPI_SCALES picks the scales (default "96 120 144 192"),
# ZENDRIK_DPI_TIMEOUT the seconds one run may take (default 180).
set -u
exe=$1
source "$ZENDRIK_ROOT/scripts/wine-env.sh"
source "$ZENDRIK_ROOT/scripts/xvfb.sh"
zendrik_wine_prefix

copy=$ZENDRIK_BUILD/dpi-wineprefix
rm -rf "$copy"
cp -a "$WINEPREFIX" "$copy"
rm -f "$copy"/.zendrik-log-handler
export WINEPREFIX=$copy
ZENDRIK_XVFB_SCREEN=2560x1920x24 start_xvfb || exit 1
trap 'wineserver -k >/dev/null 2>&1; stop_xvfb; rm -rf "$copy"' EXIT

fail=0
for dpi in ${ZENDRIK_DPI_SCALES:-96 120 144 192}; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >/dev/null 2>&1
  # Wine reads the scale when its processes start.
  wineserver -k >/dev/null 2>&1
  wineserver -w
  echo "--- $dpi DPI"
  ZENDRIK_EXPECT_DPI=$dpi timeout "${ZENDRIK_DPI_TIMEOUT:-180}" \
    wine "$exe" --gtest_brief=1 </dev/null || { echo "--- $dpi DPI failed"; fail=1; }
done
exit $fail
