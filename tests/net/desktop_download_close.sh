#!/usr/bin/env bash
# Giving up a download that waits on a server that sends nothing more, on a real X server
# with real X input: Escape and a click on the top bar's X each give it up at once (12017 on
# the error output) and the program goes on; closing the desktop window gives it up and ends
# the program as a close ends it. Every time the stored standings stay as they were, nothing
# left beside them.
source "${TW_SOURCE_DIR:?TW_SOURCE_DIR must name the source folder}/tests/support/e2e/lib.sh"

command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v python3 >/dev/null || {
    echo "SKIP: Xvfb, xdotool and python3 are needed (tools/packages.sh test)"
    exit 77
}

start_xvfb

# A data server that answers each request with the headers and a few bytes, then nothing
# for a minute; it writes a line to "asked" for every request.
python3 - "$WORK/port" "$WORK/asked" <<'PY' &
import socket, sys, threading, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(4)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
def stall(c):
    c.recv(4096)
    c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n"Half')
    with open(sys.argv[2], "a") as asked:
        asked.write("asked\n")
    time.sleep(60)
while True:
    c, _ = s.accept()
    threading.Thread(target=stall, args=(c,), daemon=True).start()
PY
STARTED+=("$!")
for i in $(seq 50); do [ -s "$WORK/port" ] && break; sleep 0.1; done
"$PREFIX/bin/tarnwick-install" --server "127.0.0.1:$(cat "$WORK/port")" "$PREFIX" >/dev/null ||
    fail "tarnwick-install"
data="$XDG_DATA_HOME/tarnwick/data"
cp "$data/Standings.dat" "$WORK/stored"

start_tarnwick
wid=$(xdotool search --sync --name '^Tarnwick$' | head -n 1)
[ -n "$wid" ] || fail "no X window titled Tarnwick"
xdotool windowfocus --sync "$wid" || fail "cannot give the window the keyboard"
eval "$(xdotool getwindowgeometry --shell "$wid")"
scale=$((WIDTH / 240))

# The requests the server has taken so far.
asked() { if [ -e "$WORK/asked" ]; then wc -l <"$WORK/asked"; else echo 0; fi; }

# Starts File > Download > Standings and waits until the fetch waits on the server.
download_stalls() {
    local before i
    before=$(asked)
    ctl command Tarnwick 40024 >/dev/null || fail "download command"
    for i in $(seq 100); do
        [ "$(asked)" -gt "$before" ] && break
        sleep 0.1
    done
    [ "$(asked)" -gt "$before" ] ||
        fail "the download never reached the server"
    sleep 0.5 # the fetch is now waiting on the server
}

stored_as_it_was() {
    cmp -s "$WORK/stored" "$data/Standings.dat" || fail "$1: the stored standings changed"
    [ -e "$data/Standings.dat.part" ] && fail "$1: a .part file was left behind"
    return 0
}

# Escape, and the top bar's X (at device point 228, 12), give the download up: the program
# answers again at once, with the main window alone in front. Ctrl, held when the download
# starts and let go while it runs, is let go for the program too: Tab afterwards is Tab,
# not Ctrl+Tab, which would change the tab.
given_up=0
for way in Escape X; do
    [ "$way" = Escape ] && xdotool keydown ctrl
    download_stalls
    if [ "$way" = Escape ]; then
        xdotool keyup ctrl
        xdotool key Escape
    else
        xdotool mousemove --window "$wid" $((228 * scale)) $((12 * scale)) click 1
    fi
    # At once: well within the 15 s the stalled server would otherwise take.
    timeout 5 "$PREFIX/bin/tarnwick-ctl" idle 4000 >/dev/null || fail "$way: not given up"
    given_up=$((given_up + 1))
    expect_eq "$(grep -c 'failed: Receive Error 12017 ' "$WORK/tarnwick.log")" "$given_up" \
        "$way: downloads given up, on the error output"
    expect_eq "$(ctl windows | jq -r '[.[] | select(.visible) | .title] | join(",")')" "Tarnwick" \
        "$way: windows shown after"
    kill -0 "$TW_PID" 2>/dev/null || fail "$way: the program ended"
    stored_as_it_was "$way"
    xdotool key Tab
    ctl idle >/dev/null
    expect_eq "$(control Tarnwick '.[] | select(.id == 1001) | .selected')" "0" "$way: tab after Tab"
done

# Closing the desktop window gives the download up and ends the program.
download_stalls
cc "$E2E_SUPPORT/close_window.c" -o "$WORK/close_window" -lX11 ||
    fail "cannot build the close helper"
"$WORK/close_window" "$wid" || fail "close request not sent"
for i in $(seq 50); do
    kill -0 "$TW_PID" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$TW_PID" 2>/dev/null && fail "still running 5 s after its window was closed mid-download"
rc=0
wait "$TW_PID" || rc=$?
expect_eq "$rc" "0" "exit code after closing the window"
stored_as_it_was "closing"
echo PASS
