#!/usr/bin/env bash
# Installs the dependencies, builds the package and runs the main job: the
# sample document printed through the driver into a job stream file.
set -euo pipefail
case " $* " in
  *" -h "* | *" --help "*)
    printf '%s\n' 'usage: tools/setup/main-job.sh' \
      'Installs the dependencies, builds the package and prints the sample document through the driver' \
      'into a job stream file under $VORL_OUTPUT_DIR (default build/out).'
    exit 0
    ;;
esac
cd "$(dirname "$0")/../.."
tools/setup/deps.sh
cmake --preset default
# Only what the job needs: the runner, which depends on the driver packages'
# modules, resources and model files (tools/setup/test-all.sh builds the rest).
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)" --target vorl-print
out_dir=${VORL_OUTPUT_DIR:-$PWD/build/out}
mkdir -p "$out_dir"
# The PCL XL driver's package once the build makes it, the recording test
# driver until then.
package=build/default/packages/pcl.json
[ -f "$package" ] || package=build/default/packages/recorder.json
# Through the PCL XL driver the job carries page-end overlays: the driver
# settings of testdata/documents/sample-overlays.txt.
overlays=()
if [ "$package" = build/default/packages/pcl.json ]; then
  while IFS= read -r setting; do
    case "$setting" in '' | '#'*) continue ;; esac
    overlays+=(--set "$setting")
  done < testdata/documents/sample-overlays.txt
fi
build/default/tools/runner/vorl-print --package "$package" --machine "$out_dir/machine" \
  --output "$out_dir/sample.prn" "${overlays[@]}" testdata/documents/sample.json
# The same document through the PostScript driver (the host PostScript driver
# with the plug-ins) into a second job stream: PJL job header, PostScript,
# PJL trailer. The package's configuration has the plug-in turn every page
# image by 180 degrees.
if [ -f build/default/packages/ps.json ]; then
  build/default/tools/runner/vorl-print --package build/default/packages/ps.json --machine "$out_dir/ps-machine" \
    --output "$out_dir/sample-ps.prn" testdata/documents/sample.json
fi
