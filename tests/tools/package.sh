#!/usr/bin/env bash
# The Debian package as a Debian user gets it. A Release build configured as a packager's
# (prefix /usr) makes it with cpack; lintian passes it with no tag left (errors and warnings
# fail, the rest is mended or overridden with a reason); its contents, modes, Depends and
# hardening are Debian's. Installed into a throwaway root (dpkg --root, an empty database),
# the program starts with a fresh home and no tarnwick-install: it sets itself up and shows
# the standings; a Server set in the root's /etc/xdg site defaults is the one a download
# uses; what the user saves (a team in Options, a server with tarnwick-install) wins over
# the site's. Purging leaves no file of the package behind.
set -euo pipefail
: "${TW_SOURCE_DIR:?TW_SOURCE_DIR must name the source folder}"
: "${TW_BINARY_DIR:?TW_BINARY_DIR must name the build folder}"
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps lintian readelf jq nginx python3; do
    command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null || {
        echo "SKIP: $tool is needed (tools/packages.sh test)"
        exit 77
    }
done

WORK=$(mktemp -d /tmp/tw-package-XXXXXX)
# The tools keep their temporaries in the test's folder: lintian leaves a file in $TMPDIR
# (mldbm-elf-*) at every run.
mkdir "$WORK/tmp"
export TMPDIR=$WORK/tmp
STARTED=()
cleanup() {
    local pid
    for pid in "${STARTED[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
fail() {
    echo "FAIL: $*" >&2
    [ -s "$WORK/tarnwick.log" ] && { echo "--- program output:" >&2; cat "$WORK/tarnwick.log" >&2; }
    exit 1
}
expect_eq() { [ "$1" = "$2" ] || fail "$3: got '$1', expected '$2'"; }

# ---- The package, from a Release build as a packager configures it --------------------
build=$TW_BINARY_DIR/package-build
{
    cmake -S "$TW_SOURCE_DIR" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX=/usr -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF &&
        cmake --build "$build" -j"$(nproc)" &&
        rm -f "$build"/tarnwick_*.deb &&
        (cd "$build" && cpack -G DEB)
} >"$WORK/build.log" 2>&1 || { tail -n 40 "$WORK/build.log" >&2; fail "the package was not built"; }
arch=$(dpkg --print-architecture)
deb=$build/tarnwick_2.0.04-1_${arch}.deb
[ -f "$deb" ] || fail "no $deb: $(ls "$build"/*.deb 2>&1)"
echo "== $(basename "$deb"): $(stat -c %s "$deb") bytes, $(dpkg-deb -f "$deb" Installed-Size) KiB installed"

# ---- lintian: errors and warnings fail; nothing else may be left unexplained --------------
rc=0
lintian --fail-on error,warning --display-info --pedantic "$deb" >"$WORK/lintian.txt" \
    2>"$WORK/lintian.err" || rc=$?
echo "== lintian --fail-on error,warning --display-info --pedantic (exit $rc):"
cat "$WORK/lintian.txt"
[ "$rc" = 0 ] || fail "lintian failed: $(cat "$WORK/lintian.err")"
[ -s "$WORK/lintian.txt" ] && fail "lintian tags left: mend them or override them with a reason"

# ---- What the package holds ------------------------------------------------------------
dpkg-deb -c "$deb" >"$WORK/contents.txt"
echo "== dpkg -c:"
cat "$WORK/contents.txt"
for path in ./usr/bin/tarnwick ./usr/bin/tarnwick-install ./usr/bin/tarnwick-ctl; do
    grep -qE "^-rwxr-xr-x root/root .* $path\$" "$WORK/contents.txt" || fail "$path is not a 0755 program of root's"
done
for path in ./usr/share/tarnwick/Season.dat ./usr/share/tarnwick/Standings.dat \
    ./usr/share/tarnwick/Roster.dat ./usr/share/tarnwick/tarnwick.html \
    ./usr/share/applications/com.vellmore.tarnwick.desktop \
    ./usr/share/icons/hicolor/48x48/apps/com.vellmore.tarnwick.png \
    ./usr/share/metainfo/com.vellmore.tarnwick.metainfo.xml \
    ./usr/share/man/man1/tarnwick.1.gz ./usr/share/man/man1/tarnwick-install.1.gz \
    ./usr/share/man/man1/tarnwick-ctl.1.gz ./usr/share/doc/tarnwick/copyright \
    ./usr/share/doc/tarnwick/changelog.Debian.gz ./etc/xdg/tarnwick/registry.reg; do
    grep -qE "^-rw-r--r-- root/root .* $path\$" "$WORK/contents.txt" || fail "$path is not a 0644 file of root's"
done
odd=$(grep -vE '^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x) root/root ' "$WORK/contents.txt" || true)
[ -z "$odd" ] || fail "entries of other modes or owners: $odd"
expect_eq "$(dpkg-deb --info "$deb" conffiles)" "/etc/xdg/tarnwick/registry.reg" "the conffiles"
grep -q '^"Server"\|^"Team"\|^"Index"\|^"OffSet"' <(dpkg-deb --fsys-tarfile "$deb" |
    tar -xOf - ./etc/xdg/tarnwick/registry.reg) && fail "the site defaults set a value"

depends=$(dpkg-deb -f "$deb" Depends)
echo "== Depends: $depends"
for package in libc6 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfreetype6 libcurl4 zlib1g \
    libsdl2-image-2.0-0 libfontconfig1 fonts-liberation2; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "== Recommends: $recommends"
for package in libdbus-1-3 libglib2.0-0 libatk1.0-0 libatk-bridge2.0-0 xdg-utils; do
    [[ ", $recommends," == *", $package"[\ ,]* ]] || fail "Recommends lacks $package"
done

# Hardened and stripped as Debian builds its programs.
dpkg-deb -x "$deb" "$WORK/unpacked"
for program in "$WORK"/unpacked/usr/bin/*; do
    name=${program##*/}
    # Each listing whole first: grep -q ending early would fail the pipe under pipefail.
    header=$(readelf -h "$program") segments=$(readelf -lW "$program")
    dynamic=$(readelf -dW "$program") sections=$(readelf -SW "$program")
    symbols=$(readelf --dyn-syms -W "$program")
    grep -q 'Type:.*DYN' <<<"$header" || fail "$name is not position-independent"
    grep -q GNU_RELRO <<<"$segments" || fail "$name has no read-only relocations"
    grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "$name does not bind at start"
    ! grep -E ' \.(symtab|comment|debug_[a-z]+) ' <<<"$sections" || fail "$name is not stripped"
    [ "$(grep -o '__[a-z_]*_chk' <<<"$symbols" | grep -vc '^__stack_chk')" -gt 0 ] ||
        fail "$name calls no checked (fortified) function"
done

# ---- Installed into a throwaway root ----------------------------------------------------
root=$WORK/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkg_root() {
    local as_user=()
    [ "$(id -u)" = 0 ] || as_user=(--force-not-root)
    PATH=$PATH:/usr/sbin:/sbin dpkg --root="$root" --log="$WORK/dpkg.log" "${as_user[@]}" "$@"
}
# The throwaway root has none of the libraries; the machine's are used.
dpkg_root --force-depends -i "$deb" >"$WORK/dpkg.out" 2>&1 || fail "dpkg -i: $(cat "$WORK/dpkg.out")"
status=$(dpkg_root -s tarnwick)
grep -qx 'Status: install ok installed' <<<"$status" || fail "not installed: $status"

# Two data servers: the site's (a newer standings file) and, later, the user's own.
serve() { # NAME POINTS: a standings file with these Flyers points, at $port
    mkdir -p "$WORK/$1"
    { printf '"03/02/2004"\r\n'; tail -n +2 "$root/usr/share/tarnwick/Standings.dat" |
        sed "s/^\"Flyers\",40,27,15,101/\"Flyers\",41,27,15,$2/"; } >"$WORK/$1/Standings.dat"
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    "$TW_SOURCE_DIR/tools/nginx/serve.sh" "$WORK/$1" "$port" "$WORK/$1-nginx" >/dev/null ||
        fail "nginx did not start for $1"
    STARTED+=("$(cat "$WORK/$1-nginx/nginx.pid")")
}
serve site 103
site_port=$port
serve users 105
user_port=$port

# The administrator's defaults: the data server and a favourite team for every user.
site=$root/etc/xdg/tarnwick/registry.reg
set_site_defaults() { # FILE: the server, and the favourite team with the OffSet it needs
    sed -e "s|^;\"Server\"=.*|\"Server\"=\"127.0.0.1:$site_port\"|" \
        -e 's|^;"OffSet"="-3"|"OffSet"="0"|' -e 's|^;"Team"=dword:00000004|"Team"=dword:00000004|' "$1"
}
set_site_defaults "$WORK/unpacked/etc/xdg/tarnwick/registry.reg" >"$site"
grep -qx "\"Server\"=\"127.0.0.1:$site_port\"" "$site" && grep -qx '"Team"=dword:00000004' "$site" &&
    grep -qx '"OffSet"="0"' "$site" || fail "the site defaults were not set: $(cat "$site")"

# A new user: a fresh home, nothing set up, the defaults of the root's /etc/xdg.
export HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/runtime XDG_CONFIG_DIRS=$root/etc/xdg
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME TARNWICK_REGISTRY TARNWICK_DESKTOP
export SDL_VIDEODRIVER=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
registry=$HOME/.config/tarnwick/registry.reg
data=$HOME/.local/share/tarnwick/data
ctl() { "$root/usr/bin/tarnwick-ctl" "$@"; }

start() {
    "$root/usr/bin/tarnwick" >>"$WORK/tarnwick.log" 2>&1 &
    TW_PID=$!
    STARTED+=("$TW_PID")
    local i
    for i in $(seq 100); do
        ctl find Tarnwick 2>/dev/null | grep -q '^[0-9]' && break
        kill -0 "$TW_PID" 2>/dev/null || fail "tarnwick exited at start"
        sleep 0.1
    done
    ctl idle 20000 >/dev/null || fail "not idle after start"
}
stop() {
    ctl command Tarnwick 1 >/dev/null 2>&1 || true
    wait "$TW_PID" || fail "tarnwick exited with $?"
}
flyers_points() { ctl cells Tarnwick 1005 | jq -r 'map(select(.[0] | test("Flyers"))) | .[0] | .[-1]'; }
favourite() { ctl controls Tarnwick | jq '.[] | select(.id == 1022) | .selected'; }
download_standings() {
    ctl command Tarnwick 40024 >/dev/null
    ctl idle 30000 >/dev/null
    ctl windows | jq -e '[.[] | select(.title == "Tarnwick")] | length == 1' >/dev/null ||
        fail "a message box after the download: $(ctl windows)"
}

start
expect_eq "$(flyers_points)" "101" "the Flyers' points from the bundle"
expect_eq "$(favourite)" "4" "the favourite team from the site defaults"
for f in Season.dat Standings.dat Roster.dat; do
    cmp -s "$root/usr/share/tarnwick/$f" "$data/$f" || fail "$f was not seeded"
done
grep -qxF "\"Install\"=\"$data\"" "$registry" || fail "no Install in the user's file: $(cat "$registry")"
grep -q '"Server"\|"Team"\|"OffSet"' "$registry" && fail "a site value copied to the user's file: $(cat "$registry")"

download_standings
expect_eq "$(flyers_points)" "103" "the Flyers' points from the site's server"
cmp -s "$WORK/site/Standings.dat" "$data/Standings.dat" || fail "the standings file is not the site server's"

# The user picks a team in Tools > Options and saves; the user's own server.
ctl command Tarnwick 40010 >/dev/null
ctl idle >/dev/null
ctl choose "TWK Options" 1022 7 >/dev/null
ctl command "TWK Options" 1039 >/dev/null
ctl idle >/dev/null
grep -qxi '"Team"=dword:00000007' "$registry" || fail "Team not saved: $(cat "$registry")"
"$root/usr/bin/tarnwick-install" --server "127.0.0.1:$user_port" "$root/usr" >/dev/null ||
    fail "tarnwick-install --server"
download_standings
expect_eq "$(flyers_points)" "105" "the Flyers' points from the user's server"
stop
start
expect_eq "$(favourite)" "7" "the user's favourite team over the site's"
stop
cmp -s "$site" <(set_site_defaults "$WORK/unpacked/etc/xdg/tarnwick/registry.reg") ||
    fail "the site defaults were written to"

# ---- Purged: nothing of the package is left ---------------------------------------------
dpkg_root --purge tarnwick >"$WORK/dpkg.out" 2>&1 || fail "dpkg --purge: $(cat "$WORK/dpkg.out")"
left=$(cd "$root" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg' \
    ! -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "left after purge: $left"
echo PASS
