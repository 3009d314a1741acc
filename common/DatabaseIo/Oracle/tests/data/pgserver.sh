#!/usr/bin/env bash
# The PostgreSQL cluster of the ODBC tests (../../../ODBC/tests/data/pgserver.sh), with peer
# authentication on its Unix socket for the Oracle stand-in's external logons: the process's
# operating-system user logs on as the role of the same name, without a password.
#   pgserver.sh start DIR | stop DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
odbc="$here/../../../ODBC/tests/data/pgserver.sh"
bash "$odbc" "$@"
if [ "$1" = start ]; then
  dir=$2
  bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  as_server_user() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
  }
  hba="$dir/pgdata/pg_hba.conf"
  as_server_user bash -c "{ echo 'local all all peer'; cat '$hba'; } > '$hba.new' && mv '$hba.new' '$hba'"
  as_server_user "$bindir/pg_ctl" -D "$dir/pgdata" reload > /dev/null
fi
