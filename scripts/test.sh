#!/usr/bin/env bash
# Runs every test: the native build under ASan+UBSan, short libFuzzer runs,
# and the Windows build under Wine on a private Xvfb display.
#   scripts/test.sh [format|native|fuzz|win ...] [-- ctest arguments]
# format also checks the include rules of app/ (app/INCLUDE_RULES) and that the
# user's guide quotes only the program's texts and links only files beside it.
# ZENDRIK_BUILD_ROOT names another build folder, ZENDRIK_TARGETS builds only
# those targets, ZENDRIK_WINEPREFIX another Wine prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh

kinds=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do kinds+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
[ ${#kinds[@]} -gt 0 ] || kinds=(format native fuzz win)
jobs=$(nproc)
build=${ZENDRIK_BUILD_ROOT:-$root/build}
targets=()
for t in ${ZENDRIK_TARGETS:-}; do targets+=(--target "$t"); done

for kind in "${kinds[@]}"; do
  case "$kind" in
    format)
      bash scripts/check-format.sh
      echo "format: every C++ source matches .clang-format"
      python3 scripts/check-includes.py
      python3 scripts/tests/check_includes_test.py
      echo "includes: every include of app/ keeps app/INCLUDE_RULES"
      python3 scripts/check-guide.py
      python3 scripts/tests/check_guide_test.py
      ;;
    native)
      cmake -S . -B "$build/native" -DCMAKE_BUILD_TYPE=Debug >/dev/null
      cmake --build "$build/native" -j"$jobs" "${targets[@]}"
      ctest --test-dir "$build/native" --output-on-failure -j"$jobs" "$@"
      ;;
    fuzz)
      CC=clang CXX=clang++ cmake -S . -B "$build/fuzz" -DZENDRIK_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
      cmake --build "$build/fuzz" -j"$jobs" "${targets[@]}"
      ctest --test-dir "$build/fuzz" --output-on-failure -j"$jobs" "$@"
      ;;
    win)
      cmake -S . -B "$build/win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
            -DCMAKE_BUILD_TYPE=Release >/dev/null
      cmake --build "$build/win" -j"$jobs" "${targets[@]}"
      source scripts/wine-env.sh
      source scripts/xvfb.sh
      export ZENDRIK_WARM_EXE="$build/win/bin/poke.exe"
      zendrik_wine_prefix
      start_xvfb
      # Wine's desktop process ends a moment after its last program, and the
      # test that starts it again lends it its output, so ctest would wait
      # for that test until the whole run ends. A hidden window all run long
      # keeps one that holds no test's output.
      wine "$ZENDRIK_WARM_EXE" keep-desktop 86400000 </dev/null >/dev/null 2>&1 &
      zendrik_wine_warm
      for _ in $(seq 1 100); do
        pgrep -f 'explorer\.exe /desktop' >/dev/null && break
        sleep 0.2
      done
      trap 'wineserver -k >/dev/null 2>&1 || true; stop_xvfb' EXIT
      # At most one test per processor works, and one test at a time shows
      # windows on the shared desktop (foreground and focus are its); the
      # end-to-end suites that mostly wait for whole minutes run beside them
      # on desktops of their own (see e2e.cmake).
      printf '{"version":{"major":1,"minor":0},"local":[{"cpu":[{"id":"0","slots":%d}],"desktop":[{"id":"0","slots":1}]}]}\n' \
        "$jobs" > "$build/win/cpu-pool.json"
      ctest --test-dir "$build/win" --output-on-failure -j"$((jobs + 2))" \
            --resource-spec-file "$build/win/cpu-pool.json" "$@"
      ;;
    *) echo "test.sh: unknown kind $kind" >&2; exit 2 ;;
  esac
done
