#!/usr/bin/env bash
# Load figures of the backend gateway on this machine: requests per second and latency of
# tlm_room_poll and tlm_login through the gateway (wrk on loopback), the same poll run
# straight against PostgreSQL (pgbench) to show the database's share, and the CPU time each
# process used. Starts a throw-away backend (server/local-backend.sh) and removes it again.
#
#   bash bench/gateway_load.sh [SECONDS] [CONNECTIONS]
#
# Uses build/release/kestrune_gateway (built when missing). Every request goes to 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-10}
conns=${2:-16}
rooms=1000

command -v wrk >/dev/null || { echo "wrk is missing (bash tools/dev.sh installs it)" >&2; exit 1; }
if [ ! -x build/release/kestrune_gateway ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/release --target kestrune_gateway >/dev/null
fi

dir="$(mktemp -d "${TMPDIR:-/tmp}/kestrune-bench.XXXXXX")"
chmod 755 "$dir"
lua_poll="" lua_login="" pgb=""
trap 'bash server/local-backend.sh stop "$dir" >/dev/null 2>&1 || true; rm -f "$lua_poll" "$lua_login" "$pgb"' EXIT
KES_GATEWAY="$PWD/build/release/kestrune_gateway" bash server/local-backend.sh start "$dir" --port 0 >/dev/null
# shellcheck disable=SC1091
. "$dir/backend.env"
sql() { bash server/local-backend.sh psql "$dir" -At -c "$1"; }

# A thousand hosts with a session and a room each, made directly (no bcrypt), and one account
# with a real password for the log-in run.
sql "INSERT INTO tlm.users (username, pass_hash) SELECT 'bench' || g, 'x' FROM generate_series(1, $rooms) g;
     INSERT INTO tlm.sessions (token_hash, user_id, expires_at)
       SELECT sha256(convert_to('benchtoken' || id, 'UTF8')), id, now() + interval '1 day' FROM tlm.users;
     INSERT INTO tlm.rooms (user_id, name, map, humans, max_players, kill_limit, mode, locked, ip, port)
       SELECT id, 'Oda ' || id, 1, 1, 10, 30, 0, false, '203.0.113.1', 27015 FROM tlm.users;
     ANALYZE;" >/dev/null
curl -s -o /dev/null -H "Content-Type: application/json" -H "apikey: $KEY" -H "Authorization: Bearer $KEY" \
  "$URL/rest/v1/rpc/tlm_register" -d '{"p_user":"Yuk_testi","p_pass":"gizli"}'

lua_poll="$(mktemp)"
cat > "$lua_poll" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["apikey"] = "$KEY"
wrk.headers["Authorization"] = "Bearer $KEY"
local n = math.random($rooms)
request = function()
  n = n % $rooms + 1
  return wrk.format(nil, "/rest/v1/rpc/tlm_room_poll", nil,
                    '{"p_token":"benchtoken' .. n .. '","p_humans":3}')
end
LUA
lua_login="$(mktemp)"
cat > "$lua_login" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["apikey"] = "$KEY"
wrk.headers["Authorization"] = "Bearer $KEY"
wrk.path = "/rest/v1/rpc/tlm_login"
wrk.body = '{"p_user":"Yuk_testi","p_pass":"gizli"}'
LUA

gw_pid="$(cat "$dir/gateway.pid")"
pm_pid="$(head -1 "$dir/pg/postmaster.pid")"
hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
# CPU ticks used so far by the gateway, and by the cluster's processes.
gw_cpu() { ticks "$gw_pid"; }
pg_cpu() {
  local t=0 p
  for p in "$pm_pid" $(pgrep -P "$pm_pid" || true); do t=$((t + $(ticks "$p"))); done
  echo "$t"
}
run() {
  local title="$1"; shift
  echo "== $title"
  local g0 p0 g1 p1 out n
  g0=$(gw_cpu); p0=$(pg_cpu)
  out="$(/usr/bin/time -f "wrk itself: %U s user, %S s system" "$@" 2>&1)"
  g1=$(gw_cpu); p1=$(pg_cpu)
  echo "$out"
  n=$(echo "$out" | awk '/requests in/ {print $1}')
  awk -v g=$((g1 - g0)) -v p=$((p1 - p0)) -v hz="$hz" -v n="$n" 'BEGIN {
    printf "CPU: gateway %.1f s, PostgreSQL %.1f s; per request %.0f us + %.0f us\n",
           g / hz, p / hz, g / hz / n * 1e6, p / hz / n * 1e6 }'
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the runs"
run "tlm_room_poll, $conns kept-alive connections, $rooms rooms" \
  wrk -t2 -c"$conns" -d"${secs}s" --latency -s "$lua_poll" "$URL"
run "tlm_room_poll, a new connection per request (as the game calls)" \
  wrk -t2 -c"$conns" -d"${secs}s" --latency -H "Connection: close" -s "$lua_poll" "$URL"
run "tlm_login (bcrypt cost 10), 4 connections" \
  wrk -t2 -c4 -d"${secs}s" --latency -s "$lua_login" "$URL"

# The poll without HTTP: the function called straight over the cluster's socket.
pgb="$(mktemp)"
cat > "$pgb" <<SQL
\set id random(1, $rooms)
SELECT public.tlm_room_poll('benchtoken' || :id, 3);
SQL
chmod 644 "$pgb"
echo "== tlm_room_poll straight in PostgreSQL (pgbench, $conns clients, prepared)"
if [ "$(id -u)" = 0 ]; then as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME=/tmp); else as=(); fi
"${as[@]}" "$PGBIN/pgbench" -n -h "$dir" -U postgres -M prepared -c "$conns" -j 2 -T "$secs" -f "$pgb" kestrune \
  | grep -E "tps|latency average|number of transactions actually"
