#!/usr/bin/env bash
# tarnwick --version and --help answer on stdout and exit 0 at once: without a display, and
# while a copy runs, which they neither hand over to nor bring forward. Any other argument
# is ignored with one line on stderr, and the start goes on as it would without it.
source "${TW_SOURCE_DIR:?TW_SOURCE_DIR must name the source folder}/tests/support/e2e/lib.sh"

# Runs the installed program with no display at all, with the arguments given. Sets rc;
# stdout and stderr go to $WORK/out and $WORK/err.
run_bare() {
    rc=0
    env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY -u DISPLAY timeout 10 "$PREFIX/bin/tarnwick" "$@" \
        >"$WORK/out" 2>"$WORK/err" || rc=$?
}

# Every way of asking: the answer, exit 0, nothing on stderr, no socket opened.
for args in "--version" "--help" "-h" "--help --version" "--version stray"; do
    # shellcheck disable=SC2086 # the words are the arguments
    run_bare $args
    expect_eq "$rc" "0" "exit code of tarnwick $args"
    [ -s "$WORK/err" ] && fail "tarnwick $args wrote on stderr: $(cat "$WORK/err")"
    [ -e "$TARNWICK_DESKTOP" ] && fail "tarnwick $args opened the desktop socket"
    case $args in
        --version*)
            expect_eq "$(cat "$WORK/out")" "Tarnwick 2.0.04" "tarnwick $args" ;;
        *)
            expect_eq "$(head -n 1 "$WORK/out")" "usage: tarnwick [--help | --version]" \
                "first line of tarnwick $args"
            # The registry file in use, and what the program reads from the environment.
            grep -qF "registry file $TARNWICK_REGISTRY:" "$WORK/out" ||
                fail "--help does not name the registry file: $(cat "$WORK/out")"
            for name in TARNWICK_REGISTRY TARNWICK_SCALE TARNWICK_DESKTOP TARNWICK_HELP_VIEWER \
                TARNWICK_STALL_TIMEOUT_MS SDL_VIDEODRIVER; do
                grep -q "$name" "$WORK/out" || fail "--help does not mention $name"
            done
            long=$(awk 'length > 90' "$WORK/out")
            [ -z "$long" ] || fail "--help has lines wider than 90 columns: $long" ;;
    esac
done

# An unknown argument: one line on stderr, then the start as usual (here: no display).
run_bare --stray other
[ "$rc" != 0 ] || fail "a start without a display succeeded"
expect_eq "$(grep -c 'ignoring' "$WORK/err")" "1" "lines about the ignored arguments"
grep -q "^tarnwick: ignoring --stray, other (see tarnwick --help)$" "$WORK/err" ||
    fail "the ignored arguments are not named: $(cat "$WORK/err")"
grep -q "cannot open the desktop window" "$WORK/err" || fail "the start did not go on"

# While a copy runs with Options in front: --version and --help answer and leave it alone;
# a start with a stray argument is a second start, which brings the main window forward.
start_tarnwick
ctl command Tarnwick 40010 >/dev/null || fail "Tools > Options"
ctl idle >/dev/null
front() { ctl windows | jq -r '.[] | select(.foreground) | .title'; }
expect_eq "$(front)" "TWK Options" "in front before"
for args in --version --help; do
    rc=0
    timeout 10 "$PREFIX/bin/tarnwick" $args >"$WORK/out" 2>"$WORK/err" || rc=$?
    expect_eq "$rc" "0" "exit code of tarnwick $args beside a running copy"
    [ -s "$WORK/out" ] || fail "tarnwick $args beside a running copy printed nothing"
    ctl idle >/dev/null
    expect_eq "$(front)" "TWK Options" "in front after tarnwick $args"
done
rc=0
timeout 10 "$PREFIX/bin/tarnwick" --stray >"$WORK/out" 2>"$WORK/err" || rc=$?
expect_eq "$rc" "0" "exit code of a second start with a stray argument"
ctl idle >/dev/null
expect_eq "$(front)" "Tarnwick" "in front after a second start"
expect_eq "$(wc -l <"$WORK/err")" "1" "lines on stderr of the second start"
echo PASS
