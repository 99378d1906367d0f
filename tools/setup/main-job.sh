#!/usr/bin/env bash
# Installs the dependencies, builds the package and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/setup/deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)"
out_dir=${VORL_OUTPUT_DIR:-$PWD/build/out}
mkdir -p "$out_dir"
# Until the print runner exists the stand-in's self-check is the main job.
build/default/platform/vplat-selfcheck "$out_dir/machine"
