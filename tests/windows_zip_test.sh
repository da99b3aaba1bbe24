#!/usr/bin/env bash
# The player's Windows zip, started as a player would: unpacked into a folder that cannot be
# written (a read-only bind mount in a private mount namespace, so even root cannot write
# there, as in "Program Files"), run in a fresh Wine prefix with --frames 5 --shot. The
# game must draw its picture and keep its settings, profile and log in
# %LOCALAPPDATA%\Kestrune; a second start with a Turkish user folder must do the same there.
#   bash windows_zip_test.sh ZIP      (inside an X server; exit 77 = skipped)
set -euo pipefail
zip=${1:?usage: windows_zip_test.sh ZIP}
if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
  echo "skipped: needs root for a private mount namespace (a read-only install folder)"
  exit 77
fi
[ -f "$zip" ] || { echo "no zip at $zip: build the package_zip target"; exit 1; }
zip=$(realpath "$zip")
work=$(mktemp -d "${TMPDIR:-/tmp}/kes-zip.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
(cd "$work" && cmake -E tar xf "$zip")
install=$work/Kestrune
[ -f "$install/kestrune.exe" ] || { echo "kestrune.exe missing from the zip"; exit 1; }
ls "$install"
# Wine's own start-up; its services must not hold the test runner's output open.
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w

# run LOCALAPPDATA-or-empty: the game from the read-only folder; the wineserver is started
# inside the namespace too, since it is the one that opens files for the game.
run() {
  LC_ALL=C.UTF-8 KES_LOCAL=$1 unshare -m bash -c '
    mount --bind "$0" "$0" && mount -o remount,bind,ro "$0"
    if touch "$0/probe" 2>/dev/null; then echo "the install folder is writable"; exit 1; fi
    cd "$0"
    args="--size 640 360 --frames 5 --shot shot.png"
    export SDL_AUDIODRIVER=dummy
    if [ -z "$KES_LOCAL" ]; then
      timeout 300 wine ./kestrune.exe $args </dev/null >/dev/null 2>&1
    else
      # Wine sets LOCALAPPDATA from its user profile for a program started from Linux; one
      # started by cmd gets the environment cmd gives it.
      timeout 300 wine cmd /c "set LOCALAPPDATA=$KES_LOCAL&& start \"\" /wait kestrune.exe $args" \
        </dev/null >/dev/null 2>&1
    fi
    status=$?
    wineserver -k >/dev/null 2>&1 || true
    exit $status' "$install"
}

check() {  # folder: what the game must have left there
  local dir=$1 f
  for f in shot.png settings.ini profile.dat kestrune_log.txt; do
    [ -s "$dir/$f" ] || { echo "missing $dir/$f"; ls -la "$dir" || true; exit 1; }
  done
  head -c 8 "$dir/shot.png" | od -An -c | grep -q 'P   N   G' || { echo "shot.png is no PNG"; exit 1; }
  grep -q '^name=Oyuncu$' "$dir/settings.ini" || { echo "settings.ini:"; cat "$dir/settings.ini"; exit 1; }
  grep -q 'kare 5 cizildi' "$dir/kestrune_log.txt" || { echo "log:"; cat "$dir/kestrune_log.txt"; exit 1; }
  echo "ok: $dir"
}

run ""
local_dir=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local 2>/dev/null | head -n 1)
check "$local_dir/Kestrune"
if ls "$install"/*.ini "$install"/*.dat >/dev/null 2>&1; then echo "the game wrote into its install folder"; exit 1; fi
# Shot for a look at what the zip's game drew.
[ -z "${KES_ZIP_SHOT:-}" ] || cp "$local_dir/Kestrune/shot.png" "$KES_ZIP_SHOT"

# A user folder with Turkish letters (UTF-16 on the Windows side).
user=$(basename "$(dirname "$(dirname "$local_dir")")")
run "C:\\users\\$user\\AppData\\Local\\Çağrı Öztürk"
check "$local_dir/Çağrı Öztürk/Kestrune"
