#!/usr/bin/env bash
# Installs the dependencies, builds the normal and the sanitizer configurations
# and runs the whole test suite in both, then builds the fuzz configuration and
# runs every fuzzer a fixed, seeded number of times (tools/fuzz/run.sh runs
# them for longer).
set -euo pipefail
case " $* " in
  *" -h "* | *" --help "*)
    printf '%s\n' 'usage: tools/setup/test-all.sh' \
      'Installs the dependencies, builds the default and the sanitizer configurations and runs the whole' \
      'test suite in both, then builds the fuzz configuration and runs each fuzzer for a fixed, seeded number' \
      'of runs.'
    exit 0
    ;;
esac
cd "$(dirname "$0")/../.."
tools/setup/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
for preset in default asan; do
  echo "=== configure and build: $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== test: $preset"
  ctest --preset "$preset" -j "$jobs"
done
echo "=== configure and build: fuzz"
cmake --preset fuzz
# The fuzzers and what they link: the two builds above built and ran the
# tests.
cmake --build --preset fuzz -j "$jobs" --target vorl_fuzzers
echo "=== seeded fuzz runs"
ctest --preset fuzz -j "$jobs"
