#!/usr/bin/env bash
# File > Download > Standings when libcurl cannot be used: first on the library search path
# stands a libcurl.so.4 that is no library at all, then one that lacks an entry point. Each
# time the download fails with one message box, the stored files stay as they were, the
# program's error output names what is missing, and the program goes on working. With the
# system's libcurl the same download from the same server succeeds.
. "$TW_SOURCE_DIR/tests/support/e2e/download_server.sh"
lacking="$TW_BINARY_DIR/tests/fake-libcurl/libcurl.so.4" # built without curl_multi_poll
[ -e "$lacking" ] || { echo "SKIP: $lacking not built"; exit 0; }
mkdir -p "$work/not-a-library" "$work/lacking"
: >"$work/not-a-library/libcurl.so.4"
cp "$lacking" "$work/lacking/libcurl.so.4"

start() { # [library folder first on the search path]
  if [ -n "${1:-}" ]; then
    LD_LIBRARY_PATH="$1${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$bin" >"$work/out.log" 2>&1 &
  else
    "$bin" >"$work/out.log" 2>&1 &
  fi
  pid=$!
  wait_for_main_window
}
stop() { # sets status: how the program ended when closed
  "$ctl" command "$main" 1 >/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end when closed"
  status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -lt 128 ] || fail "the program was ended by signal $((status - 128))"
  if grep -q "Sanitizer\|runtime error" "$work/out.log"; then
    fail "a sanitizer report: $(cat "$work/out.log")"
  fi
}
stored() { (cd "$data" && ls -A && cat -- *); } # every file of the user's data, names and bytes

# One failing download: one box with the connect step's error and its code, closed by OK;
# nothing stored or shown changes.
failed_download() { # case name
  local before shown list box text
  before=$(stored)
  shown=$("$ctl" cells "$main" 1005)
  download_standings
  list=$(boxes)
  [ "$(echo "$list" | jq length)" = 1 ] || fail "$1: expected one message box, got: $list"
  box=$(echo "$list" | jq '.[0].hwnd')
  text=$("$ctl" controls "$box" | jq -r '[.[] | select(.class == "static") | .text] | join("")')
  case $text in
    "Connect Error 6"*) ;;
    *) fail "$1: message box text: $text" ;;
  esac
  "$ctl" command "$box" 1 >/dev/null
  "$ctl" idle 10000 >/dev/null
  [ "$(boxes)" = "[]" ] || fail "$1: a second message box: $(boxes)"
  [ "$("$ctl" find "TWK Download")" = null ] || fail "$1: the download dialog is still open"
  [ "$(stored)" = "$before" ] || fail "$1: the stored files changed"
  [ "$("$ctl" cells "$main" 1005)" = "$shown" ] || fail "$1: the standings changed"
}

statuses=""
for case in not-a-library lacking; do
  start "$work/$case"
  failed_download "$case"
  # Still working: another tab shows its rows, and a second try fails the same way.
  "$ctl" cells "$main" 1008 | jq -e 'length > 1000' >/dev/null || fail "$case: no season rows"
  failed_download "$case (again)"
  stop
  statuses="$statuses $status"
  case $case in
    not-a-library) want="tarnwick: downloads need libcurl: $work/not-a-library/libcurl.so.4: file too short" ;;
    lacking) want="tarnwick: downloads need libcurl: libcurl.so.4 has no curl_multi_poll" ;;
  esac
  grep -qxF "$want" "$work/out.log" || fail "$case: error output lacks \"$want\": $(cat "$work/out.log")"
done

# The system's libcurl: the same download succeeds.
start
download_standings
[ "$(boxes)" = "[]" ] || fail "a message box with the system's libcurl: $(boxes)"
cmp -s "$data/Standings.dat" "$served/Standings.dat" || fail "Standings.dat is not the served file"
stop
# Closed the same way, the runs without libcurl ended as this one did.
[ "$statuses" = " $status $status" ] || fail "exit statuses$statuses against $status"
echo ok
