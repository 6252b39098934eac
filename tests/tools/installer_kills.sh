#!/usr/bin/env bash
# tarnwick-install killed at any moment of its run (50 kills halfway) leaves nothing beside the data
# files or the registry file that a user would see, or that the next run does not remove:
# the season file is always one whole version, the registry file always reads, and the
# next run ends well with exactly the files that were there before.
set -euo pipefail
install_bin="$TW_BINARY_DIR/tools/tarnwick-install"
work="$(mktemp -d /tmp/tw-e2e-install-kills-XXXXXX)"
trap 'rm -rf "$work"' EXIT
export TARNWICK_REGISTRY="$work/conf/registry.reg" XDG_DATA_HOME="$work/data-home"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Two installations whose season files differ, so that every run writes the season anew;
# each run names another server, so that it writes the registry file too.
for v in a b; do
  mkdir -p "$work/$v/share/tarnwick"
  cp "$TW_SOURCE_DIR"/res/data/*.dat "$work/$v/share/tarnwick/"
done
printf '04/04/2004 15:00,3,5\r\n' >>"$work/b/share/tarnwick/Season.dat"
data="$XDG_DATA_HOME/tarnwick/data"
"$install_bin" "$work/a" >/dev/null
listing() { (cd "$data" && ls -A) | tr '\n' ' '; (cd "$work/conf" && ls -A) | tr '\n' ' '; }
clean=$(listing)
[ "$clean" = "Roster.dat Season.dat Standings.dat registry.reg registry.reg.lock " ] ||
  fail "files after the first install: $clean"

# How long a whole run takes here: the kills land anywhere in that time. The machine's load
# changes while the test runs, so a run that ends before its kill narrows the window, and the
# rounds go on until 50 kills have landed halfway (at most 200 rounds).
started=$(date +%s%N)
"$install_bin" --server timing.example "$work/b" >/dev/null
span=$((($(date +%s%N) - started) / 1000000 + 1))
killed=0
round=0
while [ "$killed" -lt 50 ] && [ "$round" -lt 200 ]; do
  round=$((round + 1))
  v=a
  [ $((round % 2)) = 0 ] || v=b
  "$install_bin" --server "host$round.example" "$work/$v" >/dev/null 2>&1 &
  pid=$!
  delay=$((RANDOM % span))
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill -9 "$pid" 2>/dev/null || true
  status=0
  wait "$pid" 2>/dev/null || status=$?
  if [ "$status" = 137 ]; then
    killed=$((killed + 1))
  elif [ "$span" -gt 1 ]; then
    span=$((span * 3 / 4 + 1))
  fi
  # At most a new file caught between its naming and its rename, which is not the user's.
  extra=$(listing | tr ' ' '\n' | grep -v -x -e '' -e Roster.dat -e Season.dat -e Standings.dat \
    -e registry.reg -e registry.reg.lock -e 'Season.dat.new-......' -e 'registry.reg.new-......' || true)
  [ -z "$extra" ] || fail "round $round: left beside the data or the registry: $extra"
  cmp -s "$data/Season.dat" "$work/a/share/tarnwick/Season.dat" ||
    cmp -s "$data/Season.dat" "$work/b/share/tarnwick/Season.dat" ||
    fail "round $round: the season file is no whole version"
  "$install_bin" "$work/a" >/dev/null || fail "round $round: the run after the kill failed"
  [ "$(listing)" = "$clean" ] || fail "round $round: after the next run: $(listing)"
done
# The kills must land while it runs, or the test proves little.
[ "$killed" = 50 ] || fail "only $killed of $round runs were killed before they ended"
echo "ok: 50 of $round runs killed halfway"
