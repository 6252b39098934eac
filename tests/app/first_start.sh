#!/usr/bin/env bash
# The first start from a source install (cmake --install into a prefix, as run.sh does) by a
# user with a new home and no tarnwick-install: the program sets the user up from the bundle
# beside it (data folder seeded, Install recorded, no Server) and shows the standings; later
# starts use that set-up and seed nothing again.
TW_FIRST_START=1
source "${TW_SOURCE_DIR:?TW_SOURCE_DIR must name the source folder}/tests/support/e2e/lib.sh"

unset TARNWICK_REGISTRY # the registry file where a user has it, in the config folder
registry=$XDG_CONFIG_HOME/tarnwick/registry.reg
data=$XDG_DATA_HOME/tarnwick/data
bundle=$PREFIX/share/tarnwick
[ -e "$registry" ] && fail "a registry file before the first start"
[ -e "$data" ] && fail "a data folder before the first start"

stop_tarnwick() {
    ctl command Tarnwick 1 >/dev/null 2>&1 || true
    wait "$TW_PID" || fail "tarnwick exited with $?"
}

start_tarnwick
rows=$(ctl cells Tarnwick 1005) || fail "no standings"
# The bundled standings: a title line, then one line for each of the 30 teams.
expect_eq "$(echo "$rows" | jq '[.[] | select(.[0] | test("Flyers"))] | length')" "1" \
    "the Flyers row of the standings"
for f in Season.dat Standings.dat Roster.dat; do
    cmp -s "$bundle/$f" "$data/$f" || fail "$f not seeded from the bundle"
done
grep -qxF "\"Install\"=\"$data\"" "$registry" || fail "Install not recorded: $(cat "$registry")"
grep -q '"Server"' "$registry" && fail "a Server written at the first start: $(cat "$registry")"
grep -qF "tarnwick: set up for this user: data directory $data" "$WORK/tarnwick.log" ||
    fail "the first start does not say what it set up"
stop_tarnwick

# A later start keeps what the user has (a downloaded standings file) and says nothing.
sed 's/^"Flyers",40,27,15,101/"Flyers",41,27,15,103/' "$bundle/Standings.dat" >"$data/Standings.dat"
cp "$registry" "$WORK/registry.before"
: >"$WORK/tarnwick.log"
start_tarnwick
ctl cells Tarnwick 1005 | jq -e 'map(select(.[0] | test("Flyers"))) | .[0] | index("103")' \
    >/dev/null || fail "the user's standings were replaced: $(ctl cells Tarnwick 1005)"
cmp -s "$registry" "$WORK/registry.before" || fail "the registry changed at a later start"
grep -q "set up" "$WORK/tarnwick.log" && fail "a later start set up again: $(cat "$WORK/tarnwick.log")"
stop_tarnwick
echo PASS
