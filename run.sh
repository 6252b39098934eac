#!/usr/bin/env bash
# Builds Tarnwick (Release), installs it into ${PREFIX:-$HOME/.local}, registers the
# bundled data with tarnwick-install and starts the program. The build's own output goes
# to build/run.log; VERBOSE=1 shows it here instead.
set -euo pipefail
cd "$(dirname "$0")"
tools/packages.sh run
PREFIX="${PREFIX:-$HOME/.local}"
mkdir -p build
LOG="$PWD/build/run.log"
: >"$LOG"
step() {
    if [ "${VERBOSE:-0}" = 1 ]; then
        "$@"
    elif ! "$@" >>"$LOG" 2>&1; then
        tail -n 30 "$LOG" >&2
        echo "run.sh: '$*' failed; the whole output is in $LOG" >&2
        exit 1
    fi
}
[ "${VERBOSE:-0}" = 1 ] || echo "Building Tarnwick (the build's output goes to $LOG) ..."
step cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF
step cmake --build build -j"$(nproc)"
step cmake --install build --prefix "$PREFIX"
step "$PREFIX/bin/tarnwick-install" "$PREFIX"
bindir=$(cd "$PREFIX/bin" && pwd)
echo "Tarnwick is installed in $PREFIX (menu entry, icon, $bindir/tarnwick)."
echo "Its tools, tarnwick-ctl and tarnwick-install, are in $bindir."
case ":$PATH:" in
  *":$bindir:"* | *":$bindir/:"*) ;;
  *) echo "$bindir is not on your PATH; to call them by name, run this (and add it to ~/.profile):"
     echo "  export PATH=\"$bindir:\$PATH\"" ;;
esac
echo "Starting Tarnwick."
exec "$PREFIX/bin/tarnwick"
