#!/usr/bin/env bash
# Starts and stops the PostgreSQL cluster of the ODBC tests on 127.0.0.1.
#   pgserver.sh start DIR   initdb into DIR/pgdata (scram-sha-256), a server on a free port of
#                           127.0.0.1 with its socket in DIR and every statement logged to
#                           DIR/server.log, a role "talvane" (password "secret") owning the
#                           database "talvane"; writes DIR/port, DIR/odbcinst.ini and DIR/odbc.ini
#                           (data source "pgtest" over psqlODBC, statement-level rollback; the
#                           DB2 data sources "db2test" and "db2old" over the same database).
#   pgserver.sh stop DIR    stops the server.
# As root the server runs as the user postgres (PostgreSQL refuses root). Exits 77 when the
# PostgreSQL programs or the psqlODBC driver are missing.
set -euo pipefail
command=$1
dir=$2

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
driver=$(ls /usr/lib/*/odbc/psqlodbcw.so 2>/dev/null | head -1 || true)
as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$command" in
start)
  if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ -z "$driver" ]; then
    echo "PostgreSQL or psqlODBC is not installed" >&2
    exit 77
  fi
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; fi
  printf 'postgres-%s\n' "$RANDOM$RANDOM" > "$dir/superpass"
  chmod 644 "$dir/superpass"
  as_server_user "$bindir/initdb" -D "$dir/pgdata" -U postgres --auth=scram-sha-256 \
    --pwfile="$dir/superpass" -E UTF8 --locale=C.UTF-8 > "$dir/initdb.log" 2>&1
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
  echo "$port" > "$dir/port"
  as_server_user "$bindir/pg_ctl" -D "$dir/pgdata" -w -t 60 -l "$dir/server.log" \
    -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$dir -c log_statement=all -c fsync=off" \
    start > "$dir/pg_ctl.log" 2>&1
  PGPASSWORD=$(cat "$dir/superpass") psql -X -q -h 127.0.0.1 -p "$port" -U postgres -d postgres \
    -v ON_ERROR_STOP=1 -c "create role talvane login password 'secret'" \
    -c "create database talvane owner talvane" > /dev/null
  cat > "$dir/odbcinst.ini" <<INI
[PostgreSQL Unicode]
Description = PostgreSQL through psqlODBC
Driver = $driver
INI
  cat > "$dir/odbc.ini" <<INI
[pgtest]
Driver = PostgreSQL Unicode
Servername = 127.0.0.1
Port = $port
Database = talvane
Protocol = 7.4-2
UseDeclareFetch = 1
Fetch = 10000
INI
  # The same database as DB2 data sources of the DB2 wrapper stand-in, whose client version
  # text is the DB2Version key: new enough for column lists in loads, and one fix level older.
  for source in "db2test 08.02.0003" "db2old 08.02.0002"; do
    set -- $source
    cat >> "$dir/odbc.ini" <<INI
[$1]
Driver = PostgreSQL Unicode
Servername = 127.0.0.1
Port = $port
Database = talvane
Protocol = 7.4-2
UseDeclareFetch = 1
Fetch = 10000
DB2Version = $2
INI
  done
  ;;
stop)
  if [ -n "$bindir" ] && [ -d "$dir/pgdata" ]; then
    as_server_user "$bindir/pg_ctl" -D "$dir/pgdata" -m immediate stop > /dev/null 2>&1 || true
  fi
  ;;
*)
  echo "usage: pgserver.sh start|stop DIR" >&2
  exit 2
  ;;
esac
