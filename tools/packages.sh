#!/usr/bin/env bash
# Installs the Debian packages that Tarnwick needs. Usage: tools/packages.sh run|test
set -euo pipefail
run_pkgs=(build-essential cmake pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
          libfontconfig-dev libfreetype-dev fonts-liberation2 fonts-dejavu-core libcurl4-openssl-dev
          nlohmann-json3-dev zlib1g-dev xdg-utils libatk1.0-dev libatk-bridge2.0-dev libdbus-1-dev)
test_pkgs=(googletest libgtest-dev libgmock-dev libbenchmark-dev nginx-light faketime xvfb
           clang libclang-rt-14-dev clang-format clang-tidy jq xdotool libx11-dev
           desktop-file-utils appstream x11-utils matchbox-window-manager
           at-spi2-core dbus-daemon libglib2.0-bin python3-pyatspi)
pkgs=("${run_pkgs[@]}")
[ "${1:-run}" = test ] && pkgs+=("${test_pkgs[@]}")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
