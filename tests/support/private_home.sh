#!/bin/sh
# Runs one test (the command and its arguments) with folders of its own: a home, the XDG
# base folders (the site configuration folders too), and a font configuration that is the machine's but keeps fontconfig's cache
# in the test's own cache folder. No test reads what another left there or changes the
# machine's: as root, fontconfig would otherwise rewrite /var/cache/fontconfig (it does when
# a test runs the program on another day under faketime), which every other test reads.
# The folders are removed when the test ends.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d "${TMPDIR:-/tmp}/tw-test-XXXXXX") || exit 1
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data"
export XDG_CACHE_HOME="$root/cache" XDG_STATE_HOME="$root/state" XDG_RUNTIME_DIR="$root/runtime"
# No site configuration either: an installed package's /etc/xdg/tarnwick/registry.reg would
# give every test its defaults. A test of them makes this folder or names its own.
export XDG_CONFIG_DIRS="$root/site-config"
export FONTCONFIG_FILE="$here/fonts.conf"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# The test runs as a child, so that the folders go however it ends; a stop asked of this
# script (ctest's time-out) is passed on to it.
"$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
while :; do
    wait "$child"
    rc=$?
    kill -0 "$child" 2>/dev/null || break
done
rm -rf "$root"
exit "$rc"
