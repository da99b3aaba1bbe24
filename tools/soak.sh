#!/usr/bin/env bash
# Kestrune's long soaks, run by "tools/dev.sh soak" inside a network namespace of their own
# (only its loopback is up) with the sanitizer build in build/asan:
#   1. the match runner plays every mode on each of its maps for MINUTES simulated minutes
#      (30) at full speed: its figures, the resident memory after the warm-up and at the end,
#      and every sanitizer report;
#   2. a dedicated host with a full room of bots and four headless clients behind a line of
#      10 % loss and 100 ms delay for HOST_SECONDS (600): the host's own CPU figure once a
#      minute, the players connected, the snapshots each client got, leak reports.
# Usage: tools/soak.sh BUILD_DIR [MINUTES [HOST_SECONDS]]; 0 skips a part. Logs stay in
# BUILD_DIR/soak, or in $KES_SOAK_OUT.
set -uo pipefail

build=$1
minutes=${2:-30}
host_seconds=${3:-600}
clients=4
line="loss=10%,delay=100"
out=${KES_SOAK_OUT:-$build/soak}
rm -rf "$out"
mkdir -p "$out"

ip link set lo up

# A freed block waits in a 16 MiB quarantine rather than the default 256 MiB, so the
# quarantine fills during the warm-up and does not read as growth after it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:quarantine_size_mb=16
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0

reports() {
  grep -cE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$@" | awk -F: '{n += $NF} END {print n + 0}'
}

failed=0

if [ "$minutes" -gt 0 ]; then
  echo "== match runner: $minutes simulated minutes of each mode on each of its maps, 32 players"
  start=$(date +%s)
  "$build/matchrun" --check --minutes "$minutes" --players 32 2>"$out/matchrun.err" | tee "$out/matchrun.log" |
    grep --line-buffered -E "^(soak|summary|matchrun)"
  status=${PIPESTATUS[0]}
  n=$(reports "$out/matchrun.err")
  echo "match runner: exit $status, wall $(($(date +%s) - start)) s, sanitizer reports $n"
  if [ "$status" != 0 ] || [ "$n" != 0 ]; then
    failed=1
    grep -vE "^soak|GROWING" "$out/matchrun.log" | grep -E "NAN|LEFT|unfinished|differently" | head
    head -40 "$out/matchrun.err"
  fi
fi

if [ "$host_seconds" -gt 0 ]; then
  echo "== dedicated host: 32 places, bots filling them, $clients clients behind $line, $host_seconds s"
  fifo=$out/host.in
  mkfifo "$fifo"
  "$build/kestrune-host" --team-size 16 --seconds $((host_seconds + 120)) <"$fifo" >"$out/host.log" 2>&1 &
  host=$!
  exec 3>"$fifo"
  sleep 2
  pids=()
  for i in $(seq 1 "$clients"); do
    "$build/netclient" --connect 127.0.0.1:27015 --seconds $((host_seconds + 30)) --impair "$line,seed=$i" \
      --name "Soak$i" >"$out/client$i.log" 2>&1 &
    pids+=($!)
  done
  # The host's own figure ("status"): CPU ms a second over the last minute, players and bots;
  # the clients play on half a minute longer, so the last figure still counts them.
  for m in $(seq 1 $((host_seconds / 60))); do
    sleep 59
    echo status >&3
    sleep 1
    grep "islemci" "$out/host.log" | tail -1 | sed "s/^/minute $m: /"
  done
  connected=0
  for i in $(seq 1 "$clients"); do
    if wait "${pids[$((i - 1))]}"; then connected=$((connected + 1)); fi
    grep -E "^netclient: [^0-9]" "$out/client$i.log" | tail -1 |
      sed -E "s/^netclient: ([^;]*); played ([^;]*);.*snapshots [0-9]+ \(([^)]*)\).*/client $i: \1, played \2, snapshots \3/"
  done
  echo quit >&3
  exec 3>&-
  wait "$host"
  hstatus=$?
  n=$(reports "$out/host.log" "$out"/client*.log)
  echo "dedicated host: exit $hstatus, clients connected at the end $connected of $clients, sanitizer and leak reports $n"
  if [ "$hstatus" != 0 ] || [ "$n" != 0 ] || [ "$connected" != "$clients" ]; then
    failed=1
    grep -hE -A30 "ERROR:|runtime error:" "$out/host.log" "$out"/client*.log | head -60
  fi
fi
echo "logs: $out"
exit $failed
