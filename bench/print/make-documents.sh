#!/usr/bin/env bash
# Writes a print-speed document and its PostScript twin drawing the same
# content on every page: 200 filled and outlined rectangles, 20 lines of
# DejaVu Sans 11 pt and one 800 x 600 RGB picture.
#
#   bench/print/make-documents.sh PAGES OUTDIR
#
# OUTDIR receives speed-PAGES.json (for vorl-print), speed-PAGES.ps (for
# Ghostscript) and picture.png, the picture both draw (made by Ghostscript
# from the same pixels the PostScript file holds).
set -euo pipefail
case "${1:-}" in
  -h|--help|'') awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
esac
pages=$1
out=$2
case "$pages" in *[!0-9]* | 0) echo "make-documents.sh: PAGES is a whole number above 0" >&2; exit 2 ;; esac
mkdir -p "$out"

# The picture's pixels as hexadecimal RGB rows, top row first.
hex="$out/picture.hex"
awk 'BEGIN {
  for (y = 0; y < 600; y++) {
    line = ""
    for (x = 0; x < 800; x++)
      line = line sprintf("%02x%02x%02x", int(x * 255 / 799), int(y * 255 / 599), (x + 2 * y) % 256)
    print line
  }
}' > "$hex"

# The picture as PNG: the same pixels drawn by Ghostscript at one pixel a point.
{
  echo '%!PS'
  echo '/row 2400 string def'
  echo '0 600 translate 800 -600 scale'
  echo '800 600 8 [800 0 0 600 0 0] { currentfile row readhexstring pop } false 3 colorimage'
  cat "$hex"
  echo 'showpage'
} > "$out/picture-src.ps"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -g800x600 -r72 -sOutputFile="$out/picture.png" "$out/picture-src.ps"
rm -f "$out/picture-src.ps"

# Positions in points from the top-left corner: the JSON document measures
# from the printable area, the PostScript file from the bottom-left corner of
# the A4 sheet (842 points high) with an 18-point margin, close enough for
# timing the same work.
awk -v pages="$pages" -v json="$out/speed-$pages.json" -v ps="$out/speed-$pages.ps" -v hex="$hex" '
function colour(i) { return sprintf("%02X%02X%02X", (i * 37) % 256, (i * 91) % 256, (i * 53) % 256) }
function pscolour(i) { return sprintf("%.4f %.4f %.4f", ((i * 37) % 256) / 255, ((i * 91) % 256) / 255, ((i * 53) % 256) / 255) }
BEGIN {
  print "{\n  \"title\": \"Print speed " pages " pages\",\n  \"units\": \"pt\",\n  \"settings\": { \"paper\": \"A4\", \"orientation\": \"portrait\", \"color\": \"color\" },\n  \"pages\": [" > json
  print "%!PS-Adobe-3.0\n%%Pages: " pages "\n%%EndComments" > ps
  print "/Body /DejaVuSans findfont 11 scalefont def" > ps
  print "/Picture 800 600 mul 3 mul string def" > ps
  print "/row 2400 string def" > ps
  print "0 1 599 { /y exch def Picture y 2400 mul currentfile row readhexstring pop putinterval } for" > ps
  while ((getline line < hex) > 0) print line > ps
  print "/pt { 842 18 sub exch sub } def" > ps
  for (p = 1; p <= pages; p++) {
    print "    { \"items\": [" > json
    print "%%Page: " p " " p "\nsave" > ps
    first = 1
    for (i = 0; i < 200; i++) {
      x = 18 + (i % 20) * 26; y = 18 + int(i / 20) * 22
      printf("%s      { \"type\": \"rect\", \"x\": %d, \"y\": %d, \"w\": 22, \"h\": 18, \"pen\": { \"color\": \"#000000\", \"width\": 0.5 }, \"fill\": { \"color\": \"#%s\" } }", first ? "" : ",\n", x, y, colour(i)) > json
      first = 0
      printf("newpath %d %d pt moveto 22 0 rlineto 0 -18 rlineto -22 0 rlineto closepath gsave %s setrgbcolor fill grestore 0 setgray 0.5 setlinewidth stroke\n", x, y, pscolour(i)) > ps
    }
    print "Body setfont 0 setgray" > ps
    for (l = 0; l < 20; l++) {
      text = sprintf("Page %d, line %d: the quick brown fox jumps over the lazy dog 0123456789.", p, l + 1)
      y = 250 + l * 14
      printf(",\n      { \"type\": \"text\", \"x\": 18, \"y\": %d, \"text\": \"%s\", \"font\": { \"face\": \"DejaVu Sans\", \"size\": 11 }, \"valign\": \"baseline\" }", y, text) > json
      printf("18 %d pt moveto (%s) show\n", y, text) > ps
    }
    printf(",\n      { \"type\": \"image\", \"file\": \"picture.png\", \"x\": 18, \"y\": 530, \"w\": 372, \"h\": 279, \"depth\": 24 }\n") > json
    print "gsave 18 809 pt translate 372 279 scale 800 600 8 [800 0 0 -600 0 600] Picture false 3 colorimage grestore" > ps
    print "restore showpage" > ps
    print (p < pages ? "    ] }," : "    ] }") > json
  }
  print "  ]\n}" > json
  print "%%EOF" > ps
}'
rm -f "$hex"
