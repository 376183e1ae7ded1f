#!/usr/bin/env bash
# Starts or stops dispatch_peers.py in the background for a ctest fixture.
#   dispatch_peers.sh start|stop <base port> <mail directory>
set -u
here=$(cd "$(dirname "$0")" && pwd)
action=$1 port=$2 dir=$3
pidfile="$dir.pid"

stop() {
  if [ -f "$pidfile" ]; then
    kill "$(cat "$pidfile")" 2>/dev/null
    rm -f "$pidfile"
  fi
}

case "$action" in
  start)
    stop
    mkdir -p "$dir"
    rm -f "$dir/ready"
    # Detached, with no inherited output, so ctest does not wait on it.
    setsid /usr/bin/python3 "$here/dispatch_peers.py" "$port" "$dir" \
      </dev/null >"$dir.log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 100); do
      [ -f "$dir/ready" ] && exit 0
      sleep 0.1
    done
    echo "dispatch peers did not start:" >&2
    cat "$dir.log" >&2
    stop
    exit 1
    ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop <port> <dir>" >&2; exit 2 ;;
esac
