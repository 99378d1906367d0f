#!/usr/bin/env bash
# Installs the dependencies, builds the normal and the sanitizer configurations
# and runs the whole test suite in both; each fuzz entry replays its stored
# inputs there. The fuzz configuration, a third full build, is left to
# tools/fuzz/run.sh, so that the command keeps within CI's time on two cores.
set -euo pipefail
case " $* " in
  *" -h "* | *" --help "*)
    printf '%s\n' 'usage: tools/setup/test-all.sh' \
      'Installs the dependencies, builds the default and the sanitizer configurations and runs the whole' \
      'test suite in both, where every fuzz entry replays its stored inputs. tools/fuzz/run.sh builds the' \
      'fuzz configuration and fuzzes.'
    exit 0
    ;;
esac
cd "$(dirname "$0")/../.."
tools/setup/deps.sh
# One job more than the cores: links and the tests' print processes wait on
# the disk now and then.
jobs=$(( $(nproc 2>/dev/null || echo 2) + 1 ))
# The tests' scratch machines go to memory where there is room for them: their
# stores write through (fdatasync, rename), and on a disk each of the sweeps'
# thousands of print processes would wait for it.
scratch=""
# Each build and test command runs in a session of its own, and the script
# waits for it in the background: stopped, the script stops the command with
# all it started (ctest leaves its tests running when it is stopped itself),
# and only then removes the scratch folder, which they would make again.
child=""
run() {
  setsid "$@" &
  child=$!
  local status=0
  wait "$child" || status=$?
  child=""
  return "$status"
}
stop() {
  trap - INT TERM HUP
  if [ -n "$child" ]; then
    kill -TERM -- "-$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
    # What outlives the command by a moment; what ignores the signal is killed.
    for _ in $(seq 100); do
      kill -0 -- "-$child" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$child" 2>/dev/null || true
  fi
  exit "$1"
}
trap 'stop 130' INT
trap 'stop 143' TERM
trap 'stop 129' HUP
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] &&
   [ "$(df -Pk /dev/shm 2>/dev/null | awk 'NR==2 {print $4}')" -ge $((4 * 1024 * 1024)) ] 2>/dev/null; then
  scratch=$(mktemp -d /dev/shm/vorl-tests.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
fi
for preset in default asan; do
  echo "=== configure and build: $preset"
  run cmake --preset "$preset"
  run cmake --build --preset "$preset" -j "$jobs"
  echo "=== test: $preset"
  if [ -n "$scratch" ]; then
    TMPDIR="$scratch" run ctest --preset "$preset" -j "$jobs"
  else
    run ctest --preset "$preset" -j "$jobs"
  fi
done
