#!/usr/bin/env bash
# File > Download > Standings when libcurl cannot be used: first on the library search path
# stands a libcurl.so.4 that is no library at all, then one that lacks an entry point. Each
# time the download fails with one message box, the stored files stay as they were, the
# program's error output names what is missing, and the program goes on working. With the
# system's libcurl the same download from the same server succeeds.
set -euo pipefail
bin="$TW_BINARY_DIR/tarnwick"
ctl="$TW_BINARY_DIR/tools/tarnwick-ctl"
install_bin="$TW_BINARY_DIR/tools/tarnwick-install"
lacking="$TW_BINARY_DIR/tests/fake-libcurl/libcurl.so.4" # built without curl_multi_poll
for tool in "$bin" "$ctl" "$install_bin" "$lacking"; do
  [ -e "$tool" ] || { echo "SKIP: $tool not built"; exit 0; }
done
command -v jq >/dev/null || { echo "SKIP: jq not installed"; exit 0; }

work="$(mktemp -d /tmp/tw-e2e-nocurl-XXXXXX)"
pid=""
nginx_pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export TARNWICK_REGISTRY="$work/registry.reg"
export TARNWICK_DESKTOP="$work/desktop.sock"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export XDG_DATA_HOME="$work/data-home"
bundle="$work/prefix/share/tarnwick"
data="$XDG_DATA_HOME/tarnwick/data"
served="$work/served"
mkdir -p "$bundle" "$served" "$work/not-a-library" "$work/lacking"
cp "$TW_SOURCE_DIR"/res/data/*.dat "$bundle/"
: >"$work/not-a-library/libcurl.so.4"
cp "$lacking" "$work/lacking/libcurl.so.4"
# A newer standings file on a working server: only the library can make the download fail.
{
  printf '"03/02/2004"\r\n'
  tail -n +2 "$bundle/Standings.dat" | sed 's/^"Flyers",40,27,15,101/"Flyers",41,27,15,103/'
} >"$served/Standings.dat"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null \
       || echo $((20000 + RANDOM % 20000)))
"$TW_SOURCE_DIR/tools/nginx/serve.sh" "$served" "$port" "$work/nginx" >/dev/null
nginx_pid=$(cat "$work/nginx/nginx.pid")
"$install_bin" --server "127.0.0.1:$port" "$work/prefix" >/dev/null

start() { # [library folder first on the search path]
  if [ -n "${1:-}" ]; then
    LD_LIBRARY_PATH="$1${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$bin" >"$work/out.log" 2>&1 &
  else
    "$bin" >"$work/out.log" 2>&1 &
  fi
  pid=$!
  for _ in $(seq 1 100); do
    main=$("$ctl" find Tarnwick 2>/dev/null || true)
    [ -n "$main" ] && [ "$main" != null ] && break
    sleep 0.1
  done
  [ -n "$main" ] && [ "$main" != null ] || fail "the main window did not open: $(cat "$work/out.log")"
  "$ctl" idle 10000 >/dev/null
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
tap_first_item() { # of a pop-up menu at [x, y, width, height]
  "$ctl" tap "$(echo "$1" | jq '.[0] + (.[2] / 2 | floor)')" "$(echo "$1" | jq '.[1] + 10')" >/dev/null
}
menus() { "$ctl" windows | jq -c '[.[] | select(.title == "" and .visible) | .rect]'; }
download_standings() {
  "$ctl" tap 18 307 >/dev/null
  "$ctl" idle 5000 >/dev/null
  [ "$(menus | jq length)" = 1 ] || fail "the File menu did not open: $(menus)"
  tap_first_item "$(menus | jq -c '.[0]')"
  "$ctl" idle 5000 >/dev/null
  [ "$(menus | jq length)" = 2 ] || fail "the Download pop-up did not open: $(menus)"
  tap_first_item "$(menus | jq -c '.[0]')"
  "$ctl" idle 20000 >/dev/null
}
boxes() { "$ctl" windows | jq -c --argjson main "$main" '[.[] | select(.title == "Tarnwick" and .hwnd != $main)]'; }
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
