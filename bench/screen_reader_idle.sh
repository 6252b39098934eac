#!/usr/bin/env bash
# Figures of the program with a screen reader's client on the bus: the installed build
# (TW_BINARY_DIR, a Release build for figures worth quoting) under Xvfb with a session bus
# of its own, the bridge loaded because the bus says an assistive technology runs, and a
# pyatspi client that listens to the events a screen reader listens to. Prints the start-up
# until idle, the processor time and the wake-ups (context switches of every thread) over
# SECONDS of idling, and the time a full walk of the Season list's cells takes.
# Usage: TW_BINARY_DIR=build bench/screen_reader_idle.sh [SECONDS]
if [ -z "${TW_SESSION_BUS:-}" ]; then
    home=$(mktemp -d /tmp/tw-a11y-bench-XXXXXX)
    status=0
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache TW_SESSION_BUS=1 \
        dbus-run-session -- bash "$0" "$@" || status=$?
    rm -rf "$home"
    exit "$status"
fi
export TW_SOURCE_DIR=${TW_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
source "$TW_SOURCE_DIR/tests/support/e2e/lib.sh"
seconds=${1:-10}
start_xvfb
gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.freedesktop.DBus.Properties.Set \
    org.a11y.Status IsEnabled '<true>' >/dev/null
t0=$(date +%s%N)
start_tarnwick
t1=$(date +%s%N)
echo "start until idle, with the bridge: $(((t1 - t0) / 1000000)) ms (the chain's 102 ms of timers included)"

# The threads' counts of processor time and context switches.
counts() {
    local cpu=0 switches=0 t
    for t in /proc/$TW_PID/task/*; do
        read -r -a stat <"$t/stat"
        cpu=$((cpu + stat[13] + stat[14]))
        switches=$((switches + $(awk '/ctxt_switches/ {s += $2} END {print s}' "$t/status")))
    done
    echo "$cpu $switches"
}

/usr/bin/python3 - "$seconds" "$PREFIX/bin/tarnwick-ctl" "$WORK/walked" <<'PY' &
import subprocess, sys, time
import pyatspi
from gi.repository import GLib
seconds, ctl = float(sys.argv[1]), sys.argv[2]
def app():
    d = pyatspi.Registry.getDesktop(0)
    for i in range(d.childCount):
        a = d.getChildAtIndex(i)
        if a is not None and a.name == "Tarnwick":
            return a
for _ in range(100):
    if app():
        break
    time.sleep(0.1)
pyatspi.Registry.registerEventListener(lambda e: None, "object:", "window:", "focus:")
subprocess.run([ctl, "choose", "Tarnwick", "1001", "4"], check=True, capture_output=True)
subprocess.run([ctl, "idle"], check=True, capture_output=True)
ctx = GLib.MainContext.default()
frame = app().getChildAtIndex(0)
table = [frame.getChildAtIndex(i) for i in range(frame.childCount)
         if frame.getChildAtIndex(i).getRoleName() == "table"][0].queryTable()
start = time.time()
n = 0
for r in range(table.nRows):
    for c in range(table.nColumns):
        table.getAccessibleAt(r, c).name
        n += 1
print(f"a full walk of the Season list: {n} cells in {time.time() - start:.2f} s", flush=True)
open(sys.argv[3], "w").close()  # the walk is over: the idle time starts
end = time.time() + seconds + 3
while time.time() < end:
    ctx.iteration(False)
    time.sleep(0.05)
PY
client=$!
STARTED+=("$client")
for i in $(seq 600); do
    [ -e "$WORK/walked" ] && break
    sleep 0.1
done
sleep 1
read -r cpu0 sw0 < <(counts)
sleep "$seconds"
read -r cpu1 sw1 < <(counts)
hz=$(getconf CLK_TCK)
echo "idle for ${seconds} s with a listening client: $(((cpu1 - cpu0) * 1000 / hz)) ms of processor time, $((sw1 - sw0)) context switches"
wait "$client" || true
