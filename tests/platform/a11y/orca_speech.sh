#!/usr/bin/env bash
# Orca itself reading the installed program, headless: Xvfb, a session bus of its own, and
# Orca's speech going through speech-dispatcher's generic module, which writes every text it
# is given to a file (and has espeak-ng speak it into nothing). Orca announces the Standings
# page tab, a standings row when the list has the focus, and a failed download's box.
if [ -z "${TW_SESSION_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is needed"; exit 77; }
    for tool in orca speech-dispatcher espeak-ng; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is needed (tools/packages.sh test)"; exit 77; }
    done
    home=$(mktemp -d /tmp/tw-orca-home-XXXXXX)
    mkdir -m 700 "$home/runtime"
    status=0
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
        XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/runtime TW_SESSION_BUS=1 \
        dbus-run-session -- bash "$0" "$@" || status=$?
    rm -rf "$home"
    exit "$status"
fi
source "${TW_SOURCE_DIR:?TW_SOURCE_DIR must name the source folder}/tests/support/e2e/lib.sh"
spoken=$WORK/spoken.txt
: >"$spoken"

# speech-dispatcher: one module, the generic one, whose command keeps the text it speaks.
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher/modules"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<CONF
AudioOutputMethod "libao"
AddModule "capture" "sd_generic" "capture.conf"
DefaultModule capture
LanguageDefaultModule "en" "capture"
CONF
cat >"$XDG_CONFIG_HOME/speech-dispatcher/modules/capture.conf" <<CONF
GenericExecuteSynth "printf '%s\\\\n' \\'\$DATA\\' >>$spoken; espeak-ng -q -w /dev/null \\'\$DATA\\'"
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "en"
CONF
# libao's sound, if any is made, goes nowhere.
echo "default_driver=null" >"$HOME/.libao"

start_xvfb
"$PREFIX/bin/tarnwick-install" --server 127.0.0.1:9 "$PREFIX" >/dev/null || fail "tarnwick-install"
gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.freedesktop.DBus.Properties.Set \
    org.a11y.Status ScreenReaderEnabled '<true>' >/dev/null || fail "the accessibility bus"
orca --replace --debug-file="$WORK/orca.debug" >"$WORK/orca.log" 2>&1 &
STARTED+=("$!")
for i in $(seq 300); do
    grep -q "Screen reader on" "$spoken" && break
    sleep 0.1
done
grep -q "Screen reader on" "$spoken" || fail "Orca did not start speaking ($(cat "$WORK/orca.log"))"
start_tarnwick
wid=$(xdotool search --sync --name '^Tarnwick$' | head -n 1)
xdotool windowfocus --sync "$wid" || fail "cannot give the window the keyboard"

# Waits until what Orca has said, its utterances run together, matches.
heard() {
    local pattern=$1 what=$2 i
    for i in $(seq 150); do
        tr '\n' ' ' <"$spoken" | grep -Eq "$pattern" && return 0
        sleep 0.1
    done
    echo "--- Orca said:" >&2
    cat "$spoken" >&2
    echo "--- Orca's speech since it started:" >&2
    grep -h "SPEECH OUTPUT" "$WORK/orca.log" "$WORK/orca.debug" >&2 || true
    fail "$what: nothing said matches '$pattern'"
}

# The window comes forward with its standings list focused. Down twice: the first row is the
# Atlantic division's banner, the second the Flyers, read whole.
heard "table with 36 rows" "the focused standings list"
sleep 1
xdotool key --delay 400 Down Down
heard "Flyers.*101" "a standings row when the list has the focus"
# Ctrl+Tab goes round the tabs, back to the Standings tab.
xdotool key --delay 400 ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab
heard "Today page tab" "Ctrl+Tab to the Today tab"
heard "Standings page tab" "Ctrl+Tab round to the Standings tab"
: >"$spoken"
ctl command Tarnwick 40024 >/dev/null
heard "Tarnwick.*alert|12029" "the failed download's box"
heard "12029" "the failed download's text"
echo "PASS"
