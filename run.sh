#!/usr/bin/env bash
# Builds Tarnwick (Release), installs it into ${PREFIX:-$HOME/.local}, registers the
# bundled data with tarnwick-install and starts the program. The build's own output goes
# to build/run.log, its progress to the terminal; VERBOSE=1 shows the output here instead.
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
# The build's progress from its "[ 42%] Building ..." lines: on a terminal one line that
# follows the build, percentage and step; elsewhere (a log, a pipe) a line every tenth.
progress() {
    local line pct step shown=-10 width
    width=$(( $(tput cols 2>/dev/null || echo 80) - 12 ))
    while IFS= read -r line; do
        [[ $line =~ ^\[\ *([0-9]+)%\]\ (.*)$ ]] || continue
        pct=${BASH_REMATCH[1]} step=${BASH_REMATCH[2]}
        if [ -t 1 ]; then
            printf '\r\033[K  [%3d%%] %s' "$pct" "${step:0:$width}"
        elif [ "$pct" -ge $((shown + 10)) ]; then
            printf '  [%3d%%] %s\n' "$pct" "$step"
            shown=$pct
        fi
    done
    [ -t 1 ] && printf '\r\033[K'
    return 0
}
build() {
    if [ "${VERBOSE:-0}" = 1 ]; then
        cmake --build build -j"$(nproc)"
    elif ! cmake --build build -j"$(nproc)" 2>&1 | tee -a "$LOG" | progress; then
        tail -n 30 "$LOG" >&2
        echo "run.sh: the build failed; the whole output is in $LOG" >&2
        exit 1
    fi
}
[ "${VERBOSE:-0}" = 1 ] || echo "Building Tarnwick (the build's output goes to $LOG) ..."
step cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF
build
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
# The desktop finds menu entries and icons in $XDG_DATA_HOME (~/.local/share) and the folders
# of $XDG_DATA_DIRS (/usr/local/share:/usr/share unless set).
share=$(cd "$PREFIX/share" && pwd)
data_home=${XDG_DATA_HOME:-}
[[ $data_home == /* ]] || data_home=$HOME/.local/share
data_dirs=${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
case ":$data_home:$data_dirs:" in
  *":$share:"* | *":$share/:"*) ;;
  *) echo "Your desktop does not look in $share, so its menu will not show Tarnwick nor its icon;"
     echo "to fix that, add this to ~/.profile and log in again:"
     echo "  export XDG_DATA_DIRS=\"$share:$data_dirs\"" ;;
esac
echo "Starting Tarnwick."
exec "$PREFIX/bin/tarnwick"
