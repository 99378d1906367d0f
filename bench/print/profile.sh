#!/usr/bin/env bash
# Where vorl-print's CPU time goes on a speed document: samples one run with
# perf's CPU clock (no hardware counters needed) and prints the share of the
# samples per module: the runner (vorl-print: the document and its drawing
# calls), the stand-in (libvplat.so: GDI and the engine), the driver
# (vorlgfx.dll, vorlui.dll, vorldata.dll), the C library and the kernel; then
# the busiest functions. Needs perf (Debian's linux-perf) and the right to
# sample the kernel (root, or kernel.perf_event_paranoid at most 1).
#
#   bench/print/profile.sh [--build DIR] [--top N] [--job JOB] PAGES
#
# --job: the job printed, as side-by-side.sh names them (plain unless
# given).
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/print/common.sh
dir=$PWD/build/default
top=15
job=plain
pages=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) dir="$2"; shift 2 ;;
    --top) top="$2"; shift 2 ;;
    --job) job=$(parse_jobs "$2") || exit 2; shift 2 ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    -*) echo "profile.sh: unknown option $1" >&2; exit 2 ;;
    *) pages="$1"; shift ;;
  esac
done
[ -n "$pages" ] || { echo "profile.sh: give a page count" >&2; exit 2; }
command -v perf >/dev/null || { echo "profile.sh: perf is not installed (Debian's linux-perf)" >&2; exit 2; }
speed_documents "$pages"
data="$work/profile-$pages.data"
rm -f "$work/$(job_label vorl "$job")-$pages.prn"
vorl_print vorl "$dir" "$pages" "$job" perf record -q -e cpu-clock -F 1999 -o "$data" >/dev/null
echo "samples per module (share of vorl-print's CPU time, $pages pages, job $job):"
perf report -i "$data" --sort dso --stdio 2>/dev/null | grep -vE '^(#|$)' | head -n 12
echo
echo "busiest functions:"
perf report -i "$data" --sort dso,sym --stdio 2>/dev/null | grep -vE '^(#|$)' | cut -c1-150 | head -n "$top"
