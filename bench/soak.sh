#!/usr/bin/env bash
# Soak run of the command program under faults: many sorts, each with a random signal at a random
# time (or none) and, where a small tmpfs can be mounted, a random chance of a full file system
# for the output or the sortwork. After every run it looks for files left in the work folder and
# for an output that is neither the old content (or no file, for a new target) nor the complete
# sorted records, and for the temporary file of the target, which only SIGKILL may leave. Prints one line per finding and a summary; exits 1 when anything was found.
#
# Usage: bench/soak.sh [rounds] [talvane program]
#   rounds   number of sorts (default 200)
#   program  the command program (default build/release/tools/talvane/talvane)
# Needs GNU sort (the expected output) and, for the full-disk cases, root to mount a tmpfs.
set -u

rounds=${1:-200}
talvane=${2:-build/release/tools/talvane/talvane}
talvane=$(realpath "$talvane")
[ -x "$talvane" ] || { echo "no command program at $talvane" >&2; exit 2; }

root=$(mktemp -d /tmp/talvane-soak.XXXXXX)
small="$root/small"
mkdir -p "$small" "$root/work" "$root/out"
cleanup() {
  mountpoint -q "$small" && umount "$small"
  rm -rf "$root"
}
trap cleanup EXIT

# 200,000 records of 40 bytes: big enough that most sorts spill to sortwork with 1 MB of memory.
awk 'BEGIN { srand(45); for (i = 0; i < 200000; i++)
       printf "%08d %s %06d\n", int(rand() * 100000000), "abcdefghijklmnopqrstuvw", i }' \
  > "$root/in.dat"
LC_ALL=C sort -s -k1.1,1.8 "$root/in.dat" > "$root/expected"
printf 'old content that a failed run must leave whole\n' > "$root/old"

tmpfs=0
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=512k tmpfs "$small" 2>/dev/null; then
  tmpfs=1
else
  echo "note: no tmpfs could be mounted; the full-disk cases are left out"
fi

signals=(none none INT TERM HUP QUIT USR1 USR2 ALRM PIPE XCPU RTMIN KILL)
findings=0
completed=0
stopped=0
killed_residue=0
RANDOM=45
for ((round = 1; round <= rounds; round++)); do
  sig=${signals[RANDOM % ${#signals[@]}]}
  delay=$(printf '0.%03d' $((RANDOM % 1000)))
  [ $((RANDOM % 3)) = 0 ] && delay="1.$(printf '%03d' $((RANDOM % 1000)))"
  # Where the output and the sortwork go: the small disk now and then, when there is one.
  outdir="$root/out"
  workdir="$root/work"
  place=normal
  if [ "$tmpfs" = 1 ]; then
    case $((RANDOM % 4)) in
      0) outdir="$small"; place=full-output ;;
      1) workdir="$small"; place=full-sortwork ;;
    esac
  fi
  out="$outdir/out.dat"
  replace=$((RANDOM % 2))
  rm -f "$out"
  if [ "$replace" = 1 ]; then
    cp "$root/old" "$out"
    options="/OUTFILE $out OVERWRITE"
  else
    options="/OUTFILE $out"
  fi
  # shellcheck disable=SC2086
  TMPDIR="$workdir" "$talvane" /INFILE "$root/in.dat" STREAM LF /FIELDS f1 1 CHARACTER 8 \
    /KEYS f1 /MEMORY 1 MEGABYTES $options < /dev/null > "$root/log" 2>&1 &
  child=$!
  if [ "$sig" != none ]; then
    sleep "$delay"
    kill -s "$sig" "$child" 2>/dev/null
  fi
  wait "$child"
  status=$?
  what="round $round: signal $sig after ${delay}s, $place, $([ "$replace" = 1 ] && echo overwrite || echo new target), exit $status"
  left=$(ls -A "$workdir" | grep -v '^out.dat$')
  if [ -n "$left" ]; then
    echo "$what: left in the work folder: $left"
    findings=$((findings + 1))
    rm -f "$workdir"/T\$* 2>/dev/null
  fi
  # The temporary file of the target written aside: only SIGKILL, which nothing can catch, may
  # leave it.
  aside=$(cd "$outdir" && ls -A | grep '^\.out\.dat\..*\.tlv$')
  if [ -n "$aside" ]; then
    if [ "$sig" = KILL ]; then
      killed_residue=$((killed_residue + 1))
    else
      echo "$what: the target's temporary file is left: $aside"
      findings=$((findings + 1))
    fi
    (cd "$outdir" && rm -f $aside)
  fi
  if [ -e "$out" ] && cmp -s "$out" "$root/expected"; then
    completed=$((completed + 1))
    if [ "$status" -ge 2 ]; then
      echo "$what: failure reported but the output is complete"
    fi
  elif [ "$replace" = 1 ] && [ -e "$out" ] && cmp -s "$out" "$root/old"; then
    stopped=$((stopped + 1))
  elif [ "$replace" = 0 ] && [ ! -e "$out" ]; then
    stopped=$((stopped + 1))
  else
    echo "$what: the output is neither the old content nor the complete sorted records" \
         "($(stat -c %s "$out" 2>/dev/null || echo no) bytes)"
    grep -h '(' "$root/log" | tail -2 | sed 's/^/    /'
    findings=$((findings + 1))
  fi
  if [ "$status" = 0 ] && ! cmp -s "$out" "$root/expected"; then
    echo "$what: success reported but the output is not the sorted records"
    findings=$((findings + 1))
  fi
  rm -f "$out" "$small"/* 2>/dev/null
done
echo "soak: $rounds runs, $completed complete, $stopped stopped cleanly," \
     "$killed_residue temporary targets left by SIGKILL, $findings findings"
[ "$findings" = 0 ]
