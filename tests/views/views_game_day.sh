#!/usr/bin/env bash
# The installed program on a game day of the bundled season, 10 January 2004, under
# faketime: the Today tab lists that day's games with their times, the Team tab the
# favourite team's 82 games, and two taps on the roster's "Player" header reverse it. What
# the tabs show that day is in game_day.json, which the ui test bundled_test.cpp expects too.
source "${TW_SOURCE_DIR:?TW_SOURCE_DIR must name the source folder}/tests/support/e2e/lib.sh"

# The day comes from the system clock, moved to the game day.
start_tarnwick_at "2004-01-10 12:00:00"

expected=$(dirname "$0")/game_day.json

ctl choose Tarnwick 1001 1 >/dev/null && ctl idle >/dev/null
expect_eq "$(ctl cells Tarnwick 1047 | jq -c .)" "$(jq -c .today "$expected")" \
    "the games of 10 January 2004"
ctl screenshot "$WORK/today.png" >/dev/null || fail "screenshot of Today"

ctl choose Tarnwick 1001 2 >/dev/null && ctl idle >/dev/null
expect_eq "$(ctl cells Tarnwick 1006 | jq length)" "$(jq .team_games "$expected")" \
    "games of the favourite team"
expect_eq "$(ctl cells Tarnwick 1006 | jq -r '.[0] | join("|")')" "10/09| vs Sharks|9:00p" \
    "the Avalanche's first game"

ctl choose Tarnwick 1001 3 >/dev/null && ctl idle >/dev/null
rect=$(control Tarnwick '.[] | select(.id == 1007) | .rect | join(" ")')
read -r x y _ _ <<<"$rect"
header_x=$((x + 1 + 20 + 40)) # the middle of "Player", after the 20 pixels of "#"
header_y=$((y + 6))
ctl tap "$header_x" "$header_y" >/dev/null && ctl idle >/dev/null
ascending=$(ctl cells Tarnwick 1007 | jq -c '[.[] | .[1]]')
ctl tap "$header_x" "$header_y" >/dev/null && ctl idle >/dev/null
descending=$(ctl cells Tarnwick 1007 | jq -c '[.[] | .[1]] | reverse')
expect_eq "$(jq length <<<"$ascending")" "$(jq .roster_players "$expected")" \
    "players of the favourite team"
expect_eq "$(jq -c sort <<<"$ascending")" "$ascending" "the first tap sorts by name"
expect_eq "$descending" "$ascending" "the second tap reverses the roster"
ctl screenshot "$WORK/roster.png" >/dev/null || fail "screenshot of Roster"
# TW_SHOTS names a folder that keeps the screenshots for a look.
if [ -n "${TW_SHOTS:-}" ]; then
    cp "$WORK/today.png" "$WORK/roster.png" "$TW_SHOTS/"
fi
echo PASS
