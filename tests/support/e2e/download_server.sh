# Shared by the end-to-end tests of File > Download: the built program installed into a
# temporary prefix whose data server is nginx serving a newer standings file, the stylus
# path to Download > Standings, and the message boxes over the main window. The caller
# starts and stops the program itself (start/stop differ by what each test checks).
set -euo pipefail
bin="$TW_BINARY_DIR/tarnwick"
ctl="$TW_BINARY_DIR/tools/tarnwick-ctl"
install_bin="$TW_BINARY_DIR/tools/tarnwick-install"
for tool in "$bin" "$ctl" "$install_bin"; do
  [ -x "$tool" ] || { echo "SKIP: $tool not built"; exit 0; }
done
command -v jq >/dev/null || { echo "SKIP: jq not installed"; exit 0; }

work="$(mktemp -d /tmp/tw-e2e-download-XXXXXX)"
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
data="$XDG_DATA_HOME/tarnwick/data" # the user's own, seeded by tarnwick-install
served="$work/served"
mkdir -p "$bundle" "$served"
cp "$TW_SOURCE_DIR"/res/data/*.dat "$bundle/"
# The server's file: a new as-of text, and other numbers for the first team.
{
  printf '"03/02/2004"\r\n'
  tail -n +2 "$bundle/Standings.dat" | sed 's/^"Flyers",40,27,15,101/"Flyers",41,27,15,103/'
} >"$served/Standings.dat"
cmp -s "$served/Standings.dat" "$bundle/Standings.dat" && fail "the served file is not new"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null \
       || echo $((20000 + RANDOM % 20000)))
"$TW_SOURCE_DIR/tools/nginx/serve.sh" "$served" "$port" "$work/nginx" >/dev/null
nginx_pid=$(cat "$work/nginx/nginx.pid")
"$install_bin" --server "127.0.0.1:$port" "$work/prefix" >/dev/null

# Waits for the main window of a program just started as $pid (its output in out.log).
wait_for_main_window() {
  for _ in $(seq 1 100); do
    main=$("$ctl" find Tarnwick 2>/dev/null || true)
    [ -n "$main" ] && [ "$main" != null ] && break
    sleep 0.1
  done
  [ -n "$main" ] && [ "$main" != null ] || fail "the main window did not open: $(cat "$work/out.log")"
  "$ctl" idle 10000 >/dev/null
}

# File > Download > Standings with the stylus: the File button of the command bar, the
# Download item of its menu, the first item (Standings) of the pop-up that opens; then
# waits until the download is over.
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
  tap_first_item "$(menus | jq -c '.[0]')" # the newest pop-up is the topmost
  "$ctl" idle 20000 >/dev/null
}
# The windows titled "Tarnwick" other than the main window: message boxes.
boxes() { "$ctl" windows | jq -c --argjson main "$main" '[.[] | select(.title == "Tarnwick" and .hwnd != $main)]'; }
