#!/usr/bin/env bash
# fontconfig is asked only for a face that has no kept answer: the first start asks it and
# keeps the answers, a second start draws the very same screen without loading the library.
# A start that has to ask but cannot load it (a file that is no library first on the search
# path) says so on the error output, keeps no answer, and goes on running.
source "${TW_SOURCE_DIR:?TW_SOURCE_DIR must name the source folder}/tests/support/e2e/lib.sh"

answers=$XDG_CACHE_HOME/tarnwick/fonts
loads_fontconfig() { grep -q "libfontconfig" "/proc/$TW_PID/maps"; }
stop_tarnwick() {
    ctl minimize Tarnwick >/dev/null 2>&1 || true
    local i
    for i in $(seq 100); do
        kill -0 "$TW_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$TW_PID" 2>/dev/null && fail "the program did not end when closed"
    wait "$TW_PID" || fail "the program ended with status $?"
}

start_tarnwick
loads_fontconfig || fail "the first start, with no answer kept, did not ask fontconfig"
[ -s "$answers" ] || fail "no answers kept at $answers"
ctl screenshot "$WORK/first.png" >/dev/null || fail "screenshot"
stop_tarnwick

start_tarnwick
loads_fontconfig && fail "fontconfig was loaded although every answer was kept"
ctl screenshot "$WORK/second.png" >/dev/null || fail "screenshot"
cmp -s "$WORK/first.png" "$WORK/second.png" || fail "the screen differs from the first start's"
stop_tarnwick

# No answer kept, and no fontconfig to ask.
rm -f "$answers"
mkdir -p "$WORK/broken"
: >"$WORK/broken/libfontconfig.so.1"
: >"$WORK/tarnwick.log"
LD_LIBRARY_PATH="$WORK/broken${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" start_tarnwick
want="tarnwick: fonts cannot be looked up: $WORK/broken/libfontconfig.so.1: file too short"
grep -qxF "$want" "$WORK/tarnwick.log" || fail "error output lacks \"$want\""
expect_eq "$(grep -c "fonts cannot be looked up" "$WORK/tarnwick.log")" "1" "times it is said"
expect_eq "$(ctl find Tarnwick | jq 'type')" '"number"' "the main window"
rows=$(control Tarnwick '.[] | select(.id == 1008) | .rows')
[ "$rows" -gt 1000 ] || fail "season list has $rows rows"
stop_tarnwick
[ -e "$answers" ] && fail "answers kept although fontconfig could not be asked"
if grep -q "Sanitizer\|runtime error" "$WORK/tarnwick.log"; then
    fail "a sanitizer report"
fi
exit 0
