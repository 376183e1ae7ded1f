#!/usr/bin/env bash
# Runs every benchmark program: installs what they need, builds the native
# Release tree without sanitizers in build/bench, starts a loopback SMTP
# server for the mail benchmarks, runs each *_bench program it built and
# prints how each contender compares with the first of its group
# ("group/contender" names).
#   scripts/bench.sh [benchmark arguments]
# ZENDRIK_BUILD_ROOT names another build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
WITH_BENCH=1 bash scripts/setup.sh

build=${ZENDRIK_BUILD_ROOT:-$root/build}/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZENDRIK_BENCH=ON >/dev/null
mapfile -t benches < <(cmake --build "$build" --target help | sed -n 's/^\.\.\. \([A-Za-z0-9_]*_bench\)$/\1/p')
if [ ${#benches[@]} -eq 0 ]; then
  echo "bench: no benchmark programs" >&2
  exit 1
fi
targets=()
for b in "${benches[@]}"; do targets+=(--target "$b"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"

port=${ZENDRIK_BENCH_SMTPD_PORT:-25180}
mails="$build/smtpd"
rm -rf "$mails"
/usr/bin/python3 scripts/smtpd.py --port "$port" --dir "$mails" --daemon
trap '/usr/bin/python3 "$root/scripts/smtpd.py" --dir "$mails" --stop' EXIT
export ZENDRIK_BENCH_SMTPD_PORT=$port

results=()
for b in "${benches[@]}"; do
  exe="$build/bin/$b"
  [ -x "$exe" ] || continue
  echo "== $b"
  "$exe" --benchmark_out="$build/$b.json" --benchmark_out_format=json "$@"
  results+=("$build/$b.json")
done

/usr/bin/python3 - "${results[@]}" <<'PY'
import json, sys
groups = {}
for path in sys.argv[1:]:
    for b in json.load(open(path)).get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration" or "error_occurred" in b:
            continue
        group, _, name = b["name"].replace("/real_time", "").partition("/")
        if name:
            groups.setdefault(group, []).append((name, b["real_time"], b["time_unit"]))
print("\n== how the others compare with the first of each group (their time / its time)")
for group, runs in groups.items():
    first, first_time, _ = runs[0]
    for name, time, _ in runs[1:]:
        print("%-10s %s is %.1f times as fast as %s" % (group, first, time / first_time, name))
PY
