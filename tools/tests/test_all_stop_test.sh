#!/usr/bin/env bash
# The test command stopped by itself (kill PID, as a CI runner or a user
# stops it) stops the tests it started and leaves no scratch folder behind.
# Runs tools/setup/test-all.sh from a copy of the tree's scripts with stand-ins
# for the dependencies' installer, cmake and ctest: the stand-in ctest, as the
# real one, leaves its running test behind when it is stopped, and the test
# keeps making folders in its scratch. Exits 1 with what was left, 77 when
# /dev/shm has no room for a scratch folder (the command then makes none).
#
#   tools/tests/test_all_stop_test.sh [repository top]
set -u
top=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
free=$(df -Pk /dev/shm 2>/dev/null | awk 'NR==2 {print $4}')
if ! [ -w /dev/shm ] || [ "${free:-0}" -lt $((4 * 1024 * 1024)) ]; then
  echo "skipped: /dev/shm has less than 4 GB free, the test command keeps its scratch elsewhere"
  exit 77
fi
work=$(mktemp -d)
command_pid=""
cleanup() {
  # Whatever the test command left running is the stand-ins' and the fault
  # this test looks for; it goes with the test.
  for pid_file in "$work/test.pid" "$work/ctest.pid"; do
    [ -f "$pid_file" ] && kill "$(cat "$pid_file")" 2>/dev/null
  done
  [ -n "$command_pid" ] && kill "$command_pid" 2>/dev/null
  [ -f "$work/scratch" ] && rm -rf "$(cat "$work/scratch")"
  rm -rf "$work"
}
trap cleanup EXIT

tree="$work/tree"
mkdir -p "$tree/tools/setup" "$work/bin"
cp "$top/tools/setup/test-all.sh" "$tree/tools/setup/"
printf '#!/bin/sh\nexit 0\n' >"$tree/tools/setup/deps.sh"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
# ctest: a test that keeps writing into the scratch folder, then waiting.
cat >"$work/bin/ctest" <<EOF
#!/bin/sh
echo \$\$ >"$work/ctest.pid"
( while :; do mkdir -p "\$TMPDIR/test"; sleep 0.05; done ) &
echo \$! >"$work/test.pid"
echo "\$TMPDIR" >"$work/scratch"
exec sleep 300
EOF
chmod +x "$tree/tools/setup/deps.sh" "$work/bin/cmake" "$work/bin/ctest" "$tree/tools/setup/test-all.sh"

env -u TMPDIR PATH="$work/bin:$PATH" "$tree/tools/setup/test-all.sh" >"$work/log" 2>&1 &
command_pid=$!
for _ in $(seq 300); do
  [ -f "$work/scratch" ] && [ -d "$(cat "$work/scratch")/test" ] && break
  sleep 0.1
done
if ! [ -f "$work/scratch" ]; then
  echo "FAILED: the test command never ran its tests:"
  cat "$work/log"
  exit 1
fi
scratch=$(cat "$work/scratch")
test_pid=$(cat "$work/test.pid")

kill "$command_pid"
wait "$command_pid"
status=$?
command_pid=""
# Time for a test left running to make its folder again.
sleep 0.5
failed=0
if [ "$status" -ne 143 ]; then
  echo "FAILED: the stopped test command exits $status, not 143"
  failed=1
fi
if kill -0 "$test_pid" 2>/dev/null; then
  echo "FAILED: the test it started still runs (pid $test_pid)"
  failed=1
fi
if [ -e "$scratch" ]; then
  echo "FAILED: its scratch folder $scratch is left"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "the stopped test command stopped its tests and removed $scratch"
exit $failed
