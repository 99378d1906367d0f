#!/usr/bin/env bash
# Times whole printing processes side by side: vorl-print of one or more
# build trees and Ghostscript's PCL XL device (pxlcolor, 600 dpi) on the
# PostScript twin of the same document. The programs run one after the other
# in every round, so that load on the machine falls on all of them alike; the
# best round of each counts.
#
#   bench/print/side-by-side.sh [--runs R] [--build NAME=DIR]... [--no-gs] PAGES...
#
# --build names a build tree (default: this tree's build/default as "vorl");
# give it twice to set a tree before a change against one after it (a copy
# of a build tree works when its packages/*.json name the copy's files). Each
# PAGES makes its documents with make-documents.sh under build/print-speed.
# Every timed run writes its stream as a new file: the one of the round
# before is deleted before the timer starts, for every program alike.
# Printed per program and page count: the best wall time, the least CPU time
# (user + system) with that run's user and system time, peak memory, the
# stream's size, and the median wall and CPU time of the rounds; then each
# further page's cost from the smallest and largest page counts, and the
# ratios against the first program (best and median).
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/print/common.sh
runs=5
builds=()
with_gs=1
pages=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --build) builds+=("$2"); shift 2 ;;
    --no-gs) with_gs=0; shift ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    -*) echo "side-by-side.sh: unknown option $1" >&2; exit 2 ;;
    *) pages+=("$1"); shift ;;
  esac
done
[ ${#pages[@]} -gt 0 ] || { echo "side-by-side.sh: give at least one page count" >&2; exit 2; }
[ ${#builds[@]} -gt 0 ] || builds=("vorl=$PWD/build/default")

speed_documents "${pages[@]}"

# One timed process: appends "wall user system maxrss-kB bytes" to $work/NAME-N.times.
# The output of the round before is deleted first, untimed: replacing it
# would charge the program the kernel's freeing of the old stream (at 1,000
# pages 1.5 GB, seconds of system time), which depends on the round before,
# not on the program.
timed() {
  local name=$1 n=$2 out=$3
  shift 3
  local start end
  rm -f "$out"
  start=$(date +%s%N)
  /usr/bin/time -f '%U %S %M' -o "$work/time.tmp" "$@" >/dev/null 2>"$work/$name-$n.err" ||
    { echo "side-by-side.sh: $name failed on $n pages (see $work/$name-$n.err)" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(cat "$work/time.tmp") $(stat -c %s "$out")" >> "$work/$name-$n.times"
}

names=()
for b in "${builds[@]}"; do names+=("${b%%=*}"); done
[ $with_gs = 1 ] && names+=(gs)
for n in "${pages[@]}"; do
  for name in "${names[@]}"; do rm -f "$work/$name-$n.times"; done
  for ((r = 0; r < runs; r++)); do
    for b in "${builds[@]}"; do
      name=${b%%=*} dir=${b#*=}
      vorl_print "$name" "$dir" "$n" timed "$name" "$n" "$work/$name-$n.prn"
    done
    if [ $with_gs = 1 ]; then
      timed gs "$n" "$work/gs-$n.pxl" gs -q -dSAFER -dBATCH -dNOPAUSE -sFONTPATH=/usr/share/fonts/truetype/dejavu \
        -sDEVICE=pxlcolor -r600 -sOutputFile="$work/gs-$n.pxl" "$work/speed-$n.ps"
    fi
  done
done

# Best wall time, and the run of least CPU time (user + system), which a
# loaded machine disturbs less; then the median wall and CPU time of the
# rounds, which a single quiet or disturbed round does not move.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-10s %6s %9s %8s %8s %8s %9s %11s %9s %8s\n' program pages wall-ms cpu-ms user-s sys-s peak-MB stream-B \
  wall-med cpu-med
for n in "${pages[@]}"; do
  for name in "${names[@]}"; do
    wall=$(sort -n "$work/$name-$n.times" | head -1 | cut -d' ' -f1)
    wall_median=$(cut -d' ' -f1 "$work/$name-$n.times" | median)
    cpu_median=$(awk '{ printf "%d\n", ($2 + $3) * 1000 }' "$work/$name-$n.times" | median)
    awk '{ printf "%d %s\n", ($2 + $3) * 1000, $0 }' "$work/$name-$n.times" | sort -n | head -1 |
      awk -v p="$name" -v n="$n" -v wall="$wall" -v wm="$wall_median" -v cm="$cpu_median" \
        '{ printf "%-10s %6d %9d %8d %8.2f %8.2f %9.1f %11d %9d %8d\n", p, n, wall, $1, $3, $4, $5 / 1024, $6, wm, cm }'
  done
done | tee "$work/best.txt"
awk -v first="${names[0]}" -v lo="${pages[0]}" -v hi="${pages[${#pages[@]}-1]}" '
{ wall[$1, $2] = $3; cpu[$1, $2] = $4; wall_med[$1, $2] = $9; cpu_med[$1, $2] = $10; prog[$1] = 1 }
END {
  for (n in prog) if ((n, lo) in wall && (n, hi) in wall && hi != lo)
    printf "%-10s each further page: %.1f ms wall, %.1f ms CPU\n", n, (wall[n, hi] - wall[n, lo]) / (hi - lo),
      (cpu[n, hi] - cpu[n, lo]) / (hi - lo)
  for (n in prog) if (n != first) for (k in wall) { split(k, a, SUBSEP); if (a[1] == n)
    printf "%-10s %6d pages: %s takes %.2fx its wall time, %.2fx its CPU time (medians %.2fx, %.2fx)\n", n, a[2],
      first, wall[first, a[2]] / wall[n, a[2]], cpu[first, a[2]] / cpu[n, a[2]],
      wall_med[first, a[2]] / wall_med[n, a[2]], cpu_med[first, a[2]] / cpu_med[n, a[2]] }
}' "$work/best.txt"
