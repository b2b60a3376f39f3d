#!/usr/bin/env bash
# Starts or stops the throw-away PostgreSQL server of the data tests.
#   pg_server.sh start <build dir>   writes <build dir>/pg-test/conn.ini (mode 600)
#   pg_server.sh stop  <build dir>   stops the server and removes its folder
# Without PostgreSQL installed, start writes nothing and the tests skip.
set -euo pipefail
action="${1:?start or stop}"
build="${2:?build folder}"
state="$build/pg-test"
mkdir -p "$state"

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_server() {
  if [ -f "$state/server.dir" ]; then
    dir="$(cat "$state/server.dir")"
    bindir="$(cat "$state/bindir" 2>/dev/null || true)"
    if [ -n "$bindir" ] && [ -d "$dir/data" ]; then
      as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    case "$dir" in /tmp/*|"${TMPDIR:-/tmp}"/*) rm -rf "$dir" ;; esac
  fi
  rm -f "$state/server.dir" "$state/bindir" "$state/conn.ini"
}

case "$action" in
  stop)
    stop_server
    exit 0
    ;;
  start)
    stop_server
    ;;
  *)
    echo "unknown action $action" >&2
    exit 2
    ;;
esac

if ! command -v pg_config >/dev/null 2>&1; then
  echo "pg_config not found: PostgreSQL tests will skip"
  exit 0
fi
bindir="$(pg_config --bindir)"
if [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "initdb not found in $bindir: PostgreSQL tests will skip"
  exit 0
fi

dir="$(mktemp -d)"
echo "$dir" > "$state/server.dir"
echo "$bindir" > "$state/bindir"
password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
umask 077
printf '%s\n' "$password" > "$dir/pwfile"
if [ "$(id -u)" -eq 0 ]; then chown -R postgres "$dir"; fi
as_owner "$bindir/initdb" -D "$dir/data" -U velmora --auth-host=scram-sha-256 --auth-local=scram-sha-256 \
  --pwfile="$dir/pwfile" -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
rm -f "$dir/pwfile"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')"
as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
  -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$dir -c fsync=off" start >/dev/null \
  || { cat "$dir/server.log" >&2; exit 1; }
printf 'Provider=PostgreSQL;Host=127.0.0.1;Port=%s;Database=postgres;User ID=velmora;Password=%s\n' \
  "$port" "$password" > "$state/conn.ini"
chmod 600 "$state/conn.ini"
echo "PostgreSQL test server on 127.0.0.1:$port"
