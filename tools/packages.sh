#!/usr/bin/env bash
# Installs the Debian packages that Tarnwick needs. Usage: tools/packages.sh run|test
#   run   building, installing and running the program
#   test  that, and everything the tests and their scripts call
# Every command the scripts run is here by its package, also when another package happens
# to bring it along. Nothing installed is left running: nginx, which the tests start
# themselves as the calling user on a port of their own, is neither started nor enabled as
# the system's web server (see install_nginx).
set -euo pipefail
cd "$(dirname "$0")/.."
run_pkgs=(build-essential cmake pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
          libfontconfig-dev libfreetype-dev fonts-liberation2 fonts-dejavu-core libcurl4-openssl-dev
          nlohmann-json3-dev zlib1g-dev xdg-utils libatk1.0-dev libatk-bridge2.0-dev libdbus-1-dev)
test_pkgs=(googletest libgtest-dev libgmock-dev libbenchmark-dev nginx faketime xvfb
           clang libclang-rt-14-dev clang-format clang-tidy jq xdotool libx11-dev
           desktop-file-utils appstream x11-utils matchbox-window-manager
           at-spi2-core dbus-daemon libglib2.0-bin python3-pyatspi python3 procps
           orca speech-dispatcher espeak-ng libao4 lintian)
# In a checkout, the format check asks git for the tree's files.
[ -e .git ] && test_pkgs+=(git)

pkgs=("${run_pkgs[@]}")
[ "${1:-run}" = test ] && pkgs+=("${test_pkgs[@]}")

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
nginx_missing=0
for p in "${pkgs[@]}"; do
  if installed "$p"; then continue; fi
  if [ "$p" = nginx ]; then nginx_missing=1; else missing+=("$p"); fi
done
[ ${#missing[@]} -eq 0 ] && [ $nginx_missing = 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
apt_install() {
  echo "Installing: $*"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$@"
}

# Debian's nginx starts the system's web server on port 80 as it installs, and at every boot
# after. While it installs on its own, a policy-rc.d (Debian's switch for what package
# scripts may start) denies every start; an administrator's own policy-rc.d is left in place
# and decides instead. A service that did not exist before is then disabled, so the next boot
# does not start it either; one that was there before keeps the state its owner gave it.
POLICY=/usr/sbin/policy-rc.d
# Marked as ours, so that one left behind by a run that was killed is taken back next time.
POLICY_TEXT=$'#!/bin/sh\n# tools/packages.sh (Tarnwick): no service starts while nginx installs\nexit 101'
policy_ours=0
remove_policy() {
  if [ $policy_ours = 1 ]; then
    $SUDO rm -f "$POLICY"
    policy_ours=0
  fi
}
install_nginx() {
  local fresh=1
  installed nginx-common && fresh=0
  trap remove_policy EXIT
  trap 'exit 130' INT TERM
  if [ -e "$POLICY" ]; then
    [ "$(cat "$POLICY" 2>/dev/null)" = "$POLICY_TEXT" ] && policy_ours=1
  # set -C: made only where none exists, even one that appeared meanwhile.
  elif printf '%s\n' "$POLICY_TEXT" | $SUDO sh -c "set -C; cat >$POLICY" 2>/dev/null; then
    policy_ours=1
    $SUDO chmod 755 "$POLICY"
  fi
  apt_install nginx
  remove_policy
  if [ $fresh = 1 ]; then
    $SUDO update-rc.d nginx disable >/dev/null 2>&1 ||
      echo "packages.sh: could not disable the nginx service; the tests do not need it" >&2
  fi
}

$SUDO apt-get update -qq
[ ${#missing[@]} -eq 0 ] || apt_install "${missing[@]}"
[ $nginx_missing = 0 ] || install_nginx
