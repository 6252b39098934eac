#!/usr/bin/env bash
# Closing the desktop window (on a real X server) while a download waits on a server that
# sends nothing more: the fetch is given up at once and the program ends as a close ends
# it, the stored standings as they were, nothing left beside them.
source "${TW_SOURCE_DIR:?TW_SOURCE_DIR must name the source folder}/tests/support/e2e/lib.sh"

command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v python3 >/dev/null || {
    echo "SKIP: Xvfb, xdotool and python3 are needed (tools/packages.sh test)"
    exit 77
}

start_xvfb

# A data server that answers with the headers and a few bytes, then nothing for a minute.
python3 - "$WORK/port" "$WORK/asked" <<'PY' &
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
c, _ = s.accept()
c.recv(4096)
c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n"Half')
open(sys.argv[2], "w").write("yes")
time.sleep(60)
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
ctl command Tarnwick 40024 >/dev/null || fail "download command"
for i in $(seq 100); do [ -s "$WORK/asked" ] && break; sleep 0.1; done
[ -s "$WORK/asked" ] || fail "the download never reached the server"
sleep 0.5 # the fetch is now waiting on the server

cc "$E2E_SUPPORT/close_window.c" -o "$WORK/close_window" -lX11 ||
    fail "cannot build the close helper"
"$WORK/close_window" "$wid" || fail "close request not sent"
# At once: well within the 15 s the stalled server would otherwise take.
for i in $(seq 50); do
    kill -0 "$TW_PID" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$TW_PID" 2>/dev/null && fail "still running 5 s after its window was closed mid-download"
rc=0
wait "$TW_PID" || rc=$?
expect_eq "$rc" "0" "exit code after closing the window"
cmp -s "$WORK/stored" "$data/Standings.dat" || fail "the stored standings changed"
[ -e "$data/Standings.dat.part" ] && fail "a .part file was left behind"
echo PASS
