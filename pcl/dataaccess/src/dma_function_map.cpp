// The function-id map of the outside tools' functions.
#include "vorldata/dma_function_map.h"

#include <array>

namespace vorl {
namespace {

// Function ids first..last map to ddmid, ddmid + 1, ...
struct Line {
  std::uint16_t first;
  std::uint16_t last;
  std::uint16_t ddmid;
};

consteval Line same(std::uint16_t first, std::uint16_t last) { return {first, last, first}; }
// The call is evaluated during the build, so reaching the throw stops it. Without the check a
// reversed range would pass through the loop in expand() without giving a row.
consteval Line to(std::uint16_t first, std::uint16_t last, std::uint16_t ddmid) {
  if (last < first) throw "a line names its first function id first";
  return {first, last, ddmid};
}
consteval Line one(std::uint16_t id, std::uint16_t ddmid) { return {id, id, ddmid}; }

// Spells the lines out as rows during the build. Rows is stated at the call and compared with what
// the lines yield, so a mistyped range that changes the count does not build. The array has one
// element more than Rows, which stays zero and is the end row that TranslateDmaFunctionId stops
// at.
template <std::size_t Rows, std::size_t N>
consteval std::array<DmaMapRow, Rows + 1> expand(const Line (&lines)[N]) {
  std::array<DmaMapRow, Rows + 1> run{};
  std::size_t n = 0;
  std::uint32_t previous = 0;
  for (const Line& line : lines) {
    // With `previous` starting at 0 this also refuses function id 0, which is kept for the end
    // row. The rising order makes the first row the lowest id and the last row the highest, as
    // Entry() assumes, and rules out an id listed twice.
    if (line.first <= previous) throw "the lines of an entry go up in function id";
    // The counter is wider than the 16-bit ids, so a line that ended at 0xFFFF would still leave
    // the loop.
    for (std::uint32_t id = line.first; id <= line.last; ++id) {
      if (n == Rows) throw "the lines hold more rows than the entry counts";
      // For to(0x0121, 0x0122, 0x0728) the second pass adds 0x0122 - 0x0121 = 1, which pairs
      // function 0x0122 with setting 0x0729.
      run[n++] = {static_cast<std::uint16_t>(id), static_cast<std::uint16_t>(line.ddmid + (id - line.first))};
    }
    previous = line.last;
  }
  // Too few rows would leave a zero row before the end row, and Entry() would then take 0 as the
  // highest id.
  if (n != Rows) throw "the lines hold fewer rows than the entry counts";
  return run;
}

inline constexpr Line kEntry1[] = {same(0x0001, 0x0019)};
inline constexpr Line kEntry2[] = {same(0x0101, 0x0120), to(0x0121, 0x0122, 0x0728), same(0x0123, 0x012F)};
inline constexpr Line kEntry3[] = {same(0x0130, 0x0150), one(0x0151, 0x0725), same(0x0152, 0x015A),
                                   one(0x015B, 0x0727), same(0x015C, 0x015F)};
inline constexpr Line kEntry4[] = {same(0x0160, 0x0179), one(0x017A, 0x0726), same(0x017B, 0x018F)};
inline constexpr Line kEntry5[] = {same(0x0190, 0x019E), to(0x019F, 0x01B2, 0x072A), same(0x01B3, 0x01BF)};
// The settings 0x0534, 0x0535 and 0x0536 are skipped between the two lines; entry 11 reaches them
// through 0x0404, 0x0402 and 0x0408.
inline constexpr Line kEntry6[] = {to(0x1001, 0x1008, 0x01C0), to(0x1009, 0x100E, 0x01CA)};
inline constexpr Line kEntry7[] = {to(0x01C1, 0x01F3, 0x0501), to(0x01F4, 0x01FC, 0x0537)};
inline constexpr Line kEntry8[] = {to(0x0201, 0x0224, 0x0701), to(0x0225, 0x0228, 0x073F),
                                   to(0x0229, 0x0245, 0x0745)};
// 0x0320 lies inside this entry's range but has no row, so its translation fails.
inline constexpr Line kEntry9[] = {to(0x0301, 0x031F, 0x1001), to(0x0321, 0x0328, 0x1101)};
inline constexpr Line kEntry10[] = {to(0x0381, 0x03A0, 0x1201)};
inline constexpr Line kEntry11[] = {
    one(0x0401, 0x1401), one(0x0402, 0x0535), one(0x0403, 0x1403), one(0x0404, 0x0534),
    to(0x0405, 0x0407, 0x1405), one(0x0408, 0x0536), to(0x0409, 0x040C, 0x1409), one(0x040D, 0x01C8),
    to(0x040E, 0x0412, 0x140E), to(0x0413, 0x0414, 0x0743), to(0x0415, 0x041E, 0x1415), one(0x041F, 0x01C9),
    to(0x0420, 0x0443, 0x1420)};
inline constexpr Line kEntry12[] = {
    one(0x0501, 0x2009),        to(0x0511, 0x0512, 0x200A), to(0x051B, 0x051E, 0x200C),
    to(0x051F, 0x0528, 0x1701), to(0x0529, 0x0532, 0x1715), to(0x0533, 0x053C, 0x1729),
    to(0x053D, 0x0587, 0x1801), to(0x0588, 0x0591, 0x1901), to(0x0592, 0x0595, 0x2010),
    to(0x0596, 0x059F, 0x170B), to(0x0600, 0x0609, 0x171F), to(0x060A, 0x0613, 0x1733)};
// The encoded texts.
inline constexpr Line kEntry13[] = {one(0x9001, 0x1427), one(0x9002, 0x1428), one(0x9003, 0x1429),
                                    one(0x9004, 0x1437), one(0x9005, 0x0742), one(0x9006, 0x143D),
                                    one(0x9007, 0x143E), one(0x9008, 0x1441)};

inline constexpr auto kRun1 = expand<25>(kEntry1);
inline constexpr auto kRun2 = expand<47>(kEntry2);
inline constexpr auto kRun3 = expand<48>(kEntry3);
inline constexpr auto kRun4 = expand<48>(kEntry4);
inline constexpr auto kRun5 = expand<48>(kEntry5);
inline constexpr auto kRun6 = expand<14>(kEntry6);
inline constexpr auto kRun7 = expand<60>(kEntry7);
inline constexpr auto kRun8 = expand<69>(kEntry8);
inline constexpr auto kRun9 = expand<39>(kEntry9);
inline constexpr auto kRun10 = expand<32>(kEntry10);
inline constexpr auto kRun11 = expand<67>(kEntry11);
inline constexpr auto kRun12 = expand<156>(kEntry12);
inline constexpr auto kRun13 = expand<8>(kEntry13);

// Each size() includes the zero end row, so one per entry is taken off again: with 13 entries, 661
// rows remain.
static_assert(kRun1.size() + kRun2.size() + kRun3.size() + kRun4.size() + kRun5.size() + kRun6.size() +
                  kRun7.size() + kRun8.size() + kRun9.size() + kRun10.size() + kRun11.size() + kRun12.size() +
                  kRun13.size() - kDmaMapEntries ==
              kDmaMapRowCount);

// Each entry's range runs from its lowest to its highest function id.
template <std::size_t N>
constexpr DmaMapEntry Entry(const std::array<DmaMapRow, N>& run) {
  // The last element is the end row, so the highest id sits at N - 2: for kRun13, N is 9 and
  // run[7] holds 0x9008.
  return {run.data(), run[0].function_id, run[N - 2].function_id};
}

// The ranges do not overlap, so an id has at most one enclosing entry and the order is free: entry
// 6, from 0x1001, stands before entry 7, from 0x01C1. A new range must keep clear of the others,
// because the search does not go on past the first match.
inline constexpr DmaMapEntry kDirectory[kDmaMapEntries + 1] = {
    Entry(kRun1),  Entry(kRun2),  Entry(kRun3),  Entry(kRun4), Entry(kRun5),  Entry(kRun6),  Entry(kRun7),
    Entry(kRun8),  Entry(kRun9),  Entry(kRun10), Entry(kRun11), Entry(kRun12), Entry(kRun13), {nullptr, 0, 0},
};
static_assert(kDirectory[11].first == 0x0501 && kDirectory[11].last == 0x0613);
static_assert(kDirectory[12].first == 0x9001 && kDirectory[12].last == 0x9008);

// The largest encoded text of 0x9001-0x9008, in bytes with the terminator.
inline constexpr std::array<std::int32_t, 8> kEncodedLimits = {13, 13, 13, 13, 21, 13, 13, 13};
static_assert(kEncodedLimits.size() == kDmaEncodedLast - kDmaEncodedFirst + 1);

}  // namespace

// The closing null entry is part of the span, so a loop over its full length has to stop at null
// `rows`.
std::span<const DmaMapEntry> DmaFunctionDirectory() noexcept { return kDirectory; }

bool TranslateDmaFunctionId(std::int64_t function_id, std::uint16_t& ddmid) noexcept {
  // Tested at full width before the cast, since 0x10001 would otherwise be narrowed to function id
  // 1. On a false return `ddmid` keeps its old value.
  if (function_id <= 0 || function_id > 0xFFFF) return false;
  const auto id = static_cast<std::uint16_t>(function_id);
  for (const DmaMapEntry& entry : kDirectory) {
    if (!entry.rows) break;
    if (id < entry.first || id > entry.last) continue;
    for (const DmaMapRow* row = entry.rows; row->function_id != 0; ++row) {
      if (row->function_id == id) {
        ddmid = row->ddmid;
        return true;
      }
    }
    return false;
  }
  return false;
}

// The limit goes by function id, not by setting: 0x9005 and 0x0228 both translate to setting
// 0x0742, but the first has a limit of 21 here and the second gets 0.
std::int32_t DmaEncodedTextLimit(std::uint16_t function_id) noexcept {
  if (!IsDmaEncodedFunction(function_id)) return 0;
  return kEncodedLimits[function_id - kDmaEncodedFirst];
}

}  // namespace vorl
