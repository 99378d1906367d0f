#!/usr/bin/env bash
# Where a print job's time goes between the program and the kernel: runs
# vorl-print of one or more build trees on the speed documents and prints,
# per tree and page count, the run of least CPU time (user + system) with
# its system share, the best wall time, peak memory, and the system calls
# of one more run under strace (all, and the most frequent ones).
#
#   bench/print/system-time.sh [--runs R] [--build NAME=DIR]... [--jobs LIST] [--no-strace] [--fresh] PAGES...
#
# --build and --jobs as in side-by-side.sh (default: this tree's
# build/default as "vorl", the plain job); the trees and jobs run one after
# the other in every round. Documents,
# machines and streams are kept under build/print-speed. Each run replaces
# the stream of the run before, which costs the file system the freeing of
# the old one; --fresh removes it first (not timed), as a new output.
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/print/common.sh
runs=5
builds=()
with_strace=1
fresh=0
jobs=plain
pages=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --build) builds+=("$2"); shift 2 ;;
    --jobs) jobs=$(parse_jobs "$2") || exit 2; shift 2 ;;
    --no-strace) with_strace=0; shift ;;
    --fresh) fresh=1; shift ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    -*) echo "system-time.sh: unknown option $1" >&2; exit 2 ;;
    *) pages+=("$1"); shift ;;
  esac
done
[ ${#pages[@]} -gt 0 ] || { echo "system-time.sh: give at least one page count" >&2; exit 2; }
[ ${#builds[@]} -gt 0 ] || builds=("vorl=$PWD/build/default")
if [ $with_strace = 1 ] && ! command -v strace >/dev/null; then
  echo "system-time.sh: no strace, system calls not counted" >&2
  with_strace=0
fi

speed_documents "${pages[@]}"

# One print of job JOB by tree DIR: the command after the prefix given.
print_job() {
  local name=$1 dir=$2 n=$3 job=$4
  shift 4
  if [ $fresh = 1 ]; then
    rm -f "$work/$(job_label "$name" "$job")-$n.prn"
    sync
  fi
  vorl_print "$name" "$dir" "$n" "$job" "$@" >/dev/null
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-16s %6s %8s %8s %8s %6s %9s %8s %10s  %s\n' program pages cpu-ms user-s sys-s sys-% wall-ms peak-MB syscalls \
  'most frequent calls'
for n in "${pages[@]}"; do
  for b in "${builds[@]}"; do
    for job in $jobs; do rm -f "$work/$(job_label "${b%%=*}" "$job")-$n.sys"; done
  done
  for ((r = 0; r < runs; r++)); do
    for b in "${builds[@]}"; do
      name=${b%%=*} dir=${b#*=}
      for job in $jobs; do
        start=$(date +%s%N)
        print_job "$name" "$dir" "$n" "$job" /usr/bin/time -f '%U %S %M' -o "$work/time.tmp"
        end=$(date +%s%N)
        echo "$(( (end - start) / 1000000 )) $(cat "$work/time.tmp")" >> "$work/$(job_label "$name" "$job")-$n.sys"
      done
    done
  done
  for b in "${builds[@]}"; do for job in $jobs; do
    name=$(job_label "${b%%=*}" "$job") dir=${b#*=}
    calls='-' top=''
    if [ $with_strace = 1 ]; then
      print_job "${b%%=*}" "$dir" "$n" "$job" strace -f -c -o "$work/strace.tmp"
      # strace -c rows: % time, seconds, usecs/call, calls, [errors,] name.
      calls=$(awk '$NF == "total" { print $4 }' "$work/strace.tmp" | tail -1)
      top=$(awk '/^ *[0-9.]+ +[0-9.]+ +[0-9]+ +[0-9]+/ && $NF != "total" { print $4, $NF }' "$work/strace.tmp" |
        sort -rn | head -5 | awk '{ printf("%s%s %s", (NR > 1 ? ", " : ""), $2, $1) }')
    fi
    wall=$(sort -n "$work/$name-$n.sys" | head -1 | cut -d' ' -f1)
    awk '{ printf "%d %s\n", ($2 + $3) * 1000, $0 }' "$work/$name-$n.sys" | sort -n | head -1 |
      awk -v p="$name" -v n="$n" -v wall="$wall" -v calls="$calls" -v top="$top" '{
        printf("%-16s %6d %8d %8.2f %8.2f %5.1f%% %9d %8.1f %10s  %s\n", p, n, $1, $3, $4,
          (($3 + $4) > 0 ? 100 * $4 / ($3 + $4) : 0), wall, $5 / 1024, calls, top) }'
  done; done
done
