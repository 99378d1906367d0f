#!/usr/bin/env bash
# The build configures from a checkout whose own path holds folder names the
# tree gives a meaning to (tests, fuzz): a clone under ~/work/tests/ is a
# clone like any other. Configures the tree through such a path (a link to
# it) into a build folder of its own; exits 1 with CMake's output when that
# fails.
#
#   tools/tests/configure_path_test.sh SOURCE-DIR C-COMPILER C++-COMPILER
set -u
if [ $# -ne 3 ]; then
  echo "usage: configure_path_test.sh SOURCE-DIR C-COMPILER C++-COMPILER" >&2
  exit 2
fi
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One path holds both names.
checkout="$work/tests/fuzz/checkout"
mkdir -p "$(dirname "$checkout")"
ln -s "$source_dir" "$checkout"
if ! cmake -S "$checkout" -B "$work/build" -G Ninja -DCMAKE_C_COMPILER="$2" -DCMAKE_CXX_COMPILER="$3" \
    -DVORL_BUILD_BENCHMARKS=OFF >"$work/log" 2>&1; then
  echo "configuring from $checkout failed:" >&2
  cat "$work/log" >&2
  exit 1
fi
echo "configured from $checkout"
