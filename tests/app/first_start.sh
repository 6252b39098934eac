#!/usr/bin/env bash
# The first start from a source install (cmake --install into a prefix, as run.sh does) by a
# user with a new home and no tarnwick-install: the program sets the user up from the bundle
# beside it (data folder seeded, Install recorded, no Server) and shows the standings; later
# starts use that set-up and seed nothing again, but for a new version's season file.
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

# A new version whose bundle holds another season file (a package upgraded): its first start
# puts that season in the user's data folder and says so in a line, the user's standings and
# the registry as they were; the next start finds it in place and writes nothing.
cp "$bundle/Season.dat" "$WORK/season"
printf '04/10/2004 19:00,4,23\r\n' >>"$WORK/season"
mv -f "$WORK/season" "$bundle/Season.dat"
cmp -s "$bundle/Season.dat" "$data/Season.dat" && fail "the new bundle's season is not new"
: >"$WORK/tarnwick.log"
start_tarnwick
cmp -s "$bundle/Season.dat" "$data/Season.dat" || fail "the season did not follow the new bundle"
ctl cells Tarnwick 1005 | jq -e 'map(select(.[0] | test("Flyers"))) | .[0] | index("103")' \
    >/dev/null || fail "the user's standings were replaced with the season"
cmp -s "$registry" "$WORK/registry.before" || fail "the registry changed as the season followed"
expect_eq "$(grep -c "season file of this version is now in $data" "$WORK/tarnwick.log")" "1" \
    "lines saying the season followed the bundle"
stop_tarnwick
: >"$WORK/tarnwick.log"
before=$(stat -c %Y.%i "$data/Season.dat")
start_tarnwick
expect_eq "$(stat -c %Y.%i "$data/Season.dat")" "$before" "the season file at a start of the same version"
grep -q "season" "$WORK/tarnwick.log" && fail "a start of the same version said: $(cat "$WORK/tarnwick.log")"
stop_tarnwick
echo PASS
