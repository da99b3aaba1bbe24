#!/usr/bin/env bash
# Kestrune package check in a fresh Debian 12: installs the .deb with apt into a minimal
# system made by debootstrap, checks that its dependencies bring everything the game
# loads, starts the game under a virtual X server as root and as a player, then removes
# and purges the package and checks what is left: only the players' data folders.
#
# Usage: chroot.sh PACKAGE.deb OUTDIR      (as root; OUTDIR receives screenshots and logs)
#
# The base system is made once into $KES_CHROOT_CACHE (default /var/cache/kestrune-test)
# and reused, with the downloaded packages beside it. Each run works on a throw-away
# overlay of the base inside a private mount namespace, so no mount outlives the run.
# Packages come only from the Debian mirror that this machine's apt is configured with.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 PACKAGE.deb OUTDIR" >&2
  exit 2
fi
deb=$(readlink -f "$1")
out=$(readlink -f "$2")
cache=${KES_CHROOT_CACHE:-/var/cache/kestrune-test}
base=$cache/bookworm
archives=$cache/archives
mkdir -p "$cache" "$archives/partial" "$cache/debootstrap" "$out"
# What an earlier run left there would be mistaken for this run's.
rm -f "$out"/*.log "$out"/*.out "$out"/*.png "$out"/*.txt

say() { echo "[chroot $(date +%T)] $*"; }

# Every mirror URI of the machine's apt sources, one-line and deb822 forms alike.
mirror_uris() {
  {
    grep -hsE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
      awk '{for (i = 2; i <= NF; i++) if ($i ~ /^[a-z+]+:\/\//) { print $i; break }}'
    grep -hsiE '^[[:space:]]*URIs:' /etc/apt/sources.list.d/*.sources |
      sed -E 's/^[[:space:]]*[Uu][Rr][Ii][Ss]:[[:space:]]*//' | tr ' \t' '\n\n'
  } | sed -E 's:/+$::' | awk 'NF'
}
debian=${KES_DEBIAN_MIRROR:-$(mirror_uris | grep -E '/debian$' | head -n1 || true)}
security=$(mirror_uris | grep -E '/debian-security$' | head -n1 || true)
if [ -z "$debian" ]; then
  echo "no Debian mirror in /etc/apt/sources.list*; set KES_DEBIAN_MIRROR" >&2
  exit 1
fi

# One run at a time per cache.
exec 9>"$cache/lock"
flock 9

# ---- The base system, made once -------------------------------------------------------
if [ ! -e "$base/.base-complete" ]; then
  say "making a Debian 12 base system from $debian (once; later runs reuse it)"
  rm -rf "$base.new"
  debootstrap --variant=minbase --cache-dir="$cache/debootstrap" bookworm "$base.new" "$debian" \
    >"$out/debootstrap.log" 2>&1 || {
    tail -n 30 "$out/debootstrap.log" >&2
    exit 1
  }
  {
    echo "deb $debian bookworm main"
    echo "deb $debian bookworm-updates main"
    [ -n "$security" ] && echo "deb $security bookworm-security main"
  } >"$base.new/etc/apt/sources.list"
  # Downloads stay in the shared archive folder (apt deletes them by default); dpkg may
  # skip its syncs in a system that is thrown away after each run.
  cat >"$base.new/etc/apt/apt.conf.d/90package-test" <<'EOF'
APT::Keep-Downloaded-Packages "true";
Binary::apt::APT::Keep-Downloaded-Packages "true";
Acquire::Languages "none";
EOF
  echo force-unsafe-io >"$base.new/etc/dpkg/dpkg.cfg.d/90package-test"
  cp /etc/resolv.conf "$base.new/etc/resolv.conf"
  chroot "$base.new" useradd --create-home --shell /bin/bash player
  unshare --mount --propagation private -- sh -c '
    mount -t proc proc "$1/proc" && chroot "$1" apt-get update -q' sh "$base.new" \
    >"$out/base-update.log" 2>&1 || {
    tail -n 30 "$out/base-update.log" >&2
    exit 1
  }
  date -u +%FT%TZ >"$base.new/.base-complete"
  mv "$base.new" "$base"
fi

# ---- One run on an overlay of the base --------------------------------------------------
work=$(mktemp -d /var/tmp/kestrune-chroot.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/upper" "$work/work" "$work/root"

say "installing $(basename "$deb") into a fresh overlay of the base"
set +e
unshare --mount --propagation private -- bash -s "$base" "$work" "$archives" "$deb" "$out" <<'OUTER'
set -euo pipefail
base=$1 work=$2 archives=$3 deb=$4 out=$5
root=$work/root
mount -t overlay overlay -o "lowerdir=$base,upperdir=$work/upper,workdir=$work/work" "$root"
mount -t proc proc "$root/proc"
mount --bind "$archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
status=0
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive bash -s <<'INNER' || status=$?
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
cd /tmp

# Runs an apt command into a log; when it fails, the base's package lists may be stale
# (the mirror moves on), so they are refreshed once and the command tried again.
with_fresh_lists() {
  local log=$1
  shift
  "$@" >>"$log" 2>&1 && return 0
  apt-get update -q >>"$log" 2>&1 && "$@" >>"$log" 2>&1 && return 0
  tail -n 30 "$log" >&2
  return 1
}

# 1. The package with apt, as a player would.
with_fresh_lists /tmp/apt-install.log apt install -y -q ./kestrune_*.deb || fail "apt install ./kestrune_*.deb"
rm -f /tmp/kestrune_*.deb
dpkg-query -W -f='${Status}\n' kestrune | grep -qx 'install ok installed' || fail "not installed"

# 2. The declared dependencies bring every library the game links and loads.
missing=$(ldd /usr/bin/kestrune | grep 'not found' || true)
[ -z "$missing" ] || fail "unresolved libraries: $missing"
for f in /usr/lib/x86_64-linux-gnu/libGL.so.1 /usr/lib/x86_64-linux-gnu/libEGL.so.1 \
         /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
  [ -e "$f" ] || fail "$f is not there after installing the package"
done
dpkg -L kestrune >/tmp/kestrune-files.txt
# The units and options files exist only once the server programs do.
for prog in kestrune-host kestrune-relay; do
  if [ -e /usr/bin/$prog ]; then
    [ -e /usr/lib/systemd/system/$prog.service ] || [ -e /lib/systemd/system/$prog.service ] ||
      fail "$prog has no unit"
    [ -e /etc/kestrune/$prog.conf ] || fail "$prog has no options file"
  fi
done

# 3. The test's own display server (not a dependency of the game), and with server units
# systemd, to enable them as a host would: the removal must take the links away again.
servers=$(cd /usr/bin && ls kestrune-host kestrune-relay 2>/dev/null || true)
extra=
[ -n "$servers" ] && extra=systemd
with_fresh_lists /tmp/apt-harness.log apt-get install -y -q --no-install-recommends xvfb $extra ||
  fail "installing the test's display server"
for prog in $servers; do
  systemctl enable "$prog.service" >/dev/null 2>&1 || fail "systemctl enable $prog"
  [ -L "/etc/systemd/system/multi-user.target.wants/$prog.service" ] || fail "$prog not enabled"
done

# 4. Start the game from /usr/bin as root (who could write anywhere) and as a player, in
# a network namespace of its own: no traffic leaves it.
touch /tmp/stamp
sleep 1
unshare --net bash -s <<'RUN'
set -euo pipefail
Xvfb :9 -screen 0 1280x720x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -S /tmp/.X11-unix/X9 ] && break; sleep 0.1; done
status=0
for who in root player; do
  home=$(getent passwd "$who" | cut -d: -f6)
  runuser -u "$who" -- env -i PATH=/usr/bin:/bin HOME="$home" USER="$who" DISPLAY=:9 \
    SDL_AUDIODRIVER=dummy timeout 180 sh -c 'cd && kestrune --frames 5 --shot x.png' \
    >"/tmp/game-$who.out" 2>&1 || { echo "kestrune as $who exited with $?" >&2; status=1; }
done
kill "$xvfb"
wait "$xvfb" || true
exit $status
RUN

for who in root player; do
  data=$(getent passwd "$who" | cut -d: -f6)/.local/share/Kestrune
  for f in x.png settings.ini kestrune_log.txt; do
    [ -s "$data/$f" ] || fail "$data/$f was not written"
  done
  grep -q 'Kestrune: kare 5 cizildi' "$data/kestrune_log.txt" || fail "$who: five frames not drawn"
  grep -q 'model klasoru /usr/share/kestrune/models' "$data/kestrune_log.txt" ||
    fail "$who: models not looked up under /usr/share/kestrune"
done

# Nothing outside the players' data folders was written by the runs. Allowed besides:
# the display server's sockets and keymaps (/tmp, /var/lib/xkb) and the GL driver's
# shader cache in the player's cache folder, which Mesa keeps for every GL program.
written=$(find / -xdev \( -path /proc -o -path /tmp -o -path /dev -o -path /run \
            -o -path /var/lib/xkb \) -prune -o -newer /tmp/stamp -print |
          grep -vE '^/(root|home/player)(/\.local(/share(/Kestrune(/.*)?)?)?)?$' |
          grep -vE '^/(root|home/player)/\.cache(/mesa_shader_cache(/.*)?)?$' || true)
[ -z "$written" ] || fail "the game wrote outside the player's data folder: $written"

# 5. Removal keeps only the options files (dpkg's conffiles) until the purge, and the
# purge leaves nothing of the package behind.
conffiles=/var/lib/dpkg/info/kestrune.conffiles
cp "$conffiles" /tmp/conffiles 2>/dev/null || : >/tmp/conffiles
apt remove -y -q kestrune >/tmp/apt-remove.log 2>&1 || fail "apt remove kestrune"
while read -r f; do
  if [ -f "$f" ] || [ -L "$f" ]; then
    grep -qxF "$f" /tmp/conffiles || fail "$f left behind by apt remove"
  fi
done </tmp/kestrune-files.txt
# Without conffiles dpkg forgets the package at removal already; otherwise purge it.
if dpkg-query -W kestrune >/dev/null 2>&1; then
  apt purge -y -q kestrune >/tmp/apt-purge.log 2>&1 || fail "apt purge kestrune"
fi
while read -r f; do
  if [ -f "$f" ] || [ -L "$f" ]; then fail "$f left behind by apt purge"; fi
done </tmp/kestrune-files.txt
left=$(find / -xdev \( -path /proc -o -path /tmp -o -path /var/cache/apt \) -prune -o \
         -iname '*kestrune*' -print |
       grep -vE '^/(root|home/player)/\.local/share/Kestrune(/.*)?$' || true)
[ -z "$left" ] || fail "left behind after the purge: $left"
for who in root player; do
  data=$(getent passwd "$who" | cut -d: -f6)/.local/share/Kestrune
  [ -s "$data/settings.ini" ] || fail "the purge took $who's data folder"
done
echo "package installed, started and removed cleanly"
INNER
# What the runs left for a person to look at, whatever the verdict.
for who in root player; do
  home=$root/$( [ $who = root ] && echo root || echo home/player )
  cp "$home/.local/share/Kestrune/x.png" "$out/x-$who.png" 2>/dev/null || true
  cp "$home/.local/share/Kestrune/kestrune_log.txt" "$out/kestrune_log-$who.txt" 2>/dev/null || true
done
cp "$root"/tmp/*.log "$root"/tmp/game-*.out "$out/" 2>/dev/null || true
exit $status
OUTER
status=$?
set -e
say "done (exit $status); screenshots and logs in $out"
exit $status
