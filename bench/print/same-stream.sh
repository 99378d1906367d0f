#!/usr/bin/env bash
# Compares two job streams byte for byte except their time stamps: the PJL
# date and time comments, the job's "[yyyy,mm/dd,hh:mm:ss]" comment and the
# elapsed "[Nms]" of the page comments (with their length byte).
#
#   bench/print/same-stream.sh A.prn B.prn
#
# Exits 0 when they are the same, else 1 with the first difference.
set -euo pipefail
case "${1:-}" in
  -h|--help|'') awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac
# Read in pieces that end with "]", which ends every stamp and lies inside
# none (the length byte of a page comment is a short length, never "]"), so
# that streams of gigabytes need not fit in one string.
normalise() {
  LC_ALL=C perl -pe 'BEGIN { $/ = "]" }
    s/\@PJL COMMENT (DATE|TIME)=[0-9\/:]+/\@PJL COMMENT $1=-/g;
    s/\[\d{4},\d\d\/\d\d,\d\d:\d\d:\d\d\]/[-]/g;
    s/\xc8\xc0[\x00-\xff]"\[\d+ms\]/\xc8\xc0\x00"[-ms]/g;
  ' "$1"
}
if cmp <(normalise "$1") <(normalise "$2"); then
  echo "same stream (time stamps aside): $1 $2 ($(stat -c %s "$1") bytes)"
else
  exit 1
fi
