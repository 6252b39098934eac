#!/usr/bin/env bash
# A download killed at any moment (50 kills of the program or more, from before the transfer
# to past its end) leaves nothing beside the data files that a user would see, or that the next
# start does not remove, and the roster file is always the old one or the new one whole.
source "${TW_SOURCE_DIR:?TW_SOURCE_DIR must name the source folder}/tests/support/e2e/lib.sh"

cc "$E2E_SUPPORT/hold.c" -o "$WORK/hold" || fail "cannot build the hold helper"
data=$XDG_DATA_HOME/tarnwick/data
old=$WORK/old-Roster.dat
new=$WORK/new-Roster.dat
cp "$data/Roster.dat" "$old"
sed 's/^\(5,[^,]*,\)/\1New /' "$old" >"$new"
cmp -s "$old" "$new" && fail "the served roster is not new"

# A data server on a slow line: the roster takes about half a second to arrive.
"$WORK/hold" slow "$WORK/port" "$new" &
STARTED+=("$!")
for i in $(seq 50); do [ -s "$WORK/port" ] && break; sleep 0.1; done
"$PREFIX/bin/tarnwick-install" --server "127.0.0.1:$(cat "$WORK/port")" "$PREFIX" >/dev/null ||
    fail "tarnwick-install --server"

listing() { (cd "$data" && ls -A) | tr '\n' ' '; }
clean=$(listing)
expect_eq "$clean" "Roster.dat Season.dat Standings.dat " "the data folder"

# How long a whole download takes here, from the command to its end: the kills land anywhere
# from the command to a little past that.
start_tarnwick
started=$(date +%s%N)
ctl command Tarnwick 40025 >/dev/null || fail "File > Download > Rosters"
ctl idle 30000 >/dev/null || fail "the download did not end"
span=$((($(date +%s%N) - started) / 1000000 + 200))
cmp -s "$data/Roster.dat" "$new" || fail "the whole download did not store the new roster"
kill -9 "$TW_PID"
wait "$TW_PID" 2>/dev/null || true
cp "$old" "$data/Roster.dat"

# The machine's load changes while the test runs: a download that takes longer than the one
# measured lets few kills land after its end, a much shorter one few before. So the rounds
# go on past 50 (at most 200) until each kind of kill has happened five times, the window
# widening each further round while kills after the end are too few, narrowing while kills
# before it are.
kept=0
replaced=0
round=0
while [ "$round" -lt 50 ] || { [ "$round" -lt 200 ] && { [ "$kept" -lt 5 ] || [ "$replaced" -lt 5 ]; }; }; do
    round=$((round + 1))
    start_tarnwick
    ctl command Tarnwick 40025 >/dev/null || fail "round $round: File > Download > Rosters"
    delay=$((RANDOM % span))
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -9 "$TW_PID"
    wait "$TW_PID" 2>/dev/null || true
    # At most a new file caught between its naming and its rename, which the next start
    # removes; nothing under another name.
    extra=$(listing | tr ' ' '\n' | grep -v -x -e '' -e Roster.dat -e Season.dat \
        -e Standings.dat -e 'Roster.dat.new-......' || true)
    [ -z "$extra" ] || fail "round $round: left beside the data: $extra"
    if cmp -s "$data/Roster.dat" "$old"; then
        kept=$((kept + 1))
    elif cmp -s "$data/Roster.dat" "$new"; then
        replaced=$((replaced + 1))
        cp "$old" "$data/Roster.dat"
    else
        fail "round $round: the roster file is neither the old one nor the new one"
    fi
    if [ "$round" -ge 50 ]; then
        if [ "$replaced" -lt 5 ]; then
            span=$((span * 5 / 4))
        elif [ "$kept" -lt 5 ]; then
            span=$((span * 3 / 4 + 1))
        fi
    fi
done
start_tarnwick
expect_eq "$(listing)" "$clean" "the data folder after the next start"
# Kills before the new file was in place and after: both must have happened.
[ "$kept" -ge 5 ] && [ "$replaced" -ge 5 ] ||
    fail "kept $kept, replaced $replaced times in $round rounds"
echo "ok: kept $kept times, replaced $replaced times in $round rounds"
