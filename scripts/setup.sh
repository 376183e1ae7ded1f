#!/usr/bin/env bash
# Installs what the build, the tests and the run command need on Debian 12.
# Quick when everything is already there.
set -euo pipefail

need_pkgs=(cmake g++ make g++-mingw-w64-i686 mingw-w64-i686-dev binutils-mingw-w64-i686
           wine wine32 xvfb xauth xdotool x11-apps imagemagick locales fonts-ipafont-gothic
           python3-aiosmtpd googletest libgtest-dev clang libclang-rt-14-dev
           zip unzip file clang-format
           nsis  # the release target builds the installer with makensis
           nodejs  # the end-to-end tests decode mail as a browser does (TextDecoder)
           python3-flask python3-authlib)  # the end-to-end tests' local identity provider
if [ "${WITH_BENCH:-0}" = 1 ]; then
  need_pkgs+=(libbenchmark-dev libssl-dev msmtp)
fi

SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"

missing=()
for p in "${need_pkgs[@]}"; do
  if [ "$p" = wine32 ]; then q="wine32:i386"; else q="$p"; fi
  dpkg-query -W -f='${Status}' "$q" 2>/dev/null | grep -q "ok installed" || missing+=("$q")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The win32 thread model keeps the runtime free of winpthread.
for tool in i686-w64-mingw32-g++ i686-w64-mingw32-gcc; do
  if [ -e "/usr/bin/$tool-win32" ] && [ "$(readlink -f /usr/bin/$tool)" != "$(readlink -f /usr/bin/$tool-win32)" ]; then
    $SUDO update-alternatives --set "$tool" "/usr/bin/$tool-win32" >/dev/null
  fi
done

if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "setup: generating ja_JP.UTF-8"
  $SUDO sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
