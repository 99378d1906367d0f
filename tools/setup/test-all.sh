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
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] &&
   [ "$(df -Pk /dev/shm 2>/dev/null | awk 'NR==2 {print $4}')" -ge $((4 * 1024 * 1024)) ] 2>/dev/null; then
  scratch=$(mktemp -d /dev/shm/vorl-tests.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
fi
for preset in default asan; do
  echo "=== configure and build: $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== test: $preset"
  if [ -n "$scratch" ]; then
    TMPDIR="$scratch" ctest --preset "$preset" -j "$jobs"
  else
    ctest --preset "$preset" -j "$jobs"
  fi
done
