# Sourced: the environment every Wine run of the project uses, and the
# one-time creation of the project-local prefix.
ZENDRIK_ROOT=${ZENDRIK_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
# A shell that looked for a locale before setup.sh generated this one cannot
# switch to it (glibc remembers the missing locale archive) and would warn;
# only its children need it, and they find it. Wine takes the system's ANSI
# code page from it at each program start: ZENDRIK_WINE_LANG=C.UTF-8 runs a
# program as on an English system (1252), in the same prefix.
export LANG=${ZENDRIK_WINE_LANG:-ja_JP.UTF-8} LC_ALL=${ZENDRIK_WINE_LANG:-ja_JP.UTF-8} 2>/dev/null
export WINEPREFIX=${ZENDRIK_WINEPREFIX:-$ZENDRIK_ROOT/.wineprefix}
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installer prompt on the first start.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

zendrik_wine_prefix() {
  if [ -f "$WINEPREFIX/.zendrik-ready" ]; then
    zendrik_wine_unthemed
    return 0
  fi
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.zendrik-ready" ]; then
      echo "wine: creating prefix $WINEPREFIX" >&2
      wineboot -i >/dev/null 2>&1 || true
      # The program asks for the MS fonts by their Japanese names; map them
      # to the installed IPA fonts so Japanese text shows.
      local key='HKCU\Software\Wine\Fonts\Replacements'
      wine reg add "$key" /v "ＭＳ Ｐゴシック" /d "IPAPGothic" /f >/dev/null 2>&1
      wine reg add "$key" /v "ＭＳ ゴシック" /d "IPAGothic" /f >/dev/null 2>&1
      wine reg add "$key" /v "MS Shell Dlg" /d "IPAPGothic" /f >/dev/null 2>&1
      wine reg add "$key" /v "MS UI Gothic" /d "IPAPGothic" /f >/dev/null 2>&1
      wineserver -w
      touch "$WINEPREFIX/.zendrik-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
  zendrik_wine_unthemed
}

# Wine's own visual style draws buttons' and check boxes' texts in its
# fonts and margins instead of the control's, as Windows' styles do not; the
# program's controls are measured in their own fonts, so the prefix draws
# them unstyled, as Windows' classic look does.
zendrik_wine_unthemed() {
  [ -f "$WINEPREFIX/.zendrik-unthemed" ] && return 0
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.zendrik-unthemed" ]; then
      wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' \
        /v ThemeActive /d 0 /f >/dev/null 2>&1
      wineserver -w
      touch "$WINEPREFIX/.zendrik-unthemed"
    fi
  ) 9>"$WINEPREFIX.lock"
}

# ShellExecute opens the log with the program registered for ".log", as on
# Windows; a new prefix has none, so it gets Wine's notepad (the ".txt" type).
zendrik_wine_log_handler() {
  [ -f "$WINEPREFIX/.zendrik-log-handler" ] && return 0
  wine reg add 'HKCR\.log' /ve /d txtfile /f >/dev/null 2>&1
  wine reg add 'HKCR\.log' /v 'Content Type' /d text/plain /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.zendrik-log-handler"
}

# Keeps one wineserver and Wine's service processes running for the prefix,
# started with no inherited output, so a test's own output pipe closes when
# the test ends (ctest waits for every holder of that pipe).
zendrik_wine_warm() {
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
  # The desktop process starts with the first program that touches the
  # window system; start it here too, with no inherited output.
  if [ -n "${ZENDRIK_WARM_EXE:-}" ] && [ -f "$ZENDRIK_WARM_EXE" ]; then
    wine "$ZENDRIK_WARM_EXE" find no-such-class </dev/null >/dev/null 2>&1 || true
  fi
}
