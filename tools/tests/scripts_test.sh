#!/usr/bin/env bash
# The tools' scripts as a user meets them: each answers -h and --help with
# its usage on standard output (exit 0, nothing on standard error), and
# names what is wrong with a command line it cannot take (its exit code, its
# message on standard error, nothing on standard output). Prints every case
# that fails; exits 1 when any did.
#
#   tools/tests/scripts_test.sh [repository top]
set -u
top=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$top" || exit 2
bash=$(command -v bash)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# check NAME EXIT STDOUT-PATTERN STDERR-PATTERN -- COMMAND...: one case; a
# pattern is an extended regular expression matched against the whole
# output (bash's =~), "" for none.
check() {
  local name=$1 want=$2 out_pattern=$3 err_pattern=$4
  shift 5
  "$@" >"$work/out" 2>"$work/err"
  local rc=$?
  local out err
  out=$(<"$work/out")
  err=$(<"$work/err")
  local why=""
  [ "$rc" -eq "$want" ] || why+=" exit $rc, not $want;"
  if [ -z "$out_pattern" ]; then [ -z "$out" ] || why+=" wrote to standard output;"
  elif ! [[ $out =~ $out_pattern ]]; then why+=" standard output is not /$out_pattern/;"; fi
  if [ -z "$err_pattern" ]; then [ -z "$err" ] || why+=" wrote to standard error;"
  elif ! [[ $err =~ $err_pattern ]]; then why+=" standard error is not /$err_pattern/;"; fi
  if [ -n "$why" ]; then
    failed=1
    printf 'FAILED %s:%s\n  stdout: %s\n  stderr: %s\n' "$name" "$why" "${out:0:300}" "${err:0:300}"
  fi
}

for script in tools/checks/find_vocabulary.sh tools/fuzz/run.sh tools/render/render-pclxl; do
  for option in -h --help; do
    check "$script $option" 0 "^usage: $script[[:space:]]" "" -- "$script" "$option"
  done
done
for script in tools/setup/deps.sh tools/setup/main-job.sh tools/setup/test-all.sh; do
  check "$script --help" 0 "^usage: $script[[:space:]]" "" -- "$script" --help
done

for option in --jobs --only --campaign --store-max --timeout; do
  check "run.sh $option without a value" 2 "" "^run.sh: $option needs a value" -- tools/fuzz/run.sh "$option"
done
check "run.sh --jobs 0" 2 "" "^run.sh: --jobs takes at least 1" -- tools/fuzz/run.sh --jobs 0
check "run.sh --timeout 1" 2 "" "^run.sh: --timeout takes at least 2 seconds" -- tools/fuzz/run.sh --timeout 1
check "find_vocabulary.sh --bogus" 2 "" "^find_vocabulary.sh: unknown option --bogus" -- \
  tools/checks/find_vocabulary.sh --bogus
check "find_vocabulary.sh of no folder" 2 "" "is not a folder" -- tools/checks/find_vocabulary.sh /nonexistent-top
check "render-pclxl with GPCL6 naming no program" 4 "" \
  "^render-pclxl: GPCL6 names /nonexistent/gpcl6, which is no program.*GhostPDL" -- \
  env GPCL6=/nonexistent/gpcl6 tools/render/render-pclxl job.prn pages
# bash run by itself, so that PATH may leave everything else out.
check "render-pclxl with no gpcl6 on PATH" 4 "" "^render-pclxl: no gpcl6 .*make pcl" -- \
  env GPCL6= PATH=/nonexistent "$bash" tools/render/render-pclxl job.prn pages
exit $failed
