# Sourced: start_xvfb starts a private Xvfb display and exports DISPLAY;
# stop_xvfb ends it. Used by the test and run commands. ZENDRIK_XVFB_SCREEN
# sets the screen (default 1280x1024x24).
start_xvfb() {
  # Xvfb takes a free display itself and names it once it listens, so
  # displays started at the same moment are never shared.
  local named
  named=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${ZENDRIK_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp \
    3>"$named" >/dev/null 2>&1 &
  ZENDRIK_XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$named" ] && break
    kill -0 "$ZENDRIK_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  local display
  display=$(head -n 1 "$named")
  rm -f "$named"
  if [ -n "$display" ] && kill -0 "$ZENDRIK_XVFB_PID" 2>/dev/null; then
    export DISPLAY=":$display"
    return 0
  fi
  echo "xvfb: no display" >&2
  return 1
}

stop_xvfb() {
  if [ -n "${ZENDRIK_XVFB_PID:-}" ]; then
    kill "$ZENDRIK_XVFB_PID" 2>/dev/null
    wait "$ZENDRIK_XVFB_PID" 2>/dev/null
    ZENDRIK_XVFB_PID=
  fi
}
