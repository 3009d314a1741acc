#!/usr/bin/env bash
# The PostgreSQL cluster of the ODBC tests (../../../ODBC/tests/data/pgserver.sh), which the
# Teradata wrapper stand-in loads and reads through.
#   pgserver.sh start DIR | stop DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec bash "$here/../../../ODBC/tests/data/pgserver.sh" "$@"
