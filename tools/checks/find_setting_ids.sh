#!/usr/bin/env bash
# Lists the places outside vorldata's setting_ids.h that name a setting id by
# number instead of by its DDMID name, one "file:line:code" a place. An empty
# answer (and exit status 0) is the only good one; any place found makes the
# exit status 1.
#
#   tools/checks/find_setting_ids.sh [repository top]
#
# Setting ids travel as vorl::DDMID, so a number can only become an id
# through a conversion. The check looks for:
#   - a number, or a constant of its own, turned into an id: to_ddmid(17),
#     DDMID{17}, DDMID(17), static_cast<DDMID>(17), to_ddmid(kSomething);
#   - a constant that holds a setting id as a number: one whose name says so
#     (kSetting336, kStaplerSetting, kModelNameId, kTrayIds ...);
#   - an id list or table of numbers named after settings.
# Comments are not read. Left out are the tables that define the id space by
# number: the rows of the setting type table, the function-id map of the
# outside tools' functions, and the translation of the ids of older layouts.
set -u
top=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$top" || exit 2
number='(?:0x[0-9A-Fa-f]+|[0-9]+)'
pattern="to_ddmid\(\s*(?:${number}|k[A-Z]\w*)\s*\)"
pattern+="|DDMID\s*[{(]\s*${number}"
pattern+="|static_cast<\s*(?:vorl::)?DDMID\s*>\s*\(\s*(?:${number}|k[A-Z])"
pattern+="|\bkSetting[0-9]+\b"
pattern+="|(?:constexpr|const)\s+[\w:<>, ]+\s+k\w*(?:Setting|(?<!String)Id|Ids)\s*=\s*${number}\s*;"
pattern+="|(?:constexpr|const)\s+[\w:<>, ]+\s+k\w*(?:Setting|Settings|Ids)\b[^=]*=\s*\{\s*\{?\s*${number}"
# One perl process reads every file (a process per file costs a minute on a
# small machine): comments cut off, each hit printed as file:line:code.
find pcl tools tests probe bench -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort |
  grep -v -x -e pcl/dataaccess/include/vorldata/setting_ids.h -e pcl/dataaccess/src/setting_rows.h \
    -e pcl/dataaccess/src/dma_function_map.cpp -e '.*/old_setting_ids\.cpp' |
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
