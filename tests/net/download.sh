#!/usr/bin/env bash
# File > Download > Standings as a user does it: against nginx serving a newer standings
# file the Standings tab shows the new file (title and rows) exactly as a fresh start on
# that file does; with the server stopped, one message box says why and nothing changes.
. "$TW_SOURCE_DIR/tests/support/e2e/download_server.sh"

start() {
  "$bin" >"$work/out.log" 2>&1 &
  pid=$!
  wait_for_main_window
}
stop() {
  "$ctl" command "$main" 1 >/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}
start
before=$("$ctl" cells "$main" 1005)
"$ctl" screenshot "$work/before.png" >/dev/null

download_standings
[ "$("$ctl" find "TWK Download")" = null ] || fail "the download dialog is still open"
[ "$(boxes)" = "[]" ] || fail "a message box after a good download: $(boxes)"
cmp -s "$data/Standings.dat" "$served/Standings.dat" || fail "Standings.dat is not the served file"
after=$("$ctl" cells "$main" 1005)
[ "$after" != "$before" ] || fail "the standings rows did not change"
echo "$after" | jq -e 'map(select(.[0] | test("Flyers"))) | .[0] | index("103")' >/dev/null \
  || fail "the Flyers row does not show the new points: $after"
"$ctl" screenshot "$work/downloaded.png" >/dev/null
cmp -s "$work/before.png" "$work/downloaded.png" && fail "the screen did not change"

# A fresh start on the new file shows the same screen: the title carries the new as-of text;
# so does one after installing again, which never puts the bundled standings back.
stop
start
"$ctl" screenshot "$work/fresh.png" >/dev/null
cmp -s "$work/downloaded.png" "$work/fresh.png" \
  || fail "the screen after the download differs from a fresh start on the new file"
stop
"$install_bin" --server "127.0.0.1:$port" "$work/prefix" >/dev/null
cmp -s "$data/Standings.dat" "$served/Standings.dat" || fail "installing again replaced the download"
start
"$ctl" screenshot "$work/reinstalled.png" >/dev/null
cmp -s "$work/downloaded.png" "$work/reinstalled.png" \
  || fail "after installing again the downloaded standings are not shown"

# The server stopped: one message box over the main window, the standings as before.
kill "$nginx_pid"
for _ in $(seq 1 100); do [ -e "$work/nginx/nginx.pid" ] || break; sleep 0.05; done
nginx_pid=""
stored=$(cat "$data/Standings.dat")
shown=$("$ctl" cells "$main" 1005)
download_standings
list=$(boxes)
[ "$(echo "$list" | jq length)" = 1 ] || fail "expected one message box, got: $list"
box=$(echo "$list" | jq '.[0].hwnd')
text=$("$ctl" controls "$box" | jq -r '[.[] | select(.class == "static") | .text] | join("")')
case $text in
  *"Send Request Error 12029"*"The attempt to connect to the server failed."*) ;;
  *) fail "message box text: $text" ;;
esac
"$ctl" command "$box" 1 >/dev/null
"$ctl" idle 10000 >/dev/null
[ "$(boxes)" = "[]" ] || fail "a second message box: $(boxes)"
[ "$("$ctl" cells "$main" 1005)" = "$shown" ] || fail "the standings changed after a failure"
[ "$(cat "$data/Standings.dat")" = "$stored" ] || fail "Standings.dat changed after a failure"
stop
echo ok
