#!/usr/bin/env bash
# Speed of remote sources and targets against their peers, on loopback, in one run:
#   bench/remote_bench.sh [records] [build directory]
# (default 10000000 records of 100 bytes, 1 GB; build/release, made when missing). Needs root:
# it moves into a network namespace of its own and starts sshd and vsftpd for a throwaway user
# (common/RemoteFileAccess/tests/data/servers.sh), removed at the end.
#
# Jobs, each checked against the others' output:
#   SFTP to SFTP   talvane sorts a remote file into a remote file; the peer is `sftp -b` get,
#                  `LC_ALL=C sort -s --parallel=<cores>`, `sftp -b` put.
#   SFTP read      talvane copies the remote file to a local one; the peer is `sftp -b` get.
#   FTP to FTP, FTP read   the same with vsftpd, the peer `curl`.
# Prints wall seconds of each, talvane's over the peer's, and MB/s of the reads.
set -euo pipefail
records=${1:-10000000}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/release}

if [ -z "${TLV_BENCH_INNER:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "remote_bench.sh needs root (servers, network namespace)"; exit 1; }
  if [ ! -x "$build/tools/talvane/talvane" ] || [ ! -f "$build/drivers/libRAVovizuZudide_64.so" ]; then
    (cd "$root" && export root && source tools/ccache-env.sh &&
      cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null &&
      cmake --build "$build" --target talvane RORizEzuruz_64 RAVovizuZudide_64 >/dev/null)
  fi
  exec unshare --net env TLV_BENCH_INNER=1 bash "$0" "$records" "$build"
fi

ip link set lo up
servers=$root/common/RemoteFileAccess/tests/data/servers.sh
dir=$(mktemp -d /tmp/talvane-remote-bench.XXXXXX)
trap 'bash "$servers" stop "$dir"; rm -rf "$dir"' EXIT
bash "$servers" start "$dir" >/dev/null
user=$(cat "$dir/user"); home=$(cat "$dir/home"); password=$(cat "$dir/password")
ftp=$(cat "$dir/ftp_port")
cores=$(nproc)
talvane=$build/tools/talvane/talvane
local=$dir/local; mkdir -p "$local"; chmod 0755 "$dir"; chown "$user:" "$local"

# 99 printable bytes and a line feed per record, a 10-byte key in front.
python3 - "$home/in.dat" "$records" <<'PY'
import os, sys
path, n = sys.argv[1], int(sys.argv[2])
alphabet = bytes(range(33, 127))
table = bytes(alphabet[b % 94] for b in range(256))
with open(path, 'wb') as out:
    left = n
    while left > 0:
        k = min(left, 100000)
        raw = os.urandom(99 * k).translate(table)
        out.write(b''.join(raw[i * 99:(i + 1) * 99] + b'\n' for i in range(k)))
        left -= k
PY
chown "$user:" "$home/in.dat"
bytes=$(stat -c %s "$home/in.dat")

seconds() { local start=$1 end; end=$(date +%s.%N); echo "$end - $start" | bc; }
as_user() { (cd "$home" && setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups env HOME="$home" "$@"); }
sftp_batch() { sftp -q -b - -i "$dir/oracle_key" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null "$user@127.0.0.1" >/dev/null; }

sftp_conn="/SERVERCONNECTION \"127.0.0.1\" SFTP USER \"$user\" \"$password\" ALIAS box"
ftp_conn="/SERVERCONNECTION \"127.0.0.1:$ftp\" FTP USER \"$user\" \"$password\" ALIAS box"
sort_task() {
  printf '%s\n/INFILE %s SERVERCONNECTION box STREAM LF\n/KEYS 1 CHARACTER 10\n/OUTFILE %s SERVERCONNECTION box OVERWRITE STREAM LF\n/END\n' "$1" "$home/in.dat" "$2"
}
copy_task() {
  printf '%s\n/COPY\n/INFILE %s SERVERCONNECTION box STREAM LF\n/OUTFILE %s OVERWRITE STREAM LF\n/END\n' "$1" "$home/in.dat" "$2"
}
run_talvane() { as_user "$talvane" < "$1" > "$dir/talvane.log" 2>&1 || { cat "$dir/talvane.log"; exit 1; }; }

# A first run records the server's host key.
sort_task "$sftp_conn" "$home/warm.out" > "$dir/warm.task"; run_talvane "$dir/warm.task"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A wall
sort_task "$sftp_conn" "$home/talvane_sftp.out" > "$dir/t1.task"
t=$(date +%s.%N); run_talvane "$dir/t1.task"; wall[sftp_talvane]=$(seconds "$t")
t=$(date +%s.%N)
echo "get $home/in.dat $local/in.dat" | sftp_batch
wall[sftp_get]=$(seconds "$t")
LC_ALL=C sort -s -k1.1,1.10 --parallel="$cores" -S 50% "$local/in.dat" > "$local/sorted"
echo "put $local/sorted $home/peer_sftp.out" | sftp_batch
wall[sftp_peer]=$(seconds "$t")
cmp "$home/talvane_sftp.out" "$home/peer_sftp.out"
copy_task "$sftp_conn" "$local/copied" > "$dir/t2.task"
t=$(date +%s.%N); run_talvane "$dir/t2.task"; wall[sftp_read]=$(seconds "$t")
cmp "$local/copied" "$home/in.dat"

sort_task "$ftp_conn" "$home/talvane_ftp.out" > "$dir/t3.task"
t=$(date +%s.%N); run_talvane "$dir/t3.task"; wall[ftp_talvane]=$(seconds "$t")
t=$(date +%s.%N)
curl -s -u "$user:$password" "ftp://127.0.0.1:$ftp/%2F${home#/}/in.dat" -o "$local/in2.dat"
wall[ftp_get]=$(seconds "$t")
LC_ALL=C sort -s -k1.1,1.10 --parallel="$cores" -S 50% "$local/in2.dat" > "$local/sorted2"
curl -s -u "$user:$password" -T "$local/sorted2" "ftp://127.0.0.1:$ftp/%2F${home#/}/peer_ftp.out"
wall[ftp_peer]=$(seconds "$t")
cmp "$home/talvane_ftp.out" "$home/peer_ftp.out"
copy_task "$ftp_conn" "$local/copied2" > "$dir/t4.task"
t=$(date +%s.%N); run_talvane "$dir/t4.task"; wall[ftp_read]=$(seconds "$t")
cmp "$local/copied2" "$home/in.dat"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

mb=$(echo "$bytes / 1048576" | bc -l)
printf '%d records (%.0f MiB), %d cores; load average before: %s, after: %s\n' "$records" "$mb" "$cores" "$load_before" "$load_after"
printf '%-14s %-34s %9s %10s\n' job program "wall s" "talvane/"
printf '%-14s %-34s %9.3f\n' "SFTP to SFTP" talvane "${wall[sftp_talvane]}"
printf '%-14s %-34s %9.3f %10.3f\n' "" "sftp get + sort + sftp put" "${wall[sftp_peer]}" "$(echo "${wall[sftp_talvane]} / ${wall[sftp_peer]}" | bc -l)"
printf '%-14s %-34s %9.3f %10s\n' "SFTP read" "talvane copy" "${wall[sftp_read]}" "$(printf '%.1f MB/s' "$(echo "$mb / ${wall[sftp_read]}" | bc -l)")"
printf '%-14s %-34s %9.3f %10s\n' "" "sftp get" "${wall[sftp_get]}" "$(printf '%.1f MB/s' "$(echo "$mb / ${wall[sftp_get]}" | bc -l)")"
printf '%-14s %-34s %9.3f\n' "FTP to FTP" talvane "${wall[ftp_talvane]}"
printf '%-14s %-34s %9.3f %10.3f\n' "" "curl get + sort + curl put" "${wall[ftp_peer]}" "$(echo "${wall[ftp_talvane]} / ${wall[ftp_peer]}" | bc -l)"
printf '%-14s %-34s %9.3f %10s\n' "FTP read" "talvane copy" "${wall[ftp_read]}" "$(printf '%.1f MB/s' "$(echo "$mb / ${wall[ftp_read]}" | bc -l)")"
printf '%-14s %-34s %9.3f %10s\n' "" "curl get" "${wall[ftp_get]}" "$(printf '%.1f MB/s' "$(echo "$mb / ${wall[ftp_get]}" | bc -l)")"
