#!/usr/bin/env bash
# tarnwick-ctl against a program that is stopped (SIGSTOP) comes back within its time
# limits with a clear message and a non-zero exit: a reply that never comes (--timeout), and
# a connection never taken because the socket's queue is full (--connect-timeout), also with
# the limits it has when none is given. Once the program goes on, so does tarnwick-ctl.
source "${TW_SOURCE_DIR:?TW_SOURCE_DIR must name the source folder}/tests/support/e2e/lib.sh"

cc "$E2E_SUPPORT/hold.c" -o "$WORK/hold" || fail "cannot build the hold helper"
start_tarnwick

# Runs tarnwick-ctl with a hard stop well past its own limits; sets rc and said.
ctl_bounded() {
    rc=0
    timeout 40 "$PREFIX/bin/tarnwick-ctl" "$@" >"$WORK/ctl.out" 2>"$WORK/ctl.err" || rc=$?
    said=$(cat "$WORK/ctl.err")
}

kill -STOP "$TW_PID"

ctl_bounded --timeout 1000 windows
expect_eq "$rc" "1" "exit code when no reply comes"
expect_eq "$said" "tarnwick-ctl: no reply within 1000 ms (is the program stopped?)" "message"

"$WORK/hold" fill "$TARNWICK_DESKTOP" >"$WORK/fill" &
FILL=$!
STARTED+=("$FILL")
for i in $(seq 50); do grep -q ready "$WORK/fill" && break; sleep 0.1; done
grep -q ready "$WORK/fill" || fail "the socket's queue did not fill"

ctl_bounded --connect-timeout 500 windows
expect_eq "$rc" "1" "exit code when no connection is taken"
expect_eq "$said" "tarnwick-ctl: the program at $TARNWICK_DESKTOP took no connection within 500 ms (is it stopped?)" \
    "message"
ctl_bounded --connect-timeout=300 --timeout=300 idle 100
expect_eq "$rc" "1" "exit code with both limits given as OPTION=MS"
ctl_bounded windows # the limits it has by itself
expect_eq "$rc" "1" "exit code with the usual limits"
[ -n "$said" ] || fail "no message with the usual limits"

ctl_bounded --connect-timeout soon windows
expect_eq "$rc" "2" "exit code of a limit that is no number"

kill "$FILL"
wait "$FILL" 2>/dev/null || true
kill -CONT "$TW_PID"
ctl idle 20000 >/dev/null || fail "not idle once going on again"
expect_eq "$(ctl find Tarnwick | grep -c '^[0-9]')" "1" "answers once going on again"
echo PASS
