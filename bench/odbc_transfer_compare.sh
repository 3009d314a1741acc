#!/bin/sh
# Extracts and loads N rows of items(id integer primary key, name varchar(20), city varchar(12),
# every 100th NULL, amount numeric(12,2)) of a PostgreSQL cluster started here on 127.0.0.1
# (the ODBC tests' fixture), through the ODBC layer over unixODBC and psqlODBC, beside:
#  - extraction: psql's \copy (select ...) to a file, against odbc_transfer_bench extract,
#    against a bare fetch loop over unixODBC writing the same records (the driver's floor) and
#    against `talvane` copying the table into a file;
#  - loading: a bare C loop over unixODBC with the same parameter-array size, against
#    odbc_transfer_bench load; psql's \copy ... from a file for the ratio.
# Prints each wall time with the load average, the ratios, and, when perf is there, the share
# of the samples of the load that fall in the library's own code.
#
#   bench/odbc_transfer_compare.sh [rows] [build directory]
#
# rows defaults to 1000000; the build directory to build/release (Release, benchmarks on).
# TLV_ODBC_EXTRACT_ONLY=1 stops after the extraction; TLV_ODBC_OPTIONS=1 runs the extraction
# again under each of psqlODBC's fetch options (below).
set -eu
rows=${1:-1000000}
. "$(dirname "$0")/prepare.sh"
tlv_prepare "${2:-}" odbc
cmake -S "$here" -B "$build" -DTALVANE_BENCH=ON >/dev/null
ninja -C "$build" -j "${TLV_JOBS:-3}" odbc_transfer_bench ODBCDriver_64 VHODBCDriver_64L \
  tools/talvane/talvane >/dev/null
bench="$build/bench/odbc_transfer_bench"
label_width=34

chmod 755 "$work"
server="$work/server"
mkdir "$server"
trap 'bash "$here/common/DatabaseIo/ODBC/tests/data/pgserver.sh" stop "$server"; rm -rf "$work"' EXIT INT TERM
bash "$here/common/DatabaseIo/ODBC/tests/data/pgserver.sh" start "$server" >/dev/null
port=$(cat "$server/port")
export ODBCSYSINI="$server" ODBCINI="$server/odbc.ini" PGPASSWORD=secret
sql() { psql -X -q -At -h 127.0.0.1 -p "$port" -U talvane -d talvane -v ON_ERROR_STOP=1 "$@"; }
sql -c "create table items(id integer primary key, name varchar(20) not null,
          city varchar(12), amount numeric(12,2) not null)" \
    -c "create table copy(id integer primary key, name varchar(20) not null,
          city varchar(12), amount numeric(12,2) not null)" \
    -c "insert into items select i, 'n' || lpad(((i::bigint * 7919) % $rows)::text, 7, '0'),
          case when i % 100 = 0 then null else 'city ' || (i % 37) end,
          (i * 1.25 - 5000)::numeric(12,2) from generate_series(1, $rows) i" \
    -c "vacuum analyze items"

# Extraction.
tlv_measure "psql \\copy to file" psql -X -q -At -h 127.0.0.1 -p "$port" -U talvane -d talvane \
  -c "\\copy (select id, name, city, amount from items) to '$work/psql.txt'"
tlv_measure "ODBC read statement to file" "$bench" extract "$work/records.bin"
echo "  (timed part: $(cat "$work/run.log") seconds rows)"
test "$(stat -c %s "$work/records.bin")" -eq $((rows * 58))
# The driver's floor: a bare fetch loop writing the same records.
tlv_measure "bare unixODBC fetch loop to file" "$bench" bare-extract "$work/bare.bin" 1000
echo "  (timed part: $(cat "$work/run.log") seconds rows)"
cmp "$work/bare.bin" "$work/records.bin"
rm -f "$work/bare.bin"
# The same extraction as a task of the command program: the table copied into a file.
cat >"$work/extract.task" <<TASK
/DBCONNECTION ODBC 'pgtest' USER 'talvane' 'secret' ALIAS pg
/DBINPUT pg TABLE 'public.items' ALIAS items
/DBCOLUMNSEXTRACT TABLE items id EXTRACTAS EN 11, name EXTRACTAS CHARACTER 20, city EXTRACTAS CHARACTER 12, amount EXTRACTAS EN 14
/COPY
/OUTFILE $work/talvane.out OVERWRITE
TASK
tlv_measure "talvane /DBINPUT to file" sh -c "\"$program\" <\"$work/extract.task\""
size=$(stat -c %s "$work/talvane.out")
[ "$size" -eq $((rows * 59)) ] || { echo "talvane wrote $size bytes" >&2; cat "$work/run.log" >&2; exit 1; }
# psqlODBC reads a result through a server-side cursor (UseDeclareFetch = 1, as the tests'
# data source); without it the whole result comes in one answer.
sed -i 's/^UseDeclareFetch = 1/UseDeclareFetch = 0/' "$server/odbc.ini"
tlv_measure "ODBC read, whole result at once" "$bench" extract "$work/records.bin"
echo "  (timed part: $(cat "$work/run.log") seconds rows)"
sed -i 's/^UseDeclareFetch = 0/UseDeclareFetch = 1/' "$server/odbc.ini"
# The data source's options a user sets for psqlODBC, each run by the bare fetch loop (row arrays
# of 1,000 and of 32,767 rows, the read statement's own count for these records) and by
# `talvane`, with psql again in the same run: TLV_ODBC_OPTIONS=1.
if [ "${TLV_ODBC_OPTIONS:-0}" = 1 ]; then
  cp "$server/odbc.ini" "$work/odbc.ini.fixture"
  for options in "UseDeclareFetch=1 Fetch=10000" "UseDeclareFetch=1 Fetch=100000" \
                 "UseDeclareFetch=1 Fetch=1000" "UseDeclareFetch=0" \
                 "UseDeclareFetch=0 UseServerSidePrepare=0"; do
    cp "$work/odbc.ini.fixture" "$server/odbc.ini"
    for option in $options; do
      key=${option%%=*}
      sed -i "/^$key = /d" "$server/odbc.ini"
      sed -i "/^\[pgtest\]/a $key = ${option#*=}" "$server/odbc.ini"
    done
    echo "options: $options"
    tlv_measure "  psql \\copy to file" psql -X -q -At -h 127.0.0.1 -p "$port" -U talvane \
      -d talvane -c "\\copy (select id, name, city, amount from items) to '$work/psql.txt'"
    for array in 1000 32767; do
      tlv_measure "  bare fetch loop, $array rows" "$bench" bare-extract "$work/bare.bin" "$array"
    done
    tlv_measure "  talvane /DBINPUT to file" sh -c "\"$program\" <\"$work/extract.task\""
  done
  cp "$work/odbc.ini.fixture" "$server/odbc.ini"
fi
[ "${TLV_ODBC_EXTRACT_ONLY:-0}" = 1 ] && exit 0

# Loading: the writer's own parameter-array size is given to the bare loop.
sql -c "truncate copy"
tlv_measure "ODBC write statement" "$bench" load
array=$(awk '{print $3}' "$work/run.log")
echo "  (timed part: $(cat "$work/run.log") seconds rows array-rows)"
test "$(sql -c 'select count(*) from copy')" -eq "$rows"
tlv_measure "bare unixODBC loop" "$bench" bare "$array"
echo "  (timed part: $(cat "$work/run.log") seconds rows)"
test "$(sql -c 'select count(*) from copy')" -eq "$rows"
sql -c "truncate copy"
tlv_measure "psql \\copy from file" psql -X -q -At -h 127.0.0.1 -p "$port" -U talvane \
  -d talvane -c "\\copy copy from '$work/psql.txt'"

if command -v perf >/dev/null && perf record -q -o "$work/perf.data" -g true >/dev/null 2>&1; then
  sql -c "truncate copy"
  perf record -q -o "$work/perf.data" "$bench" load >/dev/null 2>&1
  echo "perf of the load, top entries by shared object:"
  perf report -i "$work/perf.data" --sort dso --stdio 2>/dev/null | grep -v '^#' | grep -v '^$' | head -8
fi
