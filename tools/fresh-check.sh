#!/usr/bin/env bash
# The two set-up commands on a fresh machine. Builds a clean Debian 12 ("bookworm") root with
# mmdebstrap from Debian's archive alone (the essential packages and apt, nothing else),
# copies this tree in and runs there, in mount and process namespaces of its own:
#   ./run.sh    offscreen, ended with tarnwick-ctl (Ctrl+Q) once its window is up
#   ./test.sh
# then checks what they left behind: no test skipped, nothing still running, nothing new in
# /tmp or /dev/shm, the nginx service neither started nor enabled, no policy-rc.d. The root
# is removed at the end. Run it as root, with mmdebstrap installed and Debian's archive
# reachable; it takes some fifteen minutes on two cores.
#
#   tools/fresh-check.sh [--archive] [--keep] [--log FILE]
#
#   --archive   copy the tree as an unpacked archive holds it (git archive HEAD, no .git);
#               by default it is a clone of HEAD, as a user's checkout is
#   --keep      keep the root for a look inside (its path is printed at the end)
#   --log FILE  where the whole output goes; by default <root's folder>.log
#
# What is checked is the commit checked out (HEAD): uncommitted changes are not part of it.
# A tree that is not a git checkout is copied as it stands, less its build folders. The
# terminal gets one line a step and the result; the exit code is 0 when everything passed,
# 1 when a step or a check failed, 2 on a usage error. A screenshot of the window run.sh
# opened is kept beside the log (<log>.png).
set -euo pipefail

usage() {
  sed -n '12,17p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
archive=0
keep=0
log=""
while [ $# -gt 0 ]; do
  case $1 in
    --archive) archive=1 ;;
    --keep) keep=1 ;;
    --log) [ $# -ge 2 ] || usage; log=$2; shift ;;
    *) usage ;;
  esac
  shift
done

tree=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "fresh-check: run it as root (mmdebstrap, mounts, chroot)" >&2; exit 1; }
for tool in mmdebstrap unshare chroot; do
  command -v $tool >/dev/null || { echo "fresh-check: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/var/tmp}/tarnwick-fresh.XXXXXX")
root=$work/root
log=${log:-$work.log}
: >"$log"
log=$(cd "$(dirname "$log")" && pwd)/$(basename "$log")
started=$SECONDS

say() { printf '[%2d:%02d] %s\n' $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)) "$*" | tee -a "$log"; }

# The root goes on every way out unless kept. The namespaces end first (unshare takes
# everything in them along when it is stopped), their mounts with them, and
# --one-file-system keeps rm on the root's own disk all the same.
ns_pid=""
finish() {
  local rc=$?
  if [ -n "$ns_pid" ]; then
    kill "$ns_pid" 2>/dev/null || true
    wait "$ns_pid" 2>/dev/null || true
  fi
  if [ $keep = 1 ]; then
    say "the root is kept: $root"
  elif [ -d "$work" ]; then
    if grep -q " $work/" /proc/self/mounts; then
      say "something is still mounted under $work; the root is left there"
    else
      rm -rf --one-file-system "$work"
    fi
  fi
  exit $rc
}
trap finish EXIT
trap 'exit 130' INT TERM

say "log: $log"
say "building a Debian 12 root in $root"
mmdebstrap --variant=apt --components=main bookworm "$root" \
  "deb http://deb.debian.org/debian bookworm main" \
  "deb http://deb.debian.org/debian bookworm-updates main" \
  "deb http://deb.debian.org/debian-security bookworm-security main" >>"$log" 2>&1 ||
  { say "FAIL: mmdebstrap (see the log)"; exit 1; }

copy=$root/root/tarnwick
mkdir -p "$copy"
if git -C "$tree" rev-parse --git-dir >/dev/null 2>&1; then
  head=$(git -C "$tree" rev-parse HEAD)
  [ -z "$(git -C "$tree" status --porcelain --untracked-files=no)" ] ||
    say "note: the tree has uncommitted changes; they are not part of the check"
  if [ $archive = 1 ]; then
    say "copying $head as an archive (no .git)"
    git -C "$tree" archive "$head" | tar -x -C "$copy"
  else
    say "copying $head as a clone"
    git init -q "$copy"
    git -C "$copy" fetch -q "$tree" "$head"
    git -C "$copy" checkout -q --detach FETCH_HEAD
  fi
else
  say "copying the tree as it stands (not a git checkout)"
  tar -C "$tree" --exclude-tag-all=CMakeCache.txt -c . | tar -x -C "$copy"
fi
# What a Debian machine has besides its packages: its name server and, as the installer
# writes it, /etc/hosts naming localhost.
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
# and the X servers' socket folder, which each boot makes (systemd's tmpfiles, x11-common).
install -d -m 1777 "$root/tmp/.X11-unix"

# What runs inside: fd 3 is the terminal's step line, everything else goes to the log.
cat >"$root/root/fresh-check-inside.sh" <<'INSIDE'
set -uo pipefail
step() { echo "        $*" >&3; echo "=== $*"; }
problems=()
problem() { problems+=("$*"); echo "PROBLEM: $*"; }
cd /root/tarnwick
ctl=/root/.local/bin/tarnwick-ctl

step "./run.sh (offscreen)"
t0=$SECONDS
SDL_VIDEODRIVER=offscreen ./run.sh &
run_pid=$!
up=0
while kill -0 $run_pid 2>/dev/null; do
  if [ -x $ctl ] && [[ "$($ctl find Tarnwick 2>/dev/null)" =~ ^[0-9]+$ ]]; then
    up=1
    break
  fi
  sleep 1
done
if [ $up = 1 ]; then
  $ctl idle 20000 >/dev/null || problem "run.sh: the window did not settle"
  $ctl screenshot /root/run.png >/dev/null || problem "run.sh: no screenshot"
  $ctl key q ctrl >/dev/null || problem "run.sh: Ctrl+Q was not taken"
  for _ in $(seq 200); do kill -0 $run_pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $run_pid 2>/dev/null && { problem "run.sh: Tarnwick did not end on Ctrl+Q"; kill $run_pid; }
fi
wait $run_pid
run_rc=$?
run_time=$((SECONDS - t0))
[ $up = 1 ] || problem "run.sh: the window never came up"
[ $run_rc = 0 ] || problem "run.sh exited with $run_rc"
step "./run.sh: exit $run_rc in ${run_time}s"

ls -A /tmp /dev/shm >/root/before.txt 2>&1
step "./test.sh"
t0=$SECONDS
./test.sh 2>&1 | tee /root/test.out
test_rc=${PIPESTATUS[0]}
test_time=$((SECONDS - t0))
summary=$(grep -E '^[0-9]+% tests passed' /root/test.out | tail -1)
step "./test.sh: exit $test_rc in ${test_time}s; ${summary:-no ctest summary}"
[ $test_rc = 0 ] || problem "test.sh exited with $test_rc"
skipped=$(grep -E '^ *[0-9]+ - .*\(Skipped\)$' /root/test.out || true)
[ -z "$skipped" ] || problem "tests skipped on a machine set up by test.sh:"$'\n'"$skipped"

# What the run left behind.
ls -A /tmp /dev/shm >/root/after.txt 2>&1
echo "=== /tmp and /dev/shm before ./test.sh:"
cat /root/before.txt
echo "=== /tmp and /dev/shm after it:"
cat /root/after.txt
new=$(diff /root/before.txt /root/after.txt | grep '^[<>]' || true)
[ -z "$new" ] || problem "/tmp or /dev/shm changed:"$'\n'"$new"
# Pid 1 is the namespace's shell, which ends with this script, and everything in the
# namespace with it; whatever a step left running has pid 1 as its parent by now.
ps -e -o pid=,ppid=,args= >/root/ps.txt
running=$(awk -v me=$$ '$1 != 1 && $1 != me && $2 != me' /root/ps.txt)
[ -z "$running" ] || problem "still running:"$'\n'"$running"
grep -q 'policy-rc.d denied execution of start' /root/test.out ||
  problem "the nginx package's start was not denied while it installed"
enabled=$(ls /etc/systemd/system/*.wants/nginx.service /etc/rc[2-5].d/S*nginx 2>/dev/null || true)
[ -z "$enabled" ] || problem "the nginx service is enabled:"$'\n'"$enabled"
[ ! -e /usr/sbin/policy-rc.d ] || problem "a policy-rc.d was left behind"

{
  echo "run_rc=$run_rc run_time=$run_time test_rc=$test_rc test_time=$test_time"
  echo "summary=$summary"
  [ ${#problems[@]} -eq 0 ] || printf 'problem: %s\n' "${problems[@]}"
} >/root/result.txt
[ ${#problems[@]} -eq 0 ]
INSIDE

say "./run.sh, then ./test.sh, in the root (output in the log)"
unshare --mount --pid --fork --kill-child --propagation private -- bash -c '
  set -e
  root=$1
  mount -t proc proc "$root/proc"
  mount -t sysfs -o ro sysfs "$root/sys"
  mkdir -p "$root/dev/shm"
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
  rc=0
  chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash /root/fresh-check-inside.sh || rc=$?
  exit $rc' fresh-check "$root" 3>&1 >>"$log" 2>&1 &
# Waited for in the background, so that a stop asked of this script ends it at once.
ns_pid=$!
inside_rc=0
wait $ns_pid || inside_rc=$?
ns_pid=""
[ -f "$root/root/run.png" ] && cp "$root/root/run.png" "$log.png"

if [ -f "$root/root/result.txt" ]; then
  sed 's/^/  /' "$root/root/result.txt" | tee -a "$log"
else
  say "FAIL: the run in the root ended early (exit $inside_rc; see the log)"
  exit 1
fi
if [ $inside_rc != 0 ]; then
  say "FAIL (see $log)"
  exit 1
fi
say "PASS"
