#!/usr/bin/env bash
# tarnwick-install seeds the user's own data directory from the bundled data and records
# it without touching the user's settings: the season file follows the bundle, the
# standings and roster files the user has are never replaced; it changes nothing when run
# again, and leaves a registry file it cannot read alone, and files the user made read-only.
set -euo pipefail
install_bin="$TW_BINARY_DIR/tools/tarnwick-install"
work="$(mktemp -d /tmp/tw-e2e-install-XXXXXX)"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export TARNWICK_REGISTRY="$work/conf/registry.reg"
export HOME="$work/home"
unset XDG_DATA_HOME
fail() { echo "FAIL: $*" >&2; exit 1; }

bundle="$work/prefix/share/tarnwick"
mkdir -p "$bundle"
cp "$TW_SOURCE_DIR"/res/data/*.dat "$bundle/"
chmod a-w "$bundle"/*.dat # installed read-only

# A relative prefix: the data directory is the user's own, under ~/.local/share by default.
data="$HOME/.local/share/tarnwick/data"
(cd "$work" && "$install_bin" ./prefix/ >/dev/null)
grep -qxF "\"Install\"=\"$data\"" "$TARNWICK_REGISTRY" \
  || fail "Install is not the user's data directory: $(cat "$TARNWICK_REGISTRY")"
grep -q '"Server"' "$TARNWICK_REGISTRY" && fail "Server written without --server"
for f in Season.dat Standings.dat Roster.dat; do
  cmp -s "$bundle/$f" "$data/$f" || fail "$f not seeded from the bundle"
  [ -w "$data/$f" ] || fail "$f is not the user's to replace"
done

# Installing again (a new version): the season follows the bundle; the downloaded
# standings and roster stay.
printf 'downloaded standings\r\n' >"$data/Standings.dat"
printf 'downloaded roster\r\n' >"$data/Roster.dat"
printf 'an older season\r\n' >"$data/Season.dat"
"$install_bin" "$work/prefix" >/dev/null
cmp -s "$bundle/Season.dat" "$data/Season.dat" || fail "Season.dat not replaced by the bundled one"
[ "$(cat "$data/Standings.dat")" = $'downloaded standings\r' ] || fail "the downloaded standings were replaced"
[ "$(cat "$data/Roster.dat")" = $'downloaded roster\r' ] || fail "the downloaded roster was replaced"
ls -A "$data" | grep -v -x -e Season.dat -e Standings.dat -e Roster.dat && fail "files left beside the data"

# XDG_DATA_HOME moves the data directory; a prefix of ~/.local never meets it.
XDG_DATA_HOME="$work/xdg" "$install_bin" "$work/prefix" >/dev/null
grep -qxF "\"Install\"=\"$work/xdg/tarnwick/data\"" "$TARNWICK_REGISTRY" \
  || fail "Install does not follow XDG_DATA_HOME: $(cat "$TARNWICK_REGISTRY")"
"$install_bin" "$work/prefix" >/dev/null

# The user's settings survive, and a second identical run changes no byte.
cat >> "$TARNWICK_REGISTRY" <<'REG'
"OffSet"="-7"
"Index"=dword:00000002
"Team"=dword:0000001d
REG
"$install_bin" --server data.example:8080 "$work/prefix" >/dev/null
before="$(cat "$TARNWICK_REGISTRY")"
"$install_bin" --server data.example:8080 "$work/prefix" >/dev/null
[ "$(cat "$TARNWICK_REGISTRY")" = "$before" ] || fail "second run changed the registry"
for line in '"OffSet"="-7"' '"Index"=dword:00000002' '"Team"=dword:0000001d' \
            '"Server"="data.example:8080"'; do
  grep -qxF "$line" "$TARNWICK_REGISTRY" || fail "missing $line"
done

# Files the user made read-only are kept: the installer says which and exits 1.
printf 'an older season\r\n' >"$data/Season.dat"
chmod 0444 "$data/Season.dat"
if "$install_bin" "$work/prefix" 2>"$work/err" >/dev/null; then fail "replaced a read-only season"; fi
grep -qF "cannot replace $data/Season.dat: Permission denied" "$work/err" ||
  fail "unclear message: $(cat "$work/err")"
[ "$(cat "$data/Season.dat")" = $'an older season\r' ] || fail "the read-only season was replaced"
[ "$(stat -c %a "$data/Season.dat")" = 444 ] || fail "the read-only season changed its mode"
chmod 0644 "$data/Season.dat"
"$install_bin" "$work/prefix" >/dev/null || fail "install once the season is writable again"
cp "$TARNWICK_REGISTRY" "$work/before.reg"
chmod 0444 "$TARNWICK_REGISTRY"
"$install_bin" --server data.example:8080 "$work/prefix" >/dev/null ||
  fail "an install that changes nothing needs no writable registry"
if "$install_bin" --server other.example "$work/prefix" 2>"$work/err" >/dev/null; then
  fail "wrote a read-only registry file"
fi
grep -qF "cannot write the registry file $TARNWICK_REGISTRY: Permission denied" "$work/err" ||
  fail "unclear message: $(cat "$work/err")"
cmp -s "$TARNWICK_REGISTRY" "$work/before.reg" || fail "the read-only registry file was replaced"
chmod 0644 "$TARNWICK_REGISTRY"
ls -A "$data" | grep -v -x -e Season.dat -e Standings.dat -e Roster.dat && fail "files left beside the data"
ls -A "$work/conf" | grep -v -x -e registry.reg -e registry.reg.lock && fail "files left beside the registry"

# Bad input: a clear message, exit 1, nothing written.
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Vell' \
  > "$TARNWICK_REGISTRY"
cp "$TARNWICK_REGISTRY" "$work/cut.reg"
if "$install_bin" "$work/prefix" 2>"$work/err"; then fail "accepted a cut registry file"; fi
grep -q "left as it is" "$work/err" || fail "unclear message: $(cat "$work/err")"
cmp -s "$TARNWICK_REGISTRY" "$work/cut.reg" || fail "cut registry file was written over"
for args in "--server" "--server a:0 $work/prefix" "--server a:b $work/prefix" "a b" ""; do
  # shellcheck disable=SC2086
  if "$install_bin" $args 2>/dev/null; then fail "accepted: $args"; fi
done
echo ok
