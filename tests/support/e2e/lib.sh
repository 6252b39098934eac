# Shared by the desktop end-to-end tests: installs the build into a temporary prefix with
# its own registry file and desktop socket, starts the installed program with no display,
# and stops everything it started on every way out.
set -euo pipefail

# This folder: the small C helpers some tests build (close_window.c, hold.c) are beside it.
E2E_SUPPORT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

: "${TW_BINARY_DIR:?TW_BINARY_DIR must name the build folder}"
WORK=$(mktemp -d /tmp/tw-e2e-XXXXXX)
PREFIX=$WORK/prefix
STARTED=()
LEFT_BEHIND=() # what a started process keeps outside $WORK, removed once it has ended

cleanup() {
    local pid live=()
    for pid in "${STARTED[@]}"; do
        kill "$pid" 2>/dev/null && live+=("$pid")
    done
    for pid in "${live[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -f "${LEFT_BEHIND[@]}"
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$WORK/tarnwick.log" ]; then
        echo "--- program output:" >&2
        cat "$WORK/tarnwick.log" >&2
    fi
    exit 1
}

# Nothing of the user's own set-up may leak in or be touched.
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_RUNTIME_DIR=$WORK/runtime
export XDG_DATA_HOME=$WORK/data-home XDG_CACHE_HOME=$WORK/cache XDG_CONFIG_DIRS=$WORK/site-config
export TARNWICK_REGISTRY=$WORK/registry.reg TARNWICK_DESKTOP=$WORK/run/desktop.sock
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

cmake --install "$TW_BINARY_DIR" --prefix "$PREFIX" >/dev/null || fail "cmake --install"
# TW_FIRST_START=1: the user is not set up beforehand, as after a package's install.
if [ "${TW_FIRST_START:-0}" != 1 ]; then
    "$PREFIX/bin/tarnwick-install" "$PREFIX" || fail "tarnwick-install"
fi

ctl() { "$PREFIX/bin/tarnwick-ctl" "$@"; }

# Starts the installed program, with the environment's VAR=VALUE given, and waits until it
# answers at the socket and is idle.
start_tarnwick() {
    launch_tarnwick "$@"
    wait_for_tarnwick
}

launch_tarnwick() {
    env "$@" "$PREFIX/bin/tarnwick" >>"$WORK/tarnwick.log" 2>&1 &
    TW_PID=$!
    STARTED+=("$TW_PID")
}

# Starts the installed program as start_tarnwick does, on the day and time given
# ("2004-01-10 12:00:00"): libfaketime moves the program's system clock there (the
# monotonic clock that drives the timers runs on untouched). A sanitized build lets the
# clock library load first. libfaketime keeps a shared memory and a semaphore in
# /dev/shm named by the process's id, and removes them only when the process exits by
# itself; the cleanup removes them after the kill.
start_tarnwick_at() {
    local lib
    lib=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -1)
    [ -n "$lib" ] || fail "libfaketime is not installed"
    launch_tarnwick LD_PRELOAD="$lib" FAKETIME="@$1" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
    LEFT_BEHIND+=("/dev/shm/faketime_shm_$TW_PID" "/dev/shm/sem.faketime_sem_$TW_PID")
    wait_for_tarnwick
}

wait_for_tarnwick() {
    local i
    for i in $(seq 100); do
        [ -S "$TARNWICK_DESKTOP" ] && ctl windows >/dev/null 2>&1 && break
        kill -0 "$TW_PID" 2>/dev/null || fail "tarnwick exited at start"
        sleep 0.1
    done
    ctl idle 20000 >/dev/null || fail "not idle after start"
}

# The value of a jq filter over the controls of a window.
control() { ctl controls "$1" | jq -r "$2"; }

expect_eq() {
    [ "$1" = "$2" ] || fail "$3: got '$1', expected '$2'"
}

# Width and height of a PNG file, from its header.
png_size() {
    local hex
    hex=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
    echo "$((16#${hex:0:8}))x$((16#${hex:8:8}))"
}

# A display of our own, for the tests that need a real X server: Xvfb writes the free
# number it took; its screen is the size given (800 x 800 unless told). Sets DISPLAY and the
# SDL driver; skips (77) without Xvfb and xdotool.
start_xvfb() {
    command -v Xvfb >/dev/null && command -v xdotool >/dev/null || {
        echo "SKIP: Xvfb and xdotool are needed (tools/packages.sh test)"
        exit 77
    }
    : >"$WORK/display"
    Xvfb -displayfd 3 -screen 0 "${1:-800x800x24}" -nolisten tcp 3>>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    STARTED+=("$!")
    local display="" i
    for i in $(seq 100); do
        display=$(tr -dc 0-9 <"$WORK/display")
        [ -n "$display" ] && break
        sleep 0.1
    done
    [ -n "$display" ] || fail "Xvfb did not start"
    export DISPLAY=:$display SDL_VIDEODRIVER=x11
    unset TARNWICK_SCALE
}
