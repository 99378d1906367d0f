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
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)"
out_dir=${VORL_OUTPUT_DIR:-$PWD/build/out}
mkdir -p "$out_dir"
# The PCL XL driver's package once the build makes it, the recording test
# driver until then.
package=build/default/packages/pcl.json
[ -f "$package" ] || package=build/default/packages/recorder.json
# Through the PCL XL driver the job carries page-end overlays: the stamp
# "Confidential" as the watermark of every page (red, framed, turned by 30
# degrees) and an annotation (user and document top left, page number bottom
# right, date top right, in blue).
overlays=()
if [ "$package" = build/default/packages/pcl.json ]; then
  overlays=(--set watermark_name=Confidential --set watermark_text=CONFIDENTIAL --set watermark_color=255
            --set watermark_frame=1 --set watermark_position=514 --set watermark_size=-48
            --set watermark_angle=300 --set watermark_repeat=0
            --set annotation_user=1 --set annotation_document=1 --set annotation_page=1 --set annotation_date=1
            --set annotation_place_user=257 --set annotation_place_document=257
            --set annotation_place_page=771 --set annotation_place_date=769 --set annotation_color=16711680)
fi
build/default/tools/runner/vorl-print --package "$package" --machine "$out_dir/machine" \
  --output "$out_dir/sample.prn" "${overlays[@]}" testdata/documents/sample.json
