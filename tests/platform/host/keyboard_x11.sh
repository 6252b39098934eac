#!/usr/bin/env bash
# The installed program on a real X server, driven only by real X input (xdotool keys,
# clicks and the wheel's buttons 4 and 5): Ctrl+Tab to the Season tab, the wheel over its
# list, Tab to the list and Page Down, F10 to the menus and Enter on Tools > Options, Tab to
# the zone list and typing to pick a zone, Space on Save; the zone picked is stored.
source "${TW_SOURCE_DIR:?TW_SOURCE_DIR must name the source folder}/tests/support/e2e/lib.sh"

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

# F10 opens File; Right opens its Download sub-menu, Right again moves on to Tools, whose
# first item is Options.
xdotool key --delay 100 F10 Right Right Return
for i in $(seq 100); do
    [ "$(ctl find 'TWK Options')" != null ] && break
    sleep 0.1
done
[ "$(ctl find 'TWK Options')" != null ] || fail "F10 and Enter did not open Options"
wait_control 'TWK Options' '.[] | select(.focus) | .id' 1039 "focus on Save when Options opens"

# Save, Cancel, the team, the zones: typing picks the first zone that begins so.
xdotool key --delay 50 Tab Tab Tab
wait_control 'TWK Options' '.[] | select(.focus) | .id' 1023 "focus on the zone list"
xdotool type --delay 80 'GMT+9 Y'
wait_control 'TWK Options' '.[] | select(.id == 1023) | .selected' 60 "the zone typed"
xdotool key --delay 50 shift+Tab shift+Tab shift+Tab
wait_control 'TWK Options' '.[] | select(.focus) | .id' 1039 "focus back on Save"
xdotool key space
for i in $(seq 100); do
    [ "$(ctl find 'TWK Options')" = null ] && break
    sleep 0.1
done
[ "$(ctl find 'TWK Options')" = null ] || fail "Space on Save did not end Options"
grep -qi '^"Index"=dword:0000003c' "$TARNWICK_REGISTRY" ||
    fail "Index is not the zone picked: $(grep -i '"Index"' "$TARNWICK_REGISTRY")"
echo PASS
