#!/usr/bin/env bash
# The installed program read and driven by an AT-SPI client (pyatspi), on a real X server
# with a session bus of its own whose accessibility bus D-Bus starts when first asked: the
# program is not on the bus until the bus says an assistive technology runs, then every tab
# and dialog reads as automation sees it, real keys move the focus and the selection with
# the events a screen reader hears, and actions sort the roster and save the options.
if [ -z "${TW_SESSION_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is needed"; exit 77; }
    # The session's services (the accessibility bus, dconf where IsEnabled is kept) write
    # under the home they start with: a folder of the test's own, gone at the end.
    home=$(mktemp -d /tmp/tw-a11y-home-XXXXXX)
    status=0
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
        XDG_RUNTIME_DIR=$home/runtime TW_SESSION_BUS=1 \
        dbus-run-session -- bash "$0" "$@" || status=$?
    rm -rf "$home"
    exit "$status"
fi
source "${TW_SOURCE_DIR:?TW_SOURCE_DIR must name the source folder}/tests/support/e2e/lib.sh"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || {
    echo "SKIP: python3-pyatspi is needed (tools/packages.sh test)"
    exit 77
}

start_xvfb
unset TARNWICK_ACCESSIBILITY NO_AT_BRIDGE
# The user's data folder is the install's; a download fails at once (nothing answers there).
"$PREFIX/bin/tarnwick-install" --server 127.0.0.1:9 "$PREFIX" >/dev/null || fail "tarnwick-install"
start_tarnwick
wid=$(xdotool search --sync --name '^Tarnwick$' | head -n 1)
[ -n "$wid" ] || fail "no X window titled Tarnwick"
xdotool windowfocus --sync "$wid" || fail "cannot give the window the keyboard"

export TW_CTL="$PREFIX/bin/tarnwick-ctl" TW_REGISTRY="$TARNWICK_REGISTRY" TW_WID="$wid"
/usr/bin/python3 "$(dirname "$0")/screen_reader.py" || fail "the screen reader's view (above)"
echo "PASS"
