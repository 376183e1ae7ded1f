#!/usr/bin/env bash
# Builds the release folder and starts Zendrik under Wine, with a local SMTP
# server on 127.0.0.1 that prints every mail it receives.
#   scripts/run.sh            first run writes a demo save file (a mail due
#                             at the next minute, sent to the local server)
#   scripts/run.sh --no-demo  no demo save file: the real first start
#   scripts/run.sh --fresh    forget the working folder's settings and log
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

demo=1
for arg in "$@"; do
  case "$arg" in
    --no-demo) demo=0 ;;
    --fresh) rm -rf "$root/run" ;;
    *) echo "run.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win -j"$jobs" --target zendrik tarvia brannet pimbrel
cmake --build build/win --target dist >/dev/null
echo "release folder: $root/dist/zendrik (zip beside it)"

# The program keeps zendrik.dat and zendrik.log beside itself, so it runs
# from a copy of the release folder that keeps the user's settings.
work=$root/run/zendrik
mkdir -p "$work"
cp -f dist/zendrik/*.exe dist/zendrik/*.dll "$work/"

smtp_port=${ZENDRIK_SMTP_PORT:-2525}
if [ "$demo" = 1 ] && [ ! -f "$work/zendrik.dat" ]; then
  cmake -S . -B build/tools -DCMAKE_BUILD_TYPE=Release -DZENDRIK_TOOLS=ON >/dev/null
  cmake --build build/tools -j"$jobs" --target zendrik-demo-save >/dev/null
  build/tools/bin/zendrik-demo-save "$work/zendrik.dat" 127.0.0.1 "$smtp_port"
  echo "demo save file written: a mail to demo@example.com is due at the next minute"
fi

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wineserver -k >/dev/null 2>&1 || true
  stop_xvfb 2>/dev/null || true
}
trap cleanup EXIT

mails=$root/run/mails
mkdir -p "$mails"
/usr/bin/python3 scripts/smtpd.py --port "$smtp_port" --dir "$mails" --decode utf-8 &
pids+=($!)
# Print each mail as it arrives (the server writes it decoded beside the raw one).
(
  shown=" "
  while sleep 1; do
    for f in "$mails"/message-*.txt; do
      [ -e "$f" ] || continue
      case "$shown" in *" $f "*) continue ;; esac
      shown="$shown$f "
      printf '\n=== mail received (%s) ===\n' "$(basename "$f" .txt)"
      cat "$f"
    done
  done
) &
pids+=($!)
echo "local SMTP server on 127.0.0.1:$smtp_port prints each mail it receives (kept in run/mails)"

source scripts/wine-env.sh
source scripts/xvfb.sh
if [ -z "${DISPLAY:-}" ]; then
  start_xvfb
  echo "no display: Zendrik runs on the virtual display $DISPLAY"
fi
zendrik_wine_prefix
echo "Zendrik lives in the notification area: double-click its icon to open the window."
cd "$work"
set +e
wine zendrik.exe
rc=$?
echo "zendrik.exe ended with $rc"
exit $rc
