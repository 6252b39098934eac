#!/usr/bin/env bash
# Tarnwick on the Linux desktop: the installation carries a launcher and metadata that the
# desktop's own validators accept and the icon at every size; on a real X server (Xvfb) the
# window shows that icon, keeps its class, scales the device's screen to any size it is
# given (a click on the scaled Season tab opens that tab) and goes full screen on F11.
source "${TW_SOURCE_DIR:?TW_SOURCE_DIR must name the source folder}/tests/support/e2e/lib.sh"

for tool in Xvfb xdotool xprop desktop-file-validate appstreamcli matchbox-window-manager; do
    command -v "$tool" >/dev/null || {
        echo "SKIP: $tool is needed (tools/packages.sh test)"
        exit 77
    }
done

id=com.vellmore.tarnwick
entry=$PREFIX/share/applications/$id.desktop
[ -f "$entry" ] || fail "no desktop entry at $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
grep -qx "Exec=\"$PREFIX/bin/tarnwick\"" "$entry" || fail "Exec does not name the installed program: $(grep ^Exec "$entry")"
grep -qx "Icon=$id" "$entry" || fail "Icon is not $id"
grep -qx "StartupWMClass=tarnwick" "$entry" || fail "StartupWMClass is not tarnwick"
metainfo=$PREFIX/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
grep -q "<release version=\"$("$PREFIX/bin/tarnwick-ctl" --version | cut -d' ' -f2)\"" "$metainfo" ||
    fail "the metadata's release is not the tools' version"
for size in 16 24 32 48 64 128 256; do
    icon=$PREFIX/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$icon" ] || fail "no ${size}px icon at $icon"
    expect_eq "$(png_size "$icon")" "${size}x${size}" "size of $icon"
done

# A prefix with a blank, a quote, a dollar, "#" and "%" still gives an entry that starts the
# program, and Help gives the viewer that prefix's help file as a URI that names it whole.
odd="$WORK/my \"odd\" \$prefix #1 100%"
cmake --install "$TW_BINARY_DIR" --prefix "$odd" >/dev/null || fail "cmake --install into $odd"
desktop-file-validate "$odd/share/applications/$id.desktop" || fail "entry of the odd prefix"
exec_line=$(grep '^Exec=' "$odd/share/applications/$id.desktop")
expect_eq "$exec_line" "Exec=\"$WORK/my \\\\\"odd\\\\\" \\\\\$prefix #1 100%%/bin/tarnwick\"" "Exec of the odd prefix"
(
    export TARNWICK_REGISTRY=$WORK/odd.reg TARNWICK_DESKTOP=$WORK/odd/desktop.sock
    export TARNWICK_HELP_VIEWER=$WORK/viewer.sh
    mkdir -p -m 700 "$WORK/odd"
    printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$WORK/viewer.log" >"$TARNWICK_HELP_VIEWER"
    chmod +x "$TARNWICK_HELP_VIEWER"
    "$odd/bin/tarnwick-install" "$odd" >/dev/null || fail "tarnwick-install $odd"
    "$odd/bin/tarnwick" >>"$WORK/tarnwick.log" 2>&1 &
    pid=$!
    for i in $(seq 100); do
        [ -S "$TARNWICK_DESKTOP" ] && ctl idle 20000 >/dev/null 2>&1 && break
        sleep 0.1
    done
    ctl command Tarnwick 40015 >/dev/null || fail "Help > Tarnwick"
    for i in $(seq 100); do
        [ -s "$WORK/viewer.log" ] && break
        sleep 0.1
    done
    expect_eq "$(cat "$WORK/viewer.log")" \
        "file://$WORK/my%20%22odd%22%20%24prefix%20%231%20100%25/share/tarnwick/tarnwick.html#Main_Contents" \
        "the URI the help viewer was given"
    ctl command Tarnwick 2 >/dev/null || true
    timeout 10 tail --pid="$pid" -f /dev/null || fail "the odd prefix's program did not end"
) || exit 1

# A display of our own, large enough for the window at 720 x 960.
start_xvfb 1280x1024x24

start_tarnwick
wid=$(xdotool search --sync --name '^Tarnwick$' | head -n 1)
[ -n "$wid" ] || fail "no X window titled Tarnwick"
xdotool search --sync --onlyvisible --name '^Tarnwick$' >/dev/null
# (xprop's output is read whole: grep -q would leave it writing into a closed pipe)
[[ "$(xprop -id "$wid" _NET_WM_ICON)" == *"Icon (64 x 64)"* ]] || fail "the window has no 64 px icon"
[[ "$(xprop -id "$wid" WM_CLASS)" == *'"tarnwick"'* ]] || fail "class: $(xprop -id "$wid" WM_CLASS)"
# 1024 px high: 85 % holds 640 but not 960, so scale 2.
eval "$(xdotool getwindowgeometry --shell "$wid")"
expect_eq "${WIDTH}x${HEIGHT}" "480x640" "first window size"

# Resized to 720 x 960 the screen is shown at scale 3: a click at three times the Season
# tab's device point opens it.
xdotool windowsize --sync "$wid" 720 960
ctl idle >/dev/null
expect_eq "$(control Tarnwick '.[] | select(.id == 1001) | .selected')" "0" "tab before the click"
read -r x y < <(control Tarnwick '.[] | select(.id == 1001) | "\(.rect[0] + .rect[2] - 12) \(.rect[1] + .rect[3] / 2 | floor)"')
xdotool mousemove --window "$wid" $((x * 3 + 1)) $((y * 3 + 1)) click 1
for i in $(seq 50); do
    [ "$(control Tarnwick '.[] | select(.id == 1001) | .selected')" = 4 ] && break
    sleep 0.1
done
expect_eq "$(control Tarnwick '.[] | select(.id == 1001) | .selected')" "4" "tab after the click at scale 3"
# F11: full screen, as a window manager sees it; F11 again: back to the window. Full screen
# is the window manager's to grant, so a small one (the handheld kind) runs from here on.
matchbox-window-manager -use_titlebar no >"$WORK/wm.log" 2>&1 &
STARTED+=("$!")
sleep 1
fullscreen() { [[ "$(xprop -id "$wid" _NET_WM_STATE)" == *_NET_WM_STATE_FULLSCREEN* ]]; }
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --window "$wid" F11
for i in $(seq 50); do
    fullscreen && break
    sleep 0.1
done
fullscreen || fail "not full screen after F11"
xdotool key --window "$wid" F11
for i in $(seq 50); do
    fullscreen || break
    sleep 0.1
done
fullscreen && fail "still full screen after F11 again"

# A scale it cannot use is said, not silently replaced.
ctl command Tarnwick 2 >/dev/null || true
timeout 10 tail --pid="$TW_PID" -f /dev/null || fail "did not end"
TARNWICK_SCALE=banana start_tarnwick
grep -q 'TARNWICK_SCALE=banana is not a whole number' "$WORK/tarnwick.log" || fail "no word about TARNWICK_SCALE=banana"
echo PASS
