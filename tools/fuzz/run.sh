#!/usr/bin/env bash
# usage: tools/fuzz/run.sh [--jobs N] [--only NAME] [--campaign DIR] [--store [--store-max BYTES]]
#                          [--timeout BOUND] [SECONDS]
#
# Builds the fuzz configuration (CMake preset "fuzz": clang, libFuzzer, every
# library built with AddressSanitizer, UBSan and coverage) and runs every
# fuzzer for SECONDS each (default 300), at most JOBS at once (default: the
# number of cores).
#
# New inputs collect in DIR/<fuzzer>/corpus and are kept from run to run, and
# from build to build: DIR is ${XDG_CACHE_HOME:-~/.cache}/vorl-fuzz unless
# given. With --store, the new inputs of at most BYTES (default 1024)
# that reach code the stored ones do not are merged into the fuzzer's corpus
# folder in the repository, to be looked at and committed. The run ends with a table of
# runs, coverage and crashes per fuzzer and every crash with its input; it
# exits 1 when a fuzzer crashed (or stopped on a timeout or out of memory).
#
# An input that runs longer than BOUND seconds (default 10) is a finding as
# a crash is: no input of any entry needs more than a fraction of a second,
# however large the sizes or counts it states. One that runs longer than half
# the bound is listed as a slow unit.
set -euo pipefail
called_from="$PWD"
cd "$(dirname "$0")/../.."

seconds=300
parallel=$(nproc 2>/dev/null || echo 2)
only=""
store=0
store_max_bytes=1024
bound=10
campaign="${XDG_CACHE_HOME:-$HOME/.cache}/vorl-fuzz"
# An option's value: the next word, which must be there.
value_of() {
  if [ $# -lt 2 ] || [ -z "$2" ]; then
    echo "run.sh: $1 needs a value (--help tells more)" >&2
    exit 2
  fi
}
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) value_of "$@"; parallel="$2"; shift 2 ;;
    --only) value_of "$@"; only="$2"; shift 2 ;;
    --campaign) value_of "$@"; campaign="$2"; shift 2 ;;
    --store) store=1; shift ;;
    --store-max) value_of "$@"; store_max_bytes="$2"; shift 2 ;;
    --timeout) value_of "$@"; bound="$2"; shift 2 ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    *) seconds="$1"; shift ;;
  esac
done
case "$seconds$parallel$store_max_bytes$bound" in
  *[!0-9]*) echo "run.sh: SECONDS, --jobs, --store-max and --timeout take whole numbers" >&2; exit 2 ;;
esac
if [ "$parallel" -lt 1 ]; then
  echo "run.sh: --jobs takes at least 1" >&2
  exit 2
fi
if [ "$bound" -lt 2 ]; then
  echo "run.sh: --timeout takes at least 2 seconds" >&2
  exit 2
fi

echo "=== configure and build: fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$parallel" --target vorl_fuzzers

build="$PWD/build/fuzz"
case "$campaign" in /*) ;; *) campaign="$called_from/$campaign" ;; esac
mkdir -p "$campaign"
manifest="$build/fuzzers.tsv"
names=()
programs=()
corpora=()
while IFS=$'\t' read -r name program corpus; do
  [ -n "$only" ] && [ "$name" != "$only" ] && continue
  names+=("$name")
  programs+=("$program")
  corpora+=("$corpus")
done <"$manifest"
if [ ${#names[@]} -eq 0 ]; then
  echo "run.sh: no fuzzer${only:+ named $only} in $manifest" >&2
  exit 2
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One fuzzer's run: its work folder keeps the new inputs, the log, the crash
# inputs and the entry's temporary files (a fresh folder each run).
run_one() {
  local name="$1" program="$2" corpus="$3"
  local work="$campaign/$name"
  rm -rf "$work/crashes" "$work/tmp"
  mkdir -p "$work/corpus" "$work/crashes" "$work/tmp"
  local status=0
  TMPDIR="$work/tmp" "$program" -max_total_time="$seconds" -print_final_stats=1 -timeout="$bound" \
    -report_slow_units=$((bound / 2)) -artifact_prefix="$work/crashes/" "$work/corpus" "$corpus" >"$work/log" 2>&1 || status=$?
  echo "$status" >"$work/status"
  if [ "$store" -eq 1 ] && [ "$status" -eq 0 ]; then
    local small="$work/small"
    rm -rf "$small"
    mkdir -p "$small"
    find "$work/corpus" -type f -size -$((store_max_bytes + 1))c -exec cp {} "$small/" \;
    # Counted by edges alone (no hit-count buckets), so that only inputs that
    # reach code the stored ones do not are kept.
    TMPDIR="$work/tmp" "$program" -merge=1 -use_counters=0 -timeout="$bound" "$corpus" "$small" >"$work/merge.log" 2>&1 ||
      echo "$name: merging into $corpus failed, see $work/merge.log" >&2
    rm -rf "$small"
  fi
  rm -rf "$work/tmp"
}

echo "=== fuzzing: ${#names[@]} fuzzers, $seconds s each, $parallel at once"
for i in "${!names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "--- ${names[$i]}"
  run_one "${names[$i]}" "${programs[$i]}" "${corpora[$i]}" &
done
wait

# The figures of one log: runs, coverage (edges and features) and corpus size.
stat_of() { sed -n "s/^stat::$2: *//p" "$1" | tail -n 1; }
last_of() { { grep -o "$2: [0-9]*" "$1" || true; } | tail -n 1 | sed 's/.*: //'; }

# libFuzzer keeps a slow unit (one that ran past -report_slow_units) beside its
# crashes: it is counted apart, as it stops nothing. One past the bound is a
# timeout, a crash.
count_of() { find "$1" -maxdepth 1 -type f -name "$2" 2>/dev/null | wc -l; }

failed=0
slow_total=0
printf '\n%-28s %12s %10s %8s %8s %8s %8s  %s\n' fuzzer runs exec/s cov ft corpus slow crashes
for name in "${names[@]}"; do
  work="$campaign/$name"
  log="$work/log"
  runs=$(stat_of "$log" number_of_executed_units)
  speed=$(stat_of "$log" average_exec_per_sec)
  cov=$(last_of "$log" cov)
  ft=$(last_of "$log" ft)
  corpus_size=$(find "$work/corpus" -type f | wc -l)
  slow=$(count_of "$work/crashes" 'slow-unit-*')
  crashes=$(( $(find "$work/crashes" -maxdepth 1 -type f 2>/dev/null | wc -l) - slow ))
  status=$(cat "$work/status")
  [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ] && crashes="exit $status"
  printf '%-28s %12s %10s %8s %8s %8s %8s  %s\n' "$name" "${runs:--}" "${speed:--}" "${cov:--}" "${ft:--}" \
    "$corpus_size" "$slow" "$crashes"
  { [ "$status" -ne 0 ] || [ "$crashes" != 0 ]; } && failed=1
  slow_total=$((slow_total + slow))
done

# Slow units: where they are, so that they can be looked at.
if [ "$slow_total" -gt 0 ]; then
  echo
  echo "Slow units (inputs that ran long without failing):"
  for name in "${names[@]}"; do
    for input in "$campaign/$name"/crashes/slow-unit-*; do
      [ -f "$input" ] && echo "  $name: $input ($(wc -c <"$input") bytes)"
    done
  done
fi

if [ "$failed" -ne 0 ]; then
  for name in "${names[@]}"; do
    work="$campaign/$name"
    status=$(cat "$work/status")
    crashes=$(( $(find "$work/crashes" -maxdepth 1 -type f | wc -l) - $(count_of "$work/crashes" 'slow-unit-*') ))
    [ "$status" -eq 0 ] && [ "$crashes" -eq 0 ] && continue
    echo
    echo "=== $name stopped (exit $status); log: $work/log"
    grep -m 1 -E "^(SUMMARY|==[0-9]+==ERROR)" "$work/log" || true
    # The stack from the code under test down, without libFuzzer's own frames.
    grep -E "^ +#[0-9]+ " "$work/log" | grep -vE "fuzzer::|__sanitizer_|libc\.so|pthread_kill|raise|abort" |
      head -n 12 || true
    for input in "$work"/crashes/*; do
      [ -f "$input" ] || continue
      case "$(basename "$input")" in slow-unit-*) continue ;; esac
      echo "--- input $input ($(wc -c <"$input") bytes)"
      od -A x -t x1z -v "$input" | head -n 32
    done
  done
  exit 1
fi
echo
if [ "$slow_total" -gt 0 ]; then
  echo "No crashes; $slow_total slow unit(s), listed above."
else
  echo "No crashes."
fi
