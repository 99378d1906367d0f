# Shared by the print benchmarks, sourced from the tree's root: the working
# folder, the speed documents, the jobs printed from them and one print of a
# build tree.
work=$PWD/build/print-speed

# The jobs a speed document is printed as: straight out, and the three that
# the driver records in its page store and replays from it.
all_jobs="plain reverse booklet copies"

# Makes the speed documents of each page count given, once.
speed_documents() {
  mkdir -p "$work"
  local n
  for n in "$@"; do
    [ -f "$work/speed-$n.json" ] || bench/print/make-documents.sh "$n" "$work" >/dev/null
  done
}

# The settings job JOB adds to the document's own; fails for an unknown job.
job_settings() {
  case "$1" in
    plain) echo '' ;;
    reverse) echo '"reverse_order": 1' ;;
    booklet) echo '"page_layout": 2, "duplex": "short-edge"' ;;
    copies) echo '"copies": 2, "collate": true' ;;
    *) return 1 ;;
  esac
}

# Checks a comma-separated list of jobs ("all": every one) and prints it
# with spaces.
parse_jobs() {
  local job list=()
  IFS=, read -ra list <<< "${1/#all/${all_jobs// /,}}"
  for job in "${list[@]}"; do
    job_settings "$job" >/dev/null || { echo "unknown job $job (one of: $all_jobs)" >&2; return 1; }
  done
  echo "${list[*]}"
}

# The document of job JOB on N pages: the speed document for "plain", else a
# copy of it with the job's settings added, made once.
job_document() {
  local n=$1 job=$2 doc extra
  if [ "$job" = plain ]; then
    echo "$work/speed-$n.json"
    return
  fi
  doc="$work/speed-$n-$job.json"
  extra=$(job_settings "$job")
  [ -f "$doc" ] || sed '/^  "settings": {/s/ }\(,\?\)$/, '"$extra"' }\1/' "$work/speed-$n.json" > "$doc"
  grep -qF "$extra" "$doc" || { echo "no settings line in $work/speed-$n.json" >&2; rm -f "$doc"; return 1; }
  echo "$doc"
}

# The name a build tree's job goes by: NAME for the plain job, else NAME-JOB.
job_label() { if [ "$2" = plain ]; then echo "$1"; else echo "$1-$2"; fi; }

# vorl-print of build tree DIR, known as NAME, on job JOB of the N-page
# document into $work/LABEL-N.prn (LABEL from job_label), run after the
# command prefix given (a timer, a tracer), in a machine made anew. The
# tree's own platform library is named, also for a copy of a build tree made
# elsewhere (its programs' run paths still name the original).
vorl_print() {
  local name=$1 dir=$2 n=$3 job=$4 label doc
  shift 4
  label=$(job_label "$name" "$job")
  doc=$(job_document "$n" "$job")
  rm -rf "$work/machine-$label"
  "$@" env LD_LIBRARY_PATH="$dir/platform" "$dir/tools/runner/vorl-print" --package "$dir/packages/pcl.json" \
    --machine "$work/machine-$label" --output "$work/$label-$n.prn" "$doc"
}
