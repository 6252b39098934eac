#!/usr/bin/env bash
# The installed program on a real X server, driven only by real X input (xdotool keys,
# clicks and the wheel's buttons 4 and 5): Ctrl+Tab to the Season tab, the wheel over its
# list, Tab to the list and Page Down.
source "$(dirname "$0")/desktop/lib.sh"

start_xvfb
start_tarnwick

wid=$(xdotool search --sync --name '^Tarnwick$' | head -n 1)
[ -n "$wid" ] || fail "no X window titled Tarnwick"
xdotool windowfocus --sync "$wid" || fail "cannot give the window the keyboard"

# Waits until the jq filter over a window's controls gives the expected value.
wait_control() {
    local window=$1 filter=$2 expected=$3 what=$4 i got=""
    for i in $(seq 100); do
        got=$(control "$window" "$filter" 2>/dev/null || true)
        [ "$got" = "$expected" ] && return 0
        sleep 0.1
    done
    fail "$what: got '$got', expected '$expected'"
}
season='.[] | select(.id == 1008)'

# Four times Ctrl+Tab: Standings, Today, Team, Roster, Season.
xdotool key --delay 50 ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab
wait_control Tarnwick '.[] | select(.id == 1001) | .selected' 4 "tab after four Ctrl+Tab"
wait_control Tarnwick "$season | .visible" true "the Season list shown"

# The wheel over the list, at twice the device's coordinates: two notches down, six rows.
read -r x y < <(control Tarnwick "$season | \"\(.rect[0] + 40) \(.rect[1] + 60)\"")
xdotool mousemove --window "$wid" $((x * 2)) $((y * 2)) click 5 click 5
wait_control Tarnwick "$season | .top" 6 "first row shown after two notches"
xdotool click 4
wait_control Tarnwick "$season | .top" 3 "first row shown after one notch up"

# Tab puts the focus on the list; Down selects the first row shown, Page Down a page on.
xdotool key --delay 50 Tab
wait_control Tarnwick "$season | .focus" true "focus on the Season list"
xdotool key --delay 50 Down Next
for i in $(seq 100); do
    top=$(control Tarnwick "$season | .top")
    [ "$top" -gt 3 ] && break
    sleep 0.1
done
[ "$top" -gt 3 ] || fail "Page Down did not scroll the list (first row $top)"

echo PASS
