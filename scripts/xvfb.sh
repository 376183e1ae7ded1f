# Sourced: start_xvfb starts a private Xvfb display and exports DISPLAY;
# stop_xvfb ends it. Used by the test and run commands. ZENDRIK_XVFB_SCREEN
# sets the screen (default 1280x1024x24).
start_xvfb() {
  local n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      Xvfb ":$n" -screen 0 "${ZENDRIK_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp >/dev/null 2>&1 &
      ZENDRIK_XVFB_PID=$!
      for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        sleep 0.1
      done
      if kill -0 "$ZENDRIK_XVFB_PID" 2>/dev/null; then
        export DISPLAY=":$n"
        return 0
      fi
    fi
  done
  echo "xvfb: no free display" >&2
  return 1
}

stop_xvfb() {
  if [ -n "${ZENDRIK_XVFB_PID:-}" ]; then
    kill "$ZENDRIK_XVFB_PID" 2>/dev/null
    wait "$ZENDRIK_XVFB_PID" 2>/dev/null
    ZENDRIK_XVFB_PID=
  fi
}
