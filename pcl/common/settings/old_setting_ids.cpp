// The translation table of old setting ids, written as runs and expanded
// into pair lists at compile time.
#include "pclcommon/settings/old_setting_ids.h"

#include <array>
#include <cstddef>

namespace {

// Old ids first..last stand for new_first, new_first + 1, ...
struct Run {
  // Both ends are included, so a run of one id has `first` equal to `last`.
  std::uint16_t first;
  std::uint16_t last;
  std::uint16_t new_first;
};

// Gives Expand its array size. It runs only at compile time, where reaching a `throw` stops the
// build, so a malformed run cannot get into the program.
template <std::size_t K>
consteval std::size_t CountPairs(const std::array<Run, K>& runs) {
  std::size_t n = 0;
  for (const Run& r : runs) {
    if (r.last < r.first) throw "a run ends before it begins";
    // The ends are inclusive, hence the + 1: 257 to 288 makes 32 pairs.
    n += static_cast<std::size_t>(r.last - r.first) + 1;
  }
  return n;
}

// The pairs of a row; the runs must ascend without overlap and stay inside
// the row's range.
template <const auto& kRuns, std::uint16_t kFirst, std::uint16_t kLast>
consteval auto Expand() {
  std::array<OldSettingIdPair, CountPairs(kRuns)> out{};
  std::size_t i = 0;
  // Starting at 0 also rules out a run that begins with id 0, which MapOldSettingId rejects as
  // well.
  unsigned previous = 0;
  for (const Run& r : kRuns) {
    if (r.first < kFirst || r.last > kLast) throw "a run leaves its row's range";
    if (r.first <= previous) throw "runs must ascend";
    // The counter is wider than the ids, so the loop would still end for a run whose last id is
    // 65535. In the run {289, 290, 1832}, id 290 becomes 1832 + 1 = 1833.
    for (unsigned id = r.first; id <= r.last; ++id)
      out[i++] = {static_cast<std::uint16_t>(id), vorl::to_ddmid(static_cast<std::uint16_t>(r.new_first + (id - r.first)))};
    previous = r.last;
  }
  return out;
}

constexpr std::array<Run, 1> kRuns1{{{1, 25, 1}}};
// The run in the middle takes 289 and 290 out of the otherwise unchanged numbering.
constexpr std::array<Run, 3> kRuns257{{{257, 288, 257}, {289, 290, 1832}, {291, 303, 291}}};
constexpr std::array<Run, 5> kRuns304{
    {{304, 336, 304}, {337, 337, 1829}, {338, 346, 338}, {347, 347, 1831}, {348, 351, 348}}};
constexpr std::array<Run, 3> kRuns352{{{352, 377, 352}, {378, 378, 1830}, {379, 399, 379}}};
constexpr std::array<Run, 3> kRuns400{{{400, 414, 400}, {415, 434, 1834}, {435, 447, 435}}};
// The new ids 456 and 457, skipped between the two runs, belong to old ids 1037 and 1055 in
// kRuns1025.
constexpr std::array<Run, 2> kRuns4097{{{4097, 4104, 448}, {4105, 4110, 458}}};
// 499 becomes 1331 and 500 becomes 1335; the new ids 1332 to 1334 between them come from
// kRuns1025.
constexpr std::array<Run, 2> kRuns449{{{449, 499, 1281}, {500, 508, 1335}}};
// The new ids 1859 and 1860, left out between the last two runs, come from old ids 1043 and 1044
// in kRuns1025.
constexpr std::array<Run, 3> kRuns513{{{513, 548, 1793}, {549, 552, 1855}, {553, 581, 1861}}};
// 800 has no translation.
constexpr std::array<Run, 6> kRuns769{{{769, 777, 4097},
                                       {778, 798, 4106},
                                       {799, 799, 4127},
                                       {801, 806, 4353},
                                       {807, 807, 4359},
                                       {808, 808, 4360}}};
constexpr std::array<Run, 1> kRuns897{{{897, 928, 4609}}};
// Old id + 4096, except seven settings that moved into the DEVMODE.
constexpr std::array<Run, 14> kRuns1025{{{1025, 1025, 5121},
                                         {1026, 1026, 1333},
                                         {1027, 1027, 5123},
                                         {1028, 1028, 1332},
                                         {1029, 1031, 5125},
                                         {1032, 1032, 1334},
                                         {1033, 1036, 5129},
                                         {1037, 1037, 456},
                                         {1038, 1042, 5134},
                                         {1043, 1043, 1859},
                                         {1044, 1044, 1860},
                                         {1045, 1054, 5141},
                                         {1055, 1055, 457},
                                         {1056, 1091, 5152}}};
// This row has gaps, such as 1282 to 1296 and 1440 to 1535; ids there fall in the row's range but
// have no translation. The ten-id blocks interleave in the new numbering: 1311 to 1320 become 5889
// to 5898, and 1430 to 1439 continue at 5899.
constexpr std::array<Run, 13> kRuns1281{{{1281, 1281, 8201},
                                         {1297, 1297, 8202},
                                         {1298, 1298, 8203},
                                         {1307, 1310, 8204},
                                         {1311, 1320, 5889},
                                         {1321, 1330, 5909},
                                         {1331, 1340, 5929},
                                         {1341, 1415, 6145},
                                         {1416, 1425, 6401},
                                         {1426, 1429, 8208},
                                         {1430, 1439, 5899},
                                         {1536, 1545, 5919},
                                         {1546, 1555, 5939}}};
// Layout 0x5002 files: these ids are already the current ones.
constexpr std::array<Run, 2> kRunsOwn5002{{{448, 450, 448}, {1281, 1330, 1281}}};

// The range given to each Expand must agree with that row's range in kRows, because
// MapOldSettingId tests the row's range before it searches the pairs.
constexpr auto kPairs1 = Expand<kRuns1, 1, 25>();
constexpr auto kPairs257 = Expand<kRuns257, 257, 303>();
constexpr auto kPairs304 = Expand<kRuns304, 304, 351>();
constexpr auto kPairs352 = Expand<kRuns352, 352, 399>();
constexpr auto kPairs400 = Expand<kRuns400, 400, 447>();
constexpr auto kPairs4097 = Expand<kRuns4097, 4097, 4110>();
constexpr auto kPairs449 = Expand<kRuns449, 449, 508>();
constexpr auto kPairs513 = Expand<kRuns513, 513, 581>();
constexpr auto kPairs769 = Expand<kRuns769, 769, 808>();
constexpr auto kPairs897 = Expand<kRuns897, 897, 928>();
constexpr auto kPairs1025 = Expand<kRuns1025, 1025, 1091>();
constexpr auto kPairs1281 = Expand<kRuns1281, 1281, 1555>();
// Kept out of kRows because its ids overlap other rows: 449 stays 449 here but becomes 1281 in the
// common table.
constexpr auto kPairsOwn5002 = Expand<kRunsOwn5002, 448, 1330>();

// The ranges do not overlap, so an old id belongs to one row at most and the row order does not
// affect the result. No new id occurs twice either, which makes the reverse lookup unambiguous; a
// new run must keep both properties.
constexpr std::array<OldSettingIdRow, 12> kRows{{
    {1, 25, kPairs1},
    {257, 303, kPairs257},
    {304, 351, kPairs304},
    {352, 399, kPairs352},
    {400, 447, kPairs400},
    {4097, 4110, kPairs4097},
    {449, 508, kPairs449},
    {513, 581, kPairs513},
    {769, 808, kPairs769},
    {897, 928, kPairs897},
    {1025, 1091, kPairs1025},
    {1281, 1555, kPairs1281},
}};
// Ties the table to the row count declared for its users, so adding a row means changing both.
static_assert(kRows.size() == kOldSettingIdRowCount);
// Every id of the first ten ranges but 800 has a translation.
static_assert(kPairs769.size() == 39 && kPairs1025.size() == 67);

// Leaves *new_id untouched when nothing matches.
bool FindPair(std::span<const OldSettingIdPair> pairs, std::uint16_t old_id, vorl::DDMID* new_id) {
  for (const OldSettingIdPair& p : pairs) {
    if (p.old_id == old_id) {
      *new_id = p.new_id;
      return true;
    }
  }
  return false;
}

}  // namespace

// The span refers to a static table, so it stays valid while the program runs. It does not include
// the separate list for layout 0x5002.
std::span<const OldSettingIdRow> OldSettingIdMap() { return kRows; }

// Answers 1 and sets *new_id when a translation exists, otherwise 0 with *new_id unchanged. The
// layout matters for the overlapping ids: 1281 stays 1281 under the own-list layout and becomes
// 8201 under others.
int MapOldSettingId(std::uint16_t old_id, vorl::DDMID* new_id, std::uint16_t layout_version) {
  if (!new_id || old_id == 0) return 0;
  // The own list must be tried first, since the rows would translate its ids differently. An id it
  // lacks goes on to the rows: 451 becomes 1283.
  if (layout_version == kOldSettingIdOwnListLayout && FindPair(kPairsOwn5002, old_id, new_id)) return 1;
  for (const OldSettingIdRow& row : kRows) {
    if (old_id < row.first || old_id > row.last) continue;
    // No later row can hold the id, so a miss here is final, as for 800.
    return FindPair(row.pairs, old_id, new_id) ? 1 : 0;
  }
  return 0;
}

// Searches only the common rows, never the own list of layout 0x5002: the current id 449 gives
// 4098, not 449. As in the forward direction, *old_id is unchanged when the answer is 0.
int MapCurrentSettingIdToOld(vorl::DDMID new_id, std::uint16_t* old_id) {
  if (!old_id || new_id == vorl::DDMID::None) return 0;
  for (const OldSettingIdRow& row : kRows) {
    for (const OldSettingIdPair& p : row.pairs) {
      if (p.new_id == new_id) {
        *old_id = p.old_id;
        return 1;
      }
    }
  }
  return 0;
}
