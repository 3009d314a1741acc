#!/usr/bin/env bash
# Runs the command program on generated inputs: fixed records in blocks with junk block tails;
# stream records cut at their maximum length, a last line without its terminator and leading NUL
# bytes; mainframe variable blocks, a spanned record and a negative variable header; writes that
# meet a full device or the file-size limit fail the run and leave no output behind; input
# transfers follow VARNHOLT_MAX_IO_SIZE (seen with strace) and the sorted output is GNU sort's.
# Usage: input_records_test.sh <talvane program>
set -u
talvane=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() {
  echo "failed: $*" >&2
  failures=$((failures + 1))
}

run() {
  "$talvane" /NOPRODUCTID "$@" </dev/null 2>err
}

# Fixed records in 4096-byte blocks (BLOCKSIZE): 2 blocks of 40 records of 100 bytes and 96 junk
# bytes each; the sort outputs exactly the 80 records, never the junk.
python3 - <<'EOF'
records = [('%05d-r%02d' % ((n * 7919) % 100000, n)).ljust(100, '.') for n in range(80)]
blocks = b''.join(''.join(records[b * 40:(b + 1) * 40]).encode() + b'#' * 96 for b in range(2))
open('blocked.dat', 'wb').write(blocks)
open('blocked.expected', 'wb').write(''.join(sorted(records, key=lambda r: r[:5])).encode())
EOF
run /INFILE blocked.dat 100 FIXED BLOCKSIZE 4096 /KEYS 1 CHARACTER 5 /OUTFILE blocked.out 100 FIXED
status=$?
[ "$status" -eq 0 ] || fail "blocked fixed: exit status $status"
cmp -s blocked.expected blocked.out || fail "blocked fixed: output is not the 80 records in key order"

# Stream records of at most 8 bytes: 8 bytes stay whole, 9 are cut to 8 with RTRNC (39); NUL
# bytes where a record begins are passed over; a last line without LF gives TERMMISSING (987)
# and is still delivered.
printf '12345678\n123456789\n\0\0abc\nxyz' >stream.dat
run /INFILE stream.dat 8 STREAM /KEYS 1 CHARACTER 3 /OUTFILE stream.out STREAM LF
status=$?
[ "$status" -eq 1 ] || fail "stream: exit status $status, expected 1 (warnings)"
printf '12345678\n12345678\nabc\nxyz\n' | cmp -s - stream.out || fail "stream: records $(od -c stream.out)"
grep -q '(RTRNC) record 2 from source stream.dat (length 9) is truncated to the maximum length (8)' err ||
  fail "stream: no RTRNC for the 9-byte record"
grep -q '(TERMMISSING) record terminator is missing for the last record of source stream.dat' err ||
  fail "stream: no TERMMISSING for the last line"

# An over-long last line without LF is delivered cut when it begins; at the end of the input it
# gets TERMMISSING and then its RTRNC with its number and full length, once, whether it ends in the
# first buffer or runs over several reads (3 MB), sorted with phase 1 serial and parallel, and
# copied. Ended by its LF it gets only its RTRNC.
printf 'abc\n%s' "$(head -c 50 /dev/zero | tr '\0' z)" >overlong50.dat
{ printf 'abc\n'; head -c 3000000 /dev/zero | tr '\0' z; } >overlong3000000.dat
printf 'abc\n%s\n' "$(head -c 50 /dev/zero | tr '\0' z)" >overlong-lf.dat
for length in 50 3000000 lf; do
  file=overlong$length.dat
  [ "$length" = lf ] && file=overlong-lf.dat && length=50
  for how in sort:0 sort:1234 copy:0; do
    what="over-long last line ($file, $how)"
    rm -f overlong.out
    if [ "${how%%:*}" = copy ]; then
      run /COPY /INFILE $file 8 STREAM /OUTFILE overlong.out STREAM LF
    else
      VARNHOLT_ULTRA=${how#*:} run /INFILE $file 8 STREAM /KEYS 1 CHARACTER 3 /OUTFILE overlong.out STREAM LF
    fi
    status=$?
    [ "$status" -eq 1 ] || fail "$what: exit status $status, expected 1 (warnings)"
    printf 'abc\nzzzzzzzz\n' | cmp -s - overlong.out || fail "$what: records $(od -An -c overlong.out | head -3)"
    [ "$(grep -c "(RTRNC) record 2 from source $file (length $length) is truncated to the maximum length (8)" err)" -eq 1 ] ||
      fail "$what: RTRNC $(grep -c RTRNC err) times, expected once with length $length"
    termmissing=$(grep -c "(TERMMISSING) record terminator is missing for the last record of source $file" err)
    if [ "$file" = overlong-lf.dat ]; then
      [ "$termmissing" -eq 0 ] || fail "$what: TERMMISSING for a line ended by its LF"
    else
      [ "$termmissing" -eq 1 ] || fail "$what: TERMMISSING $termmissing times, expected once"
      grep -A1 TERMMISSING err | grep -q RTRNC || fail "$what: RTRNC does not follow TERMMISSING"
    fi
  done
done

# Mainframe variable blocks: a record spanning three blocks is delivered once with its summed
# length; a block length of 32760 is accepted, 32761 stops the run with UVDCRTD (2168).
python3 - <<'EOF'
import struct
def rdw(data, code): return struct.pack('>H', len(data) + 4) + bytes([code, 0]) + data
def block(segments): return struct.pack('>H', len(segments) + 4) + b'\0\0' + segments
open('span.dat', 'wb').write(block(rdw(b'one', 0) + rdw(b'abc', 1)) + block(rdw(b'defg', 3)) +
                             block(rdw(b'hi', 2) + rdw(b'xy', 0)) + block(rdw(b'last', 0)))
open('block32760.dat', 'wb').write(block(rdw(b'R' * (32760 - 8), 0)))
open('block32761.dat', 'wb').write(struct.pack('>H', 32761) + b'\0\0' + rdw(b'Q' * (32761 - 8), 0))
EOF
run /INFILE span.dat MAINFRAMEVARIABLE /KEYS 1 CHARACTER 2 /OUTFILE span.out STREAM LF
status=$?
[ "$status" -eq 0 ] || fail "spanned: exit status $status"
printf 'abcdefghi\nlast\none\nxy\n' | cmp -s - span.out || fail "spanned: records $(cat span.out)"
run /INFILE block32760.dat MAINFRAMEVARIABLE /KEYS 1 CHARACTER 2 /OUTFILE block32760.out STREAM LF
status=$?
[ "$status" -eq 0 ] && [ "$(wc -c <block32760.out)" -eq 32753 ] || fail "32760-byte block: status $status"
run /INFILE block32761.dat MAINFRAMEVARIABLE /KEYS 1 CHARACTER 2 /OUTFILE block32761.out STREAM LF
status=$?
[ "$status" -eq 2 ] || fail "32761-byte block: exit status $status, expected 2"
grep -q '(UVDCRTD) source file block32761.dat cannot be interpreted as having unblocked variable data' err ||
  fail "32761-byte block: no UVDCRTD"

# A 2-byte record header of -1 in unblocked variable input: INVLN (25); the output the failing
# run created is gone.
printf '\x00\x01a\xff\xffzz' >negative.dat
run /INFILE negative.dat VARIABLE /KEYS 1 CHARACTER 1 /OUTFILE negative.out STREAM LF
status=$?
[ "$status" -eq 2 ] || fail "header -1: exit status $status, expected 2"
grep -q '(INVLN) the record length (-1) for record 2 is invalid' err || fail "header -1: no INVLN"
[ -e negative.out ] && fail "header -1: the created output is left behind"

# A full device: the operator cannot be asked (no terminal), so the answer is no and OFEXH
# (201) ends the run.
seq -w 1 20000 >numbers.dat
run /INFILE numbers.dat STREAM LF /KEYS 1 CHARACTER 5 /OUTFILE /dev/full STREAM LF
status=$?
[ "$status" -eq 2 ] || fail "disk full: exit status $status, expected 2"
grep -q '(OFEXH) a disk-full error occurred while writing to target file "/dev/full"' err ||
  fail "disk full: no OFEXH"

# The file-size limit (a real RLIMIT_FSIZE of 8 KiB): FSLIM (520), and the output the run
# created is removed.
(ulimit -f 8 && run /INFILE numbers.dat STREAM LF /KEYS 1 CHARACTER 5 /OUTFILE limited.out STREAM LF)
status=$?
[ "$status" -eq 2 ] || fail "size limit: exit status $status, expected 2"
grep -q '(FSLIM) unable to write to target file "limited.out"; file size limit exceeded' err ||
  fail "size limit: no FSLIM"
[ -e limited.out ] && fail "size limit: the created output is left behind"

# Input transfers: 4 MiB at most by default, 1 MiB with VARNHOLT_MAX_IO_SIZE=0 (any value below
# 1), n MiB with n; the output is GNU sort's every time.
head -c 9000000 /dev/zero | tr '\0' 'q' | fold -w 99 | awk '{ printf "%05d%s\n", (NR * 7919) % 100000, substr($0, 6) }' >wide.dat
LC_ALL=C sort -s -k1.1,1.5 wide.dat >wide.expected
if strace -f -o /dev/null true 2>/dev/null; then
  for setting in unset 0 2; do
    rm -f wide.out
    if [ "$setting" = unset ]; then
      env -u VARNHOLT_MAX_IO_SIZE strace -f -e trace=openat,read,pread64 -o trace "$talvane" /NOPRODUCTID \
        /INFILE wide.dat STREAM LF /KEYS 1 CHARACTER 5 /OUTFILE wide.out STREAM LF </dev/null 2>err
      expected=4194304
    else
      VARNHOLT_MAX_IO_SIZE=$setting strace -f -e trace=openat,read,pread64 -o trace "$talvane" /NOPRODUCTID \
        /INFILE wide.dat STREAM LF /KEYS 1 CHARACTER 5 /OUTFILE wide.out STREAM LF </dev/null 2>err
      expected=$((setting < 1 ? 1048576 : setting * 1048576))
    fi
    cmp -s wide.expected wide.out || fail "transfers ($setting): output differs from GNU sort"
    # The largest read of any descriptor the input was opened on.
    fds=$(grep -E 'openat\(AT_FDCWD, "wide.dat"' trace | grep -oE '= [0-9]+$' | awk '{print $2}' | sort -u)
    largest=0
    for fd in $fds; do
      n=$(grep -E "(pread64|read)\($fd, " trace | grep -oE '\) = [0-9]+$' | awk '{print $3}' | sort -n | tail -1)
      [ -n "$n" ] && [ "$n" -gt "$largest" ] && largest=$n
    done
    [ "$largest" -eq "$expected" ] || fail "transfers ($setting): largest read $largest, expected $expected"
  done
else
  echo "strace cannot trace here: transfer sizes not checked"
fi

# The key end, with phase 1 serial (VARNHOLT_ULTRA=0) and parallel (1234) and the same output
# from both. Under a one-byte number key in position 3, which may not be padded, records of 1
# and 2 bytes cannot be keyed: SHKEY (189) for each, counted as deleted. With /PADKEY "~" every
# key part may be padded: short records are kept and compare as if padded with "~" (0x7E), so
# they sort between the keys 0x7D and 0x7F, in input order; the character key in positions 1-2
# pads them too. Small files in both organisations, then a variable file sorted in 1 MiB through
# sortwork, so that the padded records also pass the sortwork files and the merge.
python3 - <<'EOF'
import locale, random, struct
locale.setlocale(locale.LC_ALL, '')
# The statistics group thousands with the locale's separator, a comma where it has none.
separator = locale.localeconv()['thousands_sep'] or ','
def write(name, records):
    open(name + '.var', 'wb').write(b''.join(struct.pack('>H', len(r)) + r for r in records))
    open(name + '.lf', 'wb').write(b''.join(r + b'\n' for r in records))
    short = [r for r in records if len(r) < 3]
    # The counts as the statistics show them, with thousands separators.
    counts = '{:,} {:,}'.format(len(short), sum(map(len, short))).replace(',', separator)
    open(name + '.short', 'w').write(counts + '\n')
    keyed = sorted((r for r in records if len(r) >= 3), key=lambda r: (r[2], r[:2]))
    padded = sorted(records, key=lambda r: ((r + b'~~~')[2], (r + b'~~')[:2]))
    open(name + '.keyed', 'wb').write(b''.join(r + b'\n' for r in keyed))
    open(name + '.padded', 'wb').write(b''.join(r + b'\n' for r in padded))
write('keyend', [b'BB', b'AA\x7d', b'CC\x7f', b'D', b'EEEE\x01', b'A~', b'AB\x7e'])
rng = random.Random(7)
large = []
for n in range(60000):
    r = bytearray(rng.choices(b'ABCDEFGH', k=rng.choice([1, 2] + [3, 4, 7, 12] * 6)))
    if len(r) >= 3:
        r[2] = rng.choice(b'\x01\x7d\x7e\x7f\x80')
    large.append(bytes(r))
write('keyend-large', large)
EOF
for ultra in 0 1234; do
  for organisation in var:VARIABLE lf:STREAM; do
    suffix=${organisation%%:*}
    format=${organisation#*:}
    [ "$format" = STREAM ] && format="STREAM LF"
    for pad in keyed padded; do
      what="key end ($suffix, $pad, VARNHOLT_ULTRA=$ultra)"
      rm -f keyend.out
      if [ "$pad" = padded ]; then
        VARNHOLT_ULTRA=$ultra run /PADKEY '"~"' /INFILE keyend.$suffix $format \
          /KEYS 3 UINTEGER 1, 1 CHARACTER 2 /OUTFILE keyend.out STREAM LF /STATISTICS
      else
        VARNHOLT_ULTRA=$ultra run /INFILE keyend.$suffix $format \
          /KEYS 3 UINTEGER 1, 1 CHARACTER 2 /OUTFILE keyend.out STREAM LF /STATISTICS
      fi
      status=$?
      cmp -s keyend.$pad keyend.out || fail "$what: records $(od -An -c keyend.out)"
      if [ "$pad" = keyed ]; then
        [ "$status" -eq 1 ] || fail "$what: exit status $status, expected 1 (warnings)"
        [ "$(grep -c '(SHKEY) record is too short (2) to contain a number sort, merge or join field; it is discarded' err)" -eq 2 ] &&
          [ "$(grep -c '(SHKEY) record is too short (1) to contain' err)" -eq 1 ] ||
          fail "$what: SHKEY $(grep -c SHKEY err) times, expected 3"
        grep -Eq 'Input records deleted: +3 ' err || fail "$what: deleted records not 3"
      else
        [ "$status" -eq 0 ] || fail "$what: exit status $status"
        grep -q SHKEY err && fail "$what: SHKEY for a padded record"
      fi
    done
  done
  read -r short shortBytes <keyend-large.short
  for pad in keyed padded; do
    what="key end through sortwork ($pad, VARNHOLT_ULTRA=$ultra)"
    rm -f keyend-large.out
    if [ "$pad" = padded ]; then
      VARNHOLT_ULTRA=$ultra run /MEMORY 1 MEGABYTES /WORKSPACE "$work" /PADKEY '"~"' \
        /INFILE keyend-large.var VARIABLE /KEYS 3 UINTEGER 1, 1 CHARACTER 2 \
        /OUTFILE keyend-large.out STREAM LF /STATISTICS
    else
      VARNHOLT_ULTRA=$ultra run /MEMORY 1 MEGABYTES /WORKSPACE "$work" \
        /INFILE keyend-large.var VARIABLE /KEYS 3 UINTEGER 1, 1 CHARACTER 2 \
        /OUTFILE keyend-large.out STREAM LF /STATISTICS
      grep -Eq "Input records deleted: +$short +Input data deleted \(bytes\): +$shortBytes\$" err ||
        fail "$what: deleted records not $short ($shortBytes bytes)"
    fi
    cmp -s keyend-large.$pad keyend-large.out || fail "$what: output differs from the expected order"
    grep -Eq 'Workspace used \(bytes\): +[1-9]' err || fail "$what: no sortwork used"
    cp keyend-large.out keyend-large.$pad.$ultra
  done
done
for pad in keyed padded; do
  cmp -s keyend-large.$pad.0 keyend-large.$pad.1234 ||
    fail "key end through sortwork ($pad): serial and parallel phase 1 differ"
done

[ "$failures" -eq 0 ] && echo "all checks passed"
exit "$failures"
