#!/usr/bin/env bash
# Exactly one copy runs, whatever the first copy is doing and whatever the second start's
# environment. A second start while the first is stuck in a download that never answers,
# while 20 clients hold the desktop socket and say nothing, with a runtime folder that
# cannot be written, with another runtime folder or none, or after the config folder was
# emptied and the socket's folder removed, exits 0 within 2 s and opens no second main
# window. A start without a display says why and exits non-zero at once, holding nothing.
source "${TW_SOURCE_DIR:?TW_SOURCE_DIR must name the source folder}/tests/support/e2e/lib.sh"

cc "$E2E_SUPPORT/hold.c" -o "$WORK/hold" || fail "cannot build the hold helper"
chmod 755 "$WORK" "$WORK/hold"

# The copies of this installed program that are running now.
copies() { pgrep -c -f "^$PREFIX/bin/tarnwick\$" || true; }
RUNNER=$(id -u)

# A second start: exits 0 within 2 s without reading its registry (had it read it, it would
# stop at the "not installed" message box and never exit). $1 names the case.
second_start() {
    local started elapsed rc=0
    started=$(date +%s%N)
    TARNWICK_REGISTRY=$WORK/missing/registry.reg timeout 20 $AS "$PREFIX/bin/tarnwick" \
        >"$WORK/second.log" 2>&1 || rc=$?
    elapsed=$((($(date +%s%N) - started) / 1000000))
    expect_eq "$rc" "0" "$1: exit code of the second start"
    [ "$elapsed" -lt 2000 ] || fail "$1: the second start took $elapsed ms"
    [ -e "$WORK/missing" ] && fail "$1: the second start read its registry"
    expect_eq "$(copies)" "1" "$1: copies running"
}
AS=""

# The running copy's main window came to the front; then it is ended with OK.
raised_then_end() {
    ctl idle >/dev/null
    expect_eq "$(ctl windows | jq -r '.[] | select(.foreground) | .title')" "Tarnwick" \
        "main window in front after the second start"
    ctl command Tarnwick 1 >/dev/null
    for i in $(seq 100); do kill -0 "$TW_PID" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$TW_PID" 2>/dev/null && fail "the first copy did not end"
    return 0
}

# 1. The first copy is blocked in a download from a server that takes the connection and
#    never answers.
"$WORK/hold" tcp "$WORK/port" &
HOLD=$!
STARTED+=("$HOLD")
for i in $(seq 50); do [ -s "$WORK/port" ] && break; sleep 0.1; done
"$PREFIX/bin/tarnwick-install" --server "127.0.0.1:$(cat "$WORK/port")" "$PREFIX" >/dev/null ||
    fail "tarnwick-install --server"
start_tarnwick
ctl command Tarnwick 40024 >/dev/null || fail "File > Download > Standings"
for i in $(seq 50); do
    timeout 0.5 "$PREFIX/bin/tarnwick-ctl" windows >/dev/null 2>&1 || break
    sleep 0.1
done
timeout 0.5 "$PREFIX/bin/tarnwick-ctl" windows >/dev/null 2>&1 && fail "the first copy never blocked"
second_start "stalled download"
expect_eq "$(wc -l <"$WORK/second.log")" "1" "lines on stderr of the unanswered second start"
grep -q "did not answer" "$WORK/second.log" || fail "second start's reason: $(cat "$WORK/second.log")"
# The server goes away: the download fails, its box comes up over the one main window.
kill "$HOLD"
wait "$HOLD" 2>/dev/null || true
ctl idle 30000 >/dev/null || fail "the first copy did not come back"
expect_eq "$(ctl windows | jq '[.[] | select(.title == "Tarnwick")] | length')" "2" \
    "the main window and its failure box"
ctl command "$(ctl windows | jq '.[0].hwnd')" 1 >/dev/null
ctl idle >/dev/null

# 2. Twenty clients connect to the desktop socket and say nothing (or half a line): the
#    running copy is still found and comes to the front.
ctl command Tarnwick 40017 >/dev/null || fail "open About"
ctl idle >/dev/null
"$WORK/hold" unix "$TARNWICK_DESKTOP" 20 >"$WORK/clients" &
STARTED+=("$!")
for i in $(seq 50); do grep -q ready "$WORK/clients" && break; sleep 0.1; done
grep -q ready "$WORK/clients" || fail "the silent clients did not connect"
second_start "20 silent clients"
[ -s "$WORK/second.log" ] && fail "the second start complained: $(cat "$WORK/second.log")"
raised_then_end

# 3. The runtime folder cannot be written: both copies fall back to the user's own cache
#    folder, and the second still finds the first. Root writes anywhere, so as root the
#    copies run as nobody.
unset TARNWICK_DESKTOP
export XDG_RUNTIME_DIR=$WORK/readonly XDG_CACHE_HOME=$WORK/cache3 XDG_CONFIG_HOME=$WORK/config3
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
if [ "$RUNNER" = 0 ]; then
    RUNNER=65534
    AS="setpriv --reuid=$RUNNER --regid=$RUNNER --clear-groups --"
    chmod -R a+rX "$WORK"
    chown "$RUNNER" "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
fi
chmod 500 "$XDG_RUNTIME_DIR"
ctl() { $AS "$PREFIX/bin/tarnwick-ctl" "$@"; }
$AS "$PREFIX/bin/tarnwick" >>"$WORK/tarnwick.log" 2>&1 &
TW_PID=$!
STARTED+=("$TW_PID")
for i in $(seq 100); do
    ctl windows >/dev/null 2>&1 && break
    kill -0 "$TW_PID" 2>/dev/null || fail "tarnwick exited at start"
    sleep 0.1
done
ctl idle 20000 >/dev/null || fail "not idle after start"
[ -S "$XDG_CACHE_HOME/tarnwick/desktop.sock" ] || fail "no socket in the fallback folder"
grep -q "not using $XDG_RUNTIME_DIR/tarnwick" "$WORK/tarnwick.log" ||
    fail "the unusable runtime folder was not reported"
ctl command Tarnwick 40017 >/dev/null
ctl idle >/dev/null
second_start "unwritable runtime folder"
raised_then_end

# 4. No display: the reason on stderr and a non-zero exit at once, for no display named
#    and for one that does not exist. Nothing is held: the next start runs.
for display in "" ":97"; do
    started=$(date +%s%N)
    rc=0
    env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY="$display" timeout 20 \
        $AS "$PREFIX/bin/tarnwick" >"$WORK/nodisplay.log" 2>&1 || rc=$?
    elapsed=$((($(date +%s%N) - started) / 1000000))
    [ "$rc" != 0 ] && [ "$rc" != 124 ] || fail "DISPLAY='$display': exit code $rc"
    [ "$elapsed" -lt 2000 ] || fail "DISPLAY='$display': took $elapsed ms"
    grep -q "cannot open the desktop window: ." "$WORK/nodisplay.log" ||
        fail "DISPLAY='$display': reason: $(cat "$WORK/nodisplay.log")"
    expect_eq "$(copies)" "0" "DISPLAY='$display': copies left"
done
$AS "$PREFIX/bin/tarnwick" >>"$WORK/tarnwick.log" 2>&1 &
TW_PID=$!
STARTED+=("$TW_PID")
for i in $(seq 100); do ctl windows >/dev/null 2>&1 && break; sleep 0.1; done
ctl idle 20000 >/dev/null || fail "a start after the failed ones did not run"

# 5. A second start finds the running copy whatever its own environment: another runtime
#    folder, none at all, and after everything in the config folder and the running copy's
#    socket folder was removed (it then cannot reach the copy: one line says so). Never two
#    copies.
mkdir -p "$WORK/other"
chown "$RUNNER" "$WORK/other"
chmod 700 "$WORK/other"
XDG_RUNTIME_DIR=$WORK/other second_start "another runtime folder"
[ -s "$WORK/second.log" ] && fail "another runtime folder: $(cat "$WORK/second.log")"
unset XDG_RUNTIME_DIR
second_start "no runtime folder"
export XDG_RUNTIME_DIR=$WORK/readonly
[ -s "$WORK/second.log" ] && fail "no runtime folder: $(cat "$WORK/second.log")"
rm -f "$XDG_CONFIG_HOME"/tarnwick/*
XDG_RUNTIME_DIR=$WORK/other second_start "the config folder emptied"
rm -rf "$XDG_CACHE_HOME/tarnwick"
second_start "the socket folder removed"
expect_eq "$(wc -l <"$WORK/second.log")" "1" "lines on stderr of the start that cannot reach it"
grep -q "did not answer" "$WORK/second.log" || fail "its reason: $(cat "$WORK/second.log")"
kill -0 "$TW_PID" 2>/dev/null || fail "the running copy is gone"
echo PASS
