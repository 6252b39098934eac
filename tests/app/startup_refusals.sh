#!/usr/bin/env bash
# The installed program refuses to start when it has no usable install and cannot set one up
# (no Install value and no bundle beside it to set up from, a data folder that cannot be made,
# a registry file that cannot be read), and on a season file of another season: a message box
# titled "Tarnwick" with the refusal's text, the reason on the error output, then exit code 0
# once the box is closed; nothing the user had is written over.
set -euo pipefail
: "${TW_BINARY_DIR:?TW_BINARY_DIR must name the build folder}"
work=$(mktemp -d /tmp/tw-e2e-refusals-XXXXXX)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -s "$work/tarnwick.log" ] && cat "$work/tarnwick.log" >&2
    exit 1
}
expect_eq() { [ "$1" = "$2" ] || fail "$3: got '$1', expected '$2'"; }

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
export XDG_DATA_HOME=$work/data-home
export TARNWICK_REGISTRY=$work/registry.reg TARNWICK_DESKTOP=$work/run/desktop.sock
export SDL_VIDEODRIVER=offscreen
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
prefix=$work/prefix
cmake --install "$TW_BINARY_DIR" --prefix "$prefix" >/dev/null || fail "cmake --install"
ctl() { "$prefix/bin/tarnwick-ctl" "$@"; }

refusal() {
    local expected=$1 what=$2 rc=0 i
    "$prefix/bin/tarnwick" >>"$work/tarnwick.log" 2>&1 &
    pid=$!
    for i in $(seq 100); do
        [ -S "$TARNWICK_DESKTOP" ] && ctl windows >/dev/null 2>&1 && break
        kill -0 "$pid" 2>/dev/null || fail "$what: tarnwick exited without a message"
        sleep 0.1
    done
    ctl idle 20000 >/dev/null || fail "$what: not idle"
    expect_eq "$(ctl windows | jq -r '[.[] | select(.visible) | .title] | join(",")')" \
        "Tarnwick" "$what: the one window shown"
    expect_eq "$(ctl controls Tarnwick | jq --arg t "$expected" 'map(select(.text == $t)) | length')" \
        "1" "$what: the message"
    kill -0 "$pid" || fail "$what: ended before the box was closed"
    # The program may end before its reply to the command has gone out.
    ctl command Tarnwick 1 >/dev/null 2>&1 || true
    wait "$pid" || rc=$?
    pid=
    expect_eq "$rc" "0" "$what: exit code"
}

not_installed=$'Tarnwick does not appear to be installed properly.\n\nPlease run install again.'
# The error output says why, in a line of its own.
said() { grep -qF "$1" "$work/tarnwick.log" || fail "$2: the error output does not say '$1'"; }

# The key without Install, and no bundle beside the program to set the user up from.
registry=$'Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick]\n"Team"=dword:00000003\n'
printf '%s' "$registry" >"$TARNWICK_REGISTRY"
mv "$prefix/share/tarnwick" "$work/bundle"
refusal "$not_installed" "no Install, no bundle"
said "no bundled data in $prefix/share/tarnwick" "no bundle"
expect_eq "$(cat "$TARNWICK_REGISTRY")" "${registry%$'\n'}" "the registry after no bundle"
mv "$work/bundle" "$prefix/share/tarnwick"

# A bundle, but no data folder can be made where the user's data goes.
: >"$work/a-file"
XDG_DATA_HOME=$work/a-file/data refusal "$not_installed" "a data folder that cannot be made"
said "cannot set up for this user: cannot make the data directory $work/a-file/data/tarnwick/data" \
    "a data folder that cannot be made"
expect_eq "$(cat "$TARNWICK_REGISTRY")" "${registry%$'\n'}" "the registry after a failed set-up"

# A registry file that cannot be read is never written over: no set-up.
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Soft' >"$TARNWICK_REGISTRY"
cp "$TARNWICK_REGISTRY" "$work/cut.reg"
refusal "$not_installed" "a registry file cut short"
said "the registry file $TARNWICK_REGISTRY cannot be read" "a registry file cut short"
cmp -s "$TARNWICK_REGISTRY" "$work/cut.reg" || fail "the cut registry file was written over"
[ -e "$XDG_DATA_HOME/tarnwick/data" ] && fail "a data folder was seeded for a registry file cut short"
rm "$TARNWICK_REGISTRY"

# Installed in a data folder of the user's own choosing (Install names it by hand, so no
# bundle's season is ever put there), with a schedule whose first game is in 2004.
own=$work/own-data
mkdir -p "$own"
cp "$prefix"/share/tarnwick/*.dat "$own/"
chmod u+w "$own"/*.dat
season=$'10/08/2004 19:00,4,23\r\n10/09/2004 19:00,5,16\r\n'
printf '%s' "$season" >"$own/Season.dat"
printf '%s"Install"="%s"\n' "$registry" "$own" >"$TARNWICK_REGISTRY"
refusal $'Tarnwick version does not match schedule.\n\nPlease install the most current version.' \
    "a 2004 season"
expect_eq "$(cat "$own/Season.dat")" "${season%$'\n'}" "the season file after the refusal"
echo PASS
