#!/usr/bin/env bash
# Builds the release folder and starts Zendrik under Wine, with a local SMTP
# server on 127.0.0.1 that prints every mail it receives.
#   scripts/run.sh              first run writes a demo save file: a mail due
#                               in the first minute after Zendrik starts, sent
#                               to the local server
#   scripts/run.sh --no-demo    no demo save file: the real first start
#   scripts/run.sh --fresh      forget the working folder's settings and log
#   scripts/run.sh --until-mail end Zendrik and this command once the first
#                               mail has arrived (for unattended runs)
# ZENDRIK_SMTP_PORT sets the local server's port (default 2525).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

demo=1
until_mail=0
for arg in "$@"; do
  case "$arg" in
    --no-demo) demo=0 ;;
    --fresh) rm -rf "$root/run" ;;
    --until-mail) until_mail=1 ;;
    *) echo "run.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh
jobs=$(nproc)
echo "building the program, its DLLs, the release folder, its zip and the installer (build/win)"
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win -j"$jobs" --target dist

# The program keeps zendrik.dat and zendrik.log beside itself, so it runs
# from a copy of the release folder that keeps the user's settings.
work=$root/run/zendrik
mkdir -p "$work"
cp -f dist/zendrik/*.exe dist/zendrik/*.dll "$work/"
# The guide goes with it: the help menu opens the one beside the program.
cp -f dist/zendrik/zendrik-manual.html dist/zendrik/zendrik-manual-*.png "$work/"

smtp_port=${ZENDRIK_SMTP_PORT:-2525}
write_demo=0
if [ "$demo" = 1 ] && [ ! -f "$work/zendrik.dat" ]; then
  write_demo=1
  echo "building the demo tool (build/tools)"
  cmake -S . -B build/tools -DCMAKE_BUILD_TYPE=Release -DZENDRIK_TOOLS=ON >/dev/null
  cmake --build build/tools -j"$jobs" --target zendrik-demo-save
fi

pids=()
wine_used=0
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ "$wine_used" = 1 ]; then wineserver -k >/dev/null 2>&1 || true; fi
  stop_xvfb 2>/dev/null || true
}
trap cleanup EXIT

mails=$root/run/mails
mkdir -p "$mails"
/usr/bin/python3 scripts/smtpd.py --port "$smtp_port" --dir "$mails" --decode utf-8 &
pids+=($!)
echo "local SMTP server on 127.0.0.1:$smtp_port prints each mail it receives (kept in run/mails)"

# Prints each mail not shown yet (the server writes it decoded beside the raw one).
shown=" "
received=0
print_new_mails() {
  local f
  for f in "$mails"/message-*.txt; do
    [ -e "$f" ] || continue
    case "$shown" in *" $f "*) continue ;; esac
    shown="$shown$f "
    received=$((received + 1))
    printf '\n=== mail received (%s) ===\n' "$(basename "$f" .txt)"
    cat "$f"
  done
}
# Mails from earlier runs are not news.
print_new_mails >/dev/null
received=0

source scripts/wine-env.sh
source scripts/xvfb.sh
if [ -z "${DISPLAY:-}" ]; then
  start_xvfb
  echo "no display: Zendrik runs on the virtual display $DISPLAY (see docs/DEVELOPMENT.md, Without a display)"
fi
wine_used=1
zendrik_wine_prefix
zendrik_wine_log_handler

# Written only now that the prefix is ready, so its send time lies in the
# first minute of the program's life, however long the set-up took.
if [ "$write_demo" = 1 ]; then
  due=$(build/tools/bin/zendrik-demo-save "$work/zendrik.dat" 127.0.0.1 "$smtp_port")
  echo "demo save file written: a mail to demo@example.com is due at $due;" \
       "it shows here within two minutes"
fi

echo "starting Zendrik: it lives in the notification area; double-click its icon to open the window."
cd "$work"
if [ "$until_mail" = 1 ]; then
  wine zendrik.exe </dev/null &
  zendrik=$!
  while kill -0 "$zendrik" 2>/dev/null; do
    print_new_mails
    if [ "$received" -gt 0 ]; then
      # The run that sent it stores its time just after; ended before that,
      # the next start would send the mail again as missed.
      latest=$(ls "$mails"/message-*.txt | tail -n 1)
      for _ in $(seq 1 20); do
        [ "$work/zendrik.dat" -nt "$latest" ] && [ ! -e "$work/zendrik.dat.new" ] && break
        sleep 0.5
      done
      echo "mail arrived: ending Zendrik"
      exit 0
    fi
    sleep 1
  done
  set +e
  wait "$zendrik"
  rc=$?
  print_new_mails
  echo "zendrik.exe ended with $rc before a mail arrived"
  [ "$received" -gt 0 ] && exit 0
  exit $((rc == 0 ? 1 : rc))
fi
( while sleep 1; do print_new_mails; done ) &
pids+=($!)
set +e
wine zendrik.exe
rc=$?
echo "zendrik.exe ended with $rc"
exit $rc
