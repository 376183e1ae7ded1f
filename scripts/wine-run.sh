#!/usr/bin/env bash
# Runs one Windows program under Wine (the cross-compiling emulator of ctest).
set -u
source "$(cd "$(dirname "$0")" && pwd)/wine-env.sh"
if [ -z "${DISPLAY:-}" ]; then
  echo "wine-run: no DISPLAY; run the tests through scripts/test.sh" >&2
  exit 1
fi
zendrik_wine_prefix
zendrik_wine_warm
exec wine "$@"
