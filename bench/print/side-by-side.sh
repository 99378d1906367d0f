#!/usr/bin/env bash
# Times whole printing processes side by side: vorl-print of one or more
# build trees and Ghostscript's PCL XL device (pxlcolor, 600 dpi) on the
# PostScript twin of the same document. The programs run one after the other
# in every round, so that load on the machine falls on all of them alike; the
# best round of each counts.
#
#   bench/print/side-by-side.sh [--runs R] [--build NAME=DIR]... [--jobs LIST] [--no-gs] PAGES...
#
# --build names a build tree (default: this tree's build/default as "vorl");
# give it twice to set a tree before a change against one after it (a copy
# of a build tree works when its packages/*.json name the copy's files). Each
# PAGES makes its documents with make-documents.sh under build/print-speed.
# --jobs gives, comma-separated, the jobs each tree prints of a document:
# plain (the default), and the ones its driver replays from the page store:
# reverse (the last page first), booklet (two pages a side, on both sides)
# and copies (two collated copies, made by the driver), or all of them
# ("all"); a tree's replay job is named NAME-JOB. Ghostscript prints the
# plain document alone.
# Every timed run writes its stream as a new file: the one of the round
# before is deleted before the timer starts, for every program alike, and
# every stream but those of the last round once its size is taken, so that
# the streams of the other programs (gigabytes at 1,000 pages) do not fill
# the page cache that each run writes into.
# Printed per program and page count: the best, median and worst wall time
# of the rounds, the least, median and most CPU time (user + system), the
# least CPU run's user and system time, peak memory and the stream's size;
# then each further page's cost from the smallest and largest page counts,
# the ratios against the first program (best and median) in the order
# the page counts were given, and each replay job's CPU time as a share of
# its tree's plain job (least and median).
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/print/common.sh
runs=5
builds=()
with_gs=1
jobs=plain
pages=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --build) builds+=("$2"); shift 2 ;;
    --jobs) jobs=$(parse_jobs "$2") || exit 2; shift 2 ;;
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
  local name=$1 n=$2 out=$3 keep=$4
  shift 4
  local start end
  rm -f "$out"
  start=$(date +%s%N)
  /usr/bin/time -f '%U %S %M' -o "$work/time.tmp" "$@" >/dev/null 2>"$work/$name-$n.err" ||
    { echo "side-by-side.sh: $name failed on $n pages (see $work/$name-$n.err)" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(cat "$work/time.tmp") $(stat -c %s "$out")" >> "$work/$name-$n.times"
  [ "$keep" = 1 ] || rm -f "$out"
}

names=()
for b in "${builds[@]}"; do
  for job in $jobs; do names+=("$(job_label "${b%%=*}" "$job")"); done
done
[ $with_gs = 1 ] && names+=(gs)
for n in "${pages[@]}"; do
  for name in "${names[@]}"; do rm -f "$work/$name-$n.times"; done
  for ((r = 0; r < runs; r++)); do
    last=$(( r + 1 == runs ? 1 : 0 ))
    for b in "${builds[@]}"; do
      name=${b%%=*} dir=${b#*=}
      for job in $jobs; do
        label=$(job_label "$name" "$job")
        vorl_print "$name" "$dir" "$n" "$job" timed "$label" "$n" "$work/$label-$n.prn" $last
      done
    done
    if [ $with_gs = 1 ]; then
      timed gs "$n" "$work/gs-$n.pxl" $last gs -q -dSAFER -dBATCH -dNOPAUSE -sFONTPATH=/usr/share/fonts/truetype/dejavu \
        -sDEVICE=pxlcolor -r600 -sOutputFile="$work/gs-$n.pxl" "$work/speed-$n.ps"
    fi
  done
done

# Best wall time, and the run of least CPU time (user + system), which a
# loaded machine disturbs less; then the median and the worst wall and CPU
# time of the rounds: the spread the rounds had.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-16s %6s %9s %8s %8s %8s %8s %8s %8s %8s %9s %11s\n' program pages wall-ms wall-med wall-max cpu-ms \
  cpu-med cpu-max user-s sys-s peak-MB stream-B
for n in "${pages[@]}"; do
  for name in "${names[@]}"; do
    times="$work/$name-$n.times"
    wall=$(cut -d' ' -f1 "$times" | sort -n | head -1)
    wall_median=$(cut -d' ' -f1 "$times" | median)
    wall_max=$(cut -d' ' -f1 "$times" | sort -n | tail -1)
    cpu_median=$(awk '{ printf "%d\n", ($2 + $3) * 1000 }' "$times" | median)
    cpu_max=$(awk '{ printf "%d\n", ($2 + $3) * 1000 }' "$times" | sort -n | tail -1)
    awk '{ printf "%d %s\n", ($2 + $3) * 1000, $0 }' "$times" | sort -n | head -1 |
      awk -v p="$name" -v n="$n" -v wall="$wall" -v wm="$wall_median" -v wx="$wall_max" -v cm="$cpu_median" \
        -v cx="$cpu_max" '{ printf "%-16s %6d %9d %8d %8d %8d %8d %8d %8.2f %8.2f %9.1f %11.0f\n", p, n, wall, wm, wx,
                            $1, cm, cx, $3, $4, $5 / 1024, $6 }'
  done
done | tee "$work/best.txt"
# The per-page cost from the smallest and largest page counts, then the
# ratios against the first program, page count by page count as given, then
# each replay job against its tree's plain job.
first_job=${jobs%% *}
peers=()
for b in "${builds[@]}"; do peers+=("$(job_label "${b%%=*}" "$first_job")"); done
[ $with_gs = 1 ] && [ "$first_job" = plain ] && peers+=(gs)
replays=()
for b in "${builds[@]}"; do
  for job in $jobs; do
    [ "$job" != plain ] && [[ " $jobs " == *" plain "* ]] && replays+=("${b%%=*}:$(job_label "${b%%=*}" "$job")")
  done
done
awk -v first="${names[0]}" -v order="${pages[*]}" -v programs="${names[*]}" -v peers="${peers[*]}" \
  -v replays="${replays[*]}" '
{ wall[$1, $2] = $3; wall_med[$1, $2] = $4; cpu[$1, $2] = $6; cpu_med[$1, $2] = $7 }
END {
  np = split(order, page, " ")
  nn = split(programs, prog, " ")
  lo = page[1]; hi = page[np]
  for (i = 1; i <= nn; ++i) if (hi != lo)
    printf "%-16s each further page: %.1f ms wall, %.1f ms CPU\n", prog[i], (wall[prog[i], hi] - wall[prog[i], lo]) / (hi - lo),
      (cpu[prog[i], hi] - cpu[prog[i], lo]) / (hi - lo)
  ne = split(peers, peer, " ")
  for (i = 2; i <= ne; ++i) for (j = 1; j <= np; ++j) {
    n = peer[i]; p = page[j]
    printf "%-16s %6d pages: %s takes %.2fx its wall time, %.2fx its CPU time (medians %.2fx, %.2fx)\n", n, p,
      first, wall[first, p] / wall[n, p], cpu[first, p] / cpu[n, p], wall_med[first, p] / wall_med[n, p],
      cpu_med[first, p] / cpu_med[n, p]
  }
  nr = split(replays, replay, " ")
  for (j = 1; j <= np; ++j) for (i = 1; i <= nr; ++i) {
    split(replay[i], pair, ":"); p = page[j]
    printf "%-16s %6d pages: %.2fx the CPU time of %s (medians %.2fx)\n", pair[2], p, cpu[pair[2], p] / cpu[pair[1], p],
      pair[1], cpu_med[pair[2], p] / cpu_med[pair[1], p]
  }
}' "$work/best.txt"
