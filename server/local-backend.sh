#!/usr/bin/env bash
# Kestrune throw-away local backend: a temporary PostgreSQL cluster with the schema loaded and
# the gateway in front of it, on this machine only.
#
#   server/local-backend.sh run [--port N] [--key KEY] [--tls]
#       starts everything in a new temporary folder, prints the URL and key, and waits;
#       Ctrl-C stops it and deletes the folder.
#   server/local-backend.sh start DIR [--port N] [--key KEY] [--tls]
#       starts in DIR (created, or empty) and returns; DIR/backend.env holds URL, KEY and CA.
#   server/local-backend.sh stop DIR        stops both and deletes DIR
#   server/local-backend.sh psql DIR [ARGS] SQL on the cluster as its superuser
#
# PostgreSQL listens on a Unix socket inside DIR only (no TCP); the gateway on 127.0.0.1.
# initdb refuses to run as root, so as root the cluster and the gateway run as the user
# "nobody" (the folders above DIR must let it through). --port 0 lets the gateway pick a
# free port. --tls makes a certificate authority and a certificate for 127.0.0.1 in DIR and
# serves HTTPS (the CA file is printed). Exit status 3 means this machine cannot run it
# (PostgreSQL missing, no unprivileged user).
# KES_GATEWAY names the gateway program; else build/release or build/asan is used.
set -euo pipefail
umask 077
root="$(cd "$(dirname "$0")/.." && pwd)"

die() { echo "local-backend: $*" >&2; exit 1; }
cannot() { echo "local-backend: $*" >&2; exit 3; }

pg_bin() {
  local d
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    [ -x "$d/initdb" ] && { echo "$d"; return; }
  done
  command -v initdb >/dev/null 2>&1 && { dirname "$(command -v initdb)"; return; }
  return 1
}

# Who runs the cluster: ourselves, or "nobody" when we are root.
runas=()
owner="$(id -un)"
if [ "$(id -u)" = 0 ]; then
  id nobody >/dev/null 2>&1 || cannot "running as root and there is no user 'nobody' to run PostgreSQL"
  command -v setpriv >/dev/null 2>&1 || cannot "running as root and setpriv is missing"
  # setpriv replaces itself with the program, so a recorded process id is the program's.
  runas=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  owner=nobody
fi
as_owner() { "${runas[@]}" env HOME="${TMPDIR:-/tmp}" "$@"; }

load_env() {
  [ -f "$1/.kestrune-backend" ] || die "$1 is not a local backend folder"
  # shellcheck disable=SC1091
  . "$1/backend.env"
}

cmd_psql() {
  local dir="$1"; shift
  load_env "$dir"
  as_owner "$PGBIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -U postgres -d kestrune "$@"
}

cmd_stop() {
  local dir="$1"
  [ -f "$dir/.kestrune-backend" ] || die "$dir is not a local backend folder"
  if [ -f "$dir/gateway.pid" ]; then
    local pid; pid="$(cat "$dir/gateway.pid")"
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  if [ -f "$dir/pg/postmaster.pid" ]; then
    # shellcheck disable=SC1091
    . "$dir/backend.env"
    as_owner "$PGBIN/pg_ctl" -D "$dir/pg" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

cmd_start() {
  local dir="$1"; shift
  local port=0 key="" tls=0
  while [ $# -gt 0 ]; do
    case "$1" in
      --port) port="$2"; shift 2 ;;
      --key) key="$2"; shift 2 ;;
      --tls) tls=1; shift ;;
      *) die "unknown option $1" ;;
    esac
  done
  local bin; bin="$(pg_bin)" || cannot "PostgreSQL is not installed (no initdb); bash tools/dev.sh installs it"
  local gateway="${KES_GATEWAY:-}"
  if [ -z "$gateway" ]; then
    for g in "$root/build/release/kestrune_gateway" "$root/build/asan/kestrune_gateway"; do
      [ -x "$g" ] && { gateway="$g"; break; }
    done
  fi
  if [ -z "$gateway" ]; then
    echo "local-backend: building the gateway (build/release)" >&2
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$root/build/release" --target kestrune_gateway >/dev/null
    gateway="$root/build/release/kestrune_gateway"
  fi
  [ -x "$gateway" ] || die "no gateway program at $gateway"

  mkdir -p "$dir"
  [ -z "$(ls -A "$dir")" ] || die "$dir is not empty"
  dir="$(cd "$dir" && pwd)"
  touch "$dir/.kestrune-backend"
  # PostgreSQL puts its socket here: 107 bytes at most.
  [ ${#dir} -le 80 ] || die "folder path too long for a socket: $dir"
  [ -z "$key" ] && key="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  printf '%s\n' "$key" > "$dir/api.key"
  chown -R "$owner" "$dir"
  as_owner test -w "$dir" || cannot "user $owner cannot write to $dir (is a folder above it closed?)"

  {
    echo "PGBIN='$bin'"
    echo "DIR='$dir'"
  } > "$dir/backend.env"

  as_owner "$bin/initdb" -D "$dir/pg" -U postgres --auth=trust -E UTF8 --locale=C --no-sync \
    > "$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; die "initdb failed"; }
  # A throw-away cluster: no TCP at all, no waiting for the disk.
  as_owner "$bin/pg_ctl" -D "$dir/pg" -l "$dir/postgres.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c full_page_writes=off -c max_connections=60" \
    start >/dev/null || { cat "$dir/postgres.log" >&2; die "PostgreSQL did not start"; }

  local psql=(as_owner "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -U postgres)
  "${psql[@]}" -d postgres -c "CREATE DATABASE kestrune" >/dev/null
  # The functions belong to a role without special rights; the gateway logs in as a role that
  # can only become "anon", which may only execute the tlm_* functions.
  "${psql[@]}" -d kestrune >/dev/null <<'SQL'
CREATE ROLE anon NOLOGIN;
CREATE ROLE tlm_owner NOLOGIN;
CREATE ROLE tlm_gateway LOGIN NOINHERIT;
GRANT anon TO tlm_gateway;
CREATE SCHEMA extensions;
CREATE EXTENSION pgcrypto WITH SCHEMA extensions;
REVOKE ALL ON SCHEMA extensions FROM PUBLIC;
GRANT USAGE ON SCHEMA extensions TO tlm_owner;
GRANT CREATE ON DATABASE kestrune TO tlm_owner;
GRANT CREATE ON SCHEMA public TO tlm_owner;
SQL
  "${psql[@]}" -d kestrune -c "SET ROLE tlm_owner" -f "$root/server/schema.sql" > "$dir/schema.log" 2>&1 \
    || { cat "$dir/schema.log" >&2; die "the schema did not load"; }

  local scheme=http tlsargs=() ca=""
  if [ $tls = 1 ]; then
    command -v openssl >/dev/null 2>&1 || cannot "openssl is missing"
    (
      cd "$dir"
      openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
        -subj "/CN=Kestrune local CA" -keyout ca.key -out ca.pem \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" 2>/dev/null
      openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" \
        -keyout server.key -out server.csr 2>/dev/null
      printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
      openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
        -extfile server.ext -out server.pem 2>/dev/null
      rm -f ca.key server.csr server.ext ca.srl
    ) || die "could not make the test certificate"
    chown "$owner" "$dir"/*.pem "$dir"/*.key
    chmod 644 "$dir/ca.pem"
    scheme=https
    tlsargs=(--cert "$dir/server.pem" --cert-key "$dir/server.key")
    ca="$dir/ca.pem"
  fi

  # exec all the way down, so that the recorded process id is the gateway's own.
  (exec "${runas[@]}" env HOME="${TMPDIR:-/tmp}" "$gateway" --listen "127.0.0.1:$port" \
    --db "host=$dir dbname=kestrune user=tlm_gateway" --role anon --key-file "$dir/api.key" \
    --port-file "$dir/port" "${tlsargs[@]}" > "$dir/gateway.log" 2>&1) &
  echo $! > "$dir/gateway.pid"
  for _ in $(seq 100); do
    [ -s "$dir/port" ] && break
    kill -0 "$(cat "$dir/gateway.pid")" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$dir/port" ] || { cat "$dir/gateway.log" >&2; die "the gateway did not start"; }
  local url="$scheme://127.0.0.1:$(cat "$dir/port")"
  {
    echo "URL='$url'"
    echo "KEY='$key'"
    echo "CA='$ca'"
    echo "PGHOST='$dir'"
  } >> "$dir/backend.env"

  echo "Kestrune local backend in $dir"
  echo "  URL: $url"
  echo "  key: $key"
  [ -n "$ca" ] && echo "  CA:  $ca"
  echo "In settings.ini:"
  echo "  backendUrl=$url"
  echo "  backendKey=$key"
}

case "${1:-}" in
  start) shift; [ $# -ge 1 ] || die "start needs a folder"; cmd_start "$@" ;;
  stop) shift; [ $# -ge 1 ] || die "stop needs a folder"; cmd_stop "$1" ;;
  psql) shift; [ $# -ge 1 ] || die "psql needs a folder"; cmd_psql "$@" ;;
  run)
    shift
    dir="$(mktemp -d "${TMPDIR:-/tmp}/kestrune-backend.XXXXXX")"
    chmod 755 "$dir"
    trap 'cmd_stop "$dir"; echo "local-backend: stopped"' EXIT
    trap 'exit 0' INT TERM
    port=8787
    args=()
    while [ $# -gt 0 ]; do
      case "$1" in
        --port) port="$2"; shift 2 ;;
        *) args+=("$1"); shift ;;
      esac
    done
    cmd_start "$dir" --port "$port" "${args[@]}"
    echo "Ctrl-C stops it and deletes the folder."
    while kill -0 "$(cat "$dir/gateway.pid")" 2>/dev/null; do sleep 1; done
    echo "local-backend: the gateway stopped" >&2
    ;;
  *)
    sed -n "2,21p" "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
