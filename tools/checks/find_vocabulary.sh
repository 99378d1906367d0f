#!/usr/bin/env bash
# usage: tools/checks/find_vocabulary.sh [repository top]
#
# Lists the places that name a word of the shared vocabulary by number or by
# a constant of their own instead of by its one name: setting ids (named in
# vorldata's setting_ids.h), the values of settings whose values mean
# something (vorldata's setting_values.h), the model's feature bits
# (pclcommon/model/model_features.h) and the conflict kinds of the constraint
# rules (pclcommon/constraints/constraint_resolver.h). One "file:line:code" a
# place. An empty answer (and exit status 0) is the only good one; any place
# found makes the exit status 1; a bad command line 2.
#
# Setting ids travel as vorl::DDMID, so a number can only become an id
# through a conversion. The check looks for:
#   - a number, or a constant of its own, turned into an id: to_ddmid(17),
#     DDMID{17}, DDMID(17), static_cast<DDMID>(17), to_ddmid(kSomething);
#   - a constant that holds a setting id as a number: one whose name says so
#     (kSetting336, kStaplerSetting, kModelNameId, kTrayIds ...);
#   - an id list or table of numbers named after settings.
# Feature bits travel as ModelFeature; the check looks for a number turned
# into one, a bit number in the 0xFFFF0000 | n form, a constant named after a
# feature, a feature word tested with a mask, and the feature words read as
# header items.
# Setting values and conflict kinds: a constant of its own that holds one of
# the meaningful values 258, 262, 264 and 267 or is named after a page
# layout, a colour mode or a conflict; those values compared by number; a
# page layout, colour mode or conflict kind compared with or set to a number.
# Comments are not read. Left out are the files that define the vocabulary
# and the tables that define the id space by number: the rows of the setting
# type table, the function-id map of the outside tools' functions, and the
# translation of the ids and values of older layouts.
set -u
case "${1:-}" in
  -h | --help)
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
    exit 0
    ;;
  -*) echo "find_vocabulary.sh: unknown option $1 (--help tells more)" >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
  echo "find_vocabulary.sh: one repository top at most (--help tells more)" >&2
  exit 2
fi
top=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
if [ ! -d "$top" ]; then
  echo "find_vocabulary.sh: $top is not a folder" >&2
  exit 2
fi
cd "$top" || exit 2
number='(?:0x[0-9A-Fa-f]+|[0-9]+)'
const="(?:constexpr|const)\s+[\w:<>, ]+\s+"
# Setting ids.
pattern="to_ddmid\(\s*(?:${number}|k[A-Z]\w*)\s*\)"
pattern+="|DDMID\s*[{(]\s*${number}"
pattern+="|static_cast<\s*(?:vorl::)?DDMID\s*>\s*\(\s*(?:${number}|k[A-Z])"
pattern+="|\bkSetting[0-9]+\b"
pattern+="|${const}k\w*(?:Setting|(?<!String)Id|Ids)\s*=\s*${number}\s*;"
pattern+="|${const}k\w*(?:Setting|Settings|Ids)\b[^=]*=\s*\{\s*\{?\s*${number}"
# Feature bits.
pattern+="|static_cast<\s*ModelFeature\s*>"
pattern+="|0xFFFF0000u?\s*\|"
pattern+="|${const}k\w*Feature(?!Word|s\b)\w*\s*=\s*${number}"
pattern+="|\b(?:features?|word|f)(?:\.word\[\d\])?\s*&\s*(?:0x[0-9A-Fa-f]+|k\w*Feature)"
pattern+="|ReadModelHeader(?:Value|Item)\(\s*[^,]+,\s*(?:26|39|model_item::kFeatureWord[12])\b"
# Setting values and conflict kinds.
pattern+="|${const}k\w*(?<!Bytes)(?<!Chars)(?<!Offset)\s*=\s*(?:258|262|264|267)\s*;"
pattern+="|${const}k\w*(?:(?:Booklet|Poster|Nup)Layout|Layout(?:Booklet|Poster|Nup)|ColorMode|ColourMode|Conflict)\w*\s*=\s*${number}"
pattern+="|[=!]=\s*(?:258|262|267)\b"
pattern+="|\bpage_layout\s*[=!]=\s*${number}|\blayout\s*[=!]=\s*[0-9]\b"
pattern+="|DDMID::(?:PageLayout|ColorMode|OutputPaper|InputTray|ColorManagement)\)\s*[=!]=\s*${number}"
pattern+="|conflict(?:_kind)?\s*[=!]?=\s*${number}\s*[;)|&]"
# One perl process reads every file (a process per file costs a minute on a
# small machine): comments cut off, each hit printed as file:line:code.
find pcl tools tests probe bench -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort |
  grep -v -x -e pcl/dataaccess/include/vorldata/setting_ids.h -e pcl/dataaccess/include/vorldata/setting_values.h \
    -e pcl/common/include/pclcommon/model/model_features.h -e pcl/common/model/model_header_items.cpp \
    -e pcl/common/include/pclcommon/constraints/constraint_resolver.h \
    -e pcl/dataaccess/src/setting_rows.h -e pcl/dataaccess/src/dma_function_map.cpp \
    -e '.*/old_setting_ids\.cpp' -e '.*/old_devmode_convert\.cpp' |
  PATTERN="$pattern" perl -e '
    my $pattern = qr/$ENV{PATTERN}/;
    my $found = 0;
    while (my $f = <STDIN>) {
      chomp $f;
      open(my $in, "<", $f) or next;
      while (my $line = <$in>) {
        chomp $line;
        $line =~ s{//.*$}{};
        if ($line =~ $pattern) { print "$f:$.:$line\n"; $found = 1; }
      }
      close $in;
    }
    exit $found;'
