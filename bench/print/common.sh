# Shared by the print benchmarks, sourced from the tree's root: the working
# folder, the speed documents and one print of a build tree.
work=$PWD/build/print-speed

# Makes the speed documents of each page count given, once.
speed_documents() {
  mkdir -p "$work"
  local n
  for n in "$@"; do
    [ -f "$work/speed-$n.json" ] || bench/print/make-documents.sh "$n" "$work" >/dev/null
  done
}

# vorl-print of build tree DIR, known as NAME, on the N-page document into
# $work/NAME-N.prn, run after the command prefix given (a timer, a tracer),
# in a machine made anew. The tree's own platform library is named, also for
# a copy of a build tree made elsewhere (its programs' run paths still name
# the original).
vorl_print() {
  local name=$1 dir=$2 n=$3
  shift 3
  rm -rf "$work/machine-$name"
  "$@" env LD_LIBRARY_PATH="$dir/platform" "$dir/tools/runner/vorl-print" --package "$dir/packages/pcl.json" \
    --machine "$work/machine-$name" --output "$work/$name-$n.prn" "$work/speed-$n.json"
}
