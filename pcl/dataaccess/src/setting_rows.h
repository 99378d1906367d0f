// The rows of the setting type table, written as lines of ids that share a
// value type, exchange type and maximum size, and expanded into the runs at
// compile time. A line's offsets are checked against its ids while it is
// expanded, and each run's row count against the count it must have, so a
// slip in a line stops the build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vorldata/setting_table.h"

namespace vorl::rows {

using enum SettingValueType;

// One line: ids first..last, the offset of the first id and the distance
// between the offsets of consecutive ids (0 when all name the same bytes).
struct Line {
  // Both ends are inclusive, and a single id has first equal to last.
  std::uint16_t first;
  std::uint16_t last;
  // The type the value has in its store. WriteSettingById accepts this type or the exchange type
  // from a caller and refuses others as a mismatch.
  SettingValueType type;
  // None means the value is handed out in its stored type. A Byte line with UShort here is stored
  // in one byte but reported by ReadSettingById as a zero-extended 16-bit number.
  SettingValueType exchange;
  // Counted in bytes from the start of the store that the run's directory entry names, so equal
  // offsets in runs of different stores are unrelated.
  std::uint64_t offset;
  // Signed, so that the second offset of a pair may lie below the first.
  std::int64_t step;
  // Capacity in bytes, not characters, of a Text or LogFont field: 64 holds 32 UTF-16 units with
  // the terminator. Number lines leave it 0.
  std::uint64_t max_size;
};

// A single id.
consteval Line one(std::uint16_t id, SettingValueType type, SettingValueType exchange,
                   std::uint64_t offset, std::uint64_t max_size = 0) {
  // With first equal to last, expand makes exactly one row, and the step of 0 has no effect.
  return {id, id, type, exchange, offset, 0, max_size};
}

// Two consecutive ids with an offset each.
consteval Line two(std::uint16_t first, std::uint16_t last, SettingValueType type,
                   SettingValueType exchange, std::uint64_t offset1, std::uint64_t offset2,
                   std::uint64_t max_size = 0) {
  // The step is derived from just two offsets, so a longer range would place its later ids by
  // extrapolation. Reaching a throw in a consteval function makes the call no constant expression,
  // which is what stops the build. The sum is computed as int, so it does not wrap at 0xFFFF.
  if (last != first + 1) throw "a line with two offsets names two consecutive ids";
  // Both offsets become signed before the subtraction, since an unsigned difference would wrap for
  // a descending pair. For 0x0186 and 0x0187 at 320 and 352 the step is 32, and expand gets back
  // 320 + 32 * 1 = 352 for the second id.
  return {first, last, type, exchange, offset1,
          static_cast<std::int64_t>(offset2) - static_cast<std::int64_t>(offset1), max_size};
}

// Consecutive ids at evenly spaced offsets, from the first id's offset to the last id's.
consteval Line stepped(std::uint16_t first, std::uint16_t last, SettingValueType type,
                       SettingValueType exchange, std::uint64_t offset_first, std::uint64_t offset_last,
                       std::int64_t step, std::uint64_t max_size = 0) {
  // A reversed range would run expand's id loop zero times and give no rows. Rejecting it here
  // reports the slip at the line that has it, rather than as a wrong total for the run.
  if (last <= first) throw "a stepped line names at least two ids";
  // The last offset is redundant on purpose: it must agree with the id count and the step. For
  // 0x0112-0x011D there are 11 steps of 2, and 350 - 328 is 22. A mistyped id, offset or step
  // breaks the equation unless a second slip cancels it.
  if (static_cast<std::int64_t>(offset_last) - static_cast<std::int64_t>(offset_first) !=
      step * (last - first))
    throw "the offsets of a stepped line do not match its ids and step";
  // The last offset has served its purpose in the check and is not kept; expand recomputes each
  // offset from the first one and the step.
  return {first, last, type, exchange, offset_first, step, max_size};
}

// Consecutive ids that all name the same bytes.
consteval Line all(std::uint16_t first, std::uint16_t last, SettingValueType type,
                   SettingValueType exchange, std::uint64_t offset, std::uint64_t max_size = 0) {
  // A lone id belongs in one(), which takes the same offset and size arguments.
  if (last <= first) throw "an all line names at least two ids";
  // The rows made from this line differ in their id alone, so code using them must tell them apart
  // by id. For 0x0188-0x018A, all at 356, lane_mask picks a different byte of the word for each
  // id; for flag ids GetFlagMask supplies the bit.
  return {first, last, type, exchange, offset, 0, max_size};
}

// Expands lines into a run of exactly `Rows` rows and its terminating zero row.
template <std::size_t Rows, std::size_t N>
consteval std::array<SettingTypeRow, Rows + 1> expand(const Line (&lines)[N]) {
  // Value-initialized, and one row longer than the count. The loop below fills at most indexes 0
  // to Rows - 1, so the row at index Rows stays zero and ends the run.
  std::array<SettingTypeRow, Rows + 1> run{};
  // Both the index of the next free row and the number of rows made so far, carried on from line
  // to line.
  std::size_t n = 0;
  // Rows come out in the order the lines are written. Ids between two lines get no row, and lines
  // are not compared with each other, so keeping ids ascending and unique is up to whoever edits
  // them.
  for (const Line& line : lines) {
    // The counter is wider than the 16-bit ids: with a 16-bit one, a line ending at 0xFFFF would
    // wrap to 0 and never finish.
    for (std::uint32_t id = line.first; id <= line.last; ++id) {
      // Tested before the store, because index Rows is still inside the array. One row too many
      // would otherwise compile and overwrite the terminator.
      if (n == Rows) throw "the lines hold more rows than the run counts";
      // Computed signed so that a negative step works. For 0x1703 in the line starting at 0x1701
      // this is 1758 + 68 * 2 = 1894.
      const std::int64_t offset =
          static_cast<std::int64_t>(line.offset) + line.step * static_cast<std::int64_t>(id - line.first);
      // Type, exchange type and maximum size are copied unchanged to each id of the line; only the
      // id and the offset vary.
      run[n++] = SettingTypeRow{static_cast<DDMID>(id), line.type, line.exchange, 0,
                                static_cast<std::uint64_t>(offset), line.max_size};
    }
  }
  // Without this test a forgotten id would merely leave extra zero rows at the end. The total
  // checked after the runs would not notice, as it depends on the array sizes and not on how many
  // rows were filled.
  if (n != Rows) throw "the lines hold fewer rows than the run counts";
  // Each result is stored in a namespace-scope constant below, which gives it the static storage
  // that the directory's pointers need.
  return run;
}

// Entry 1, store 0: 0x0101-0x012F.
inline constexpr Line kEntry1[] = {
    two(0x0101, 0x0102, UShort, None, 220, 222),
    one(0x0103, Text, None, 224, 64),
    two(0x0104, 0x0105, ULong, None, 288, 292),
    two(0x0106, 0x0107, UShort, None, 296, 298),
    one(0x0108, Byte, UShort, 300),
    two(0x0109, 0x010A, UShort, None, 302, 304),
    one(0x010B, Byte, UShort, 308),
    two(0x010C, 0x010D, UShort, None, 310, 312),
    one(0x010E, Byte, UShort, 316),
    one(0x010F, UShort, None, 318),
    one(0x0110, Byte, UShort, 321),
    one(0x0111, ULong, None, 324),
    stepped(0x0112, 0x011D, Short, None, 328, 350, 2),
    stepped(0x011E, 0x0120, Byte, UShort, 372, 374, 1),
    stepped(0x0123, 0x0127, Byte, UShort, 375, 379, 1),
    one(0x0128, UShort, None, 380),
    all(0x0129, 0x012A, Text, None, 382, 66),
    one(0x012B, Text, None, 448, 130),
    one(0x012C, Byte, UShort, 578),
    one(0x012D, ULong, None, 580),
    one(0x012E, Byte, UShort, 584),
    one(0x012F, UShort, None, 586),
};

// Entry 2, store 0: 0x0130-0x015F (the first stored LOGFONTW and its members).
inline constexpr Line kEntry2[] = {
    one(0x0130, LogFont, None, 588, 92),
    one(0x0131, Text, None, 616, 64),
    two(0x0132, 0x0133, FontLong, None, 588, 604),
    one(0x0134, Byte, None, 608),
    two(0x0135, 0x0136, FontLong, None, 596, 600),
    one(0x0137, FontLong, None, 596),
    stepped(0x0138, 0x013E, Byte, None, 609, 615, 1),
    one(0x013F, FontLong, None, 592),
    stepped(0x0140, 0x0143, Byte, UShort, 680, 683, 1),
    one(0x0144, UShort, None, 684),
    one(0x0145, Byte, UShort, 686),
    two(0x0146, 0x0147, UShort, None, 688, 690),
    one(0x0148, Byte, UShort, 692),
    one(0x0149, Text, None, 693, 49),
    stepped(0x014A, 0x014C, Byte, UShort, 742, 744, 1),
    one(0x014D, UShort, None, 746),
    stepped(0x014E, 0x0150, Byte, UShort, 748, 750, 1),
    one(0x0152, Text, None, 752, 18),
    one(0x0153, Byte, UShort, 770),
    one(0x0154, Text, None, 772, 18),
    stepped(0x0155, 0x0157, Byte, UShort, 790, 792, 1),
    one(0x0158, UShort, None, 794),
    one(0x0159, Byte, UShort, 796),
    one(0x015A, Byte, None, 797),
    stepped(0x015C, 0x015F, UShort, None, 798, 804, 2),
};

// Entry 3, store 0: 0x0160-0x018F (the second stored LOGFONTW, byte lanes).
inline constexpr Line kEntry3[] = {
    stepped(0x0160, 0x0164, UShort, None, 806, 814, 2),
    one(0x0165, LogFont, None, 816, 92),
    one(0x0166, Text, None, 844, 64),
    two(0x0167, 0x0168, FontLong, None, 816, 832),
    one(0x0169, Byte, None, 836),
    two(0x016A, 0x016B, FontLong, None, 824, 828),
    one(0x016C, FontLong, None, 824),
    stepped(0x016D, 0x0173, Byte, None, 837, 843, 1),
    one(0x0174, FontLong, None, 820),
    one(0x0175, ULong, None, 908),
    two(0x0176, 0x0177, Text, None, 930, 1188, 258),
    two(0x0178, 0x0179, Byte, UShort, 1446, 1447),
    one(0x017B, Byte, UShort, 1448),
    one(0x017C, UShort, None, 1450),
    stepped(0x017D, 0x017F, Byte, UShort, 1452, 1454, 1),
    two(0x0180, 0x0181, UShort, None, 1456, 1458),
    two(0x0182, 0x0183, Byte, UShort, 1460, 1461),
    two(0x0184, 0x0185, UShort, None, 306, 314),
    two(0x0186, 0x0187, Byte, UShort, 320, 352),
    all(0x0188, 0x018A, ULong, None, 356),
    all(0x018B, 0x018D, ULong, None, 360),
    all(0x018E, 0x018F, ULong, None, 364),
};

// Entry 4, store 0: 0x0190-0x01BF.
inline constexpr Line kEntry4[] = {
    one(0x0190, ULong, None, 364),
    all(0x0191, 0x0193, ULong, None, 368),
    stepped(0x0194, 0x0196, Byte, UShort, 912, 914, 1),
    stepped(0x0197, 0x019A, UShort, None, 916, 922, 2),
    one(0x019B, UShort, None, 926),
    two(0x019C, 0x019D, Byte, UShort, 924, 925),
    one(0x019E, UShort, None, 928),
    two(0x01B3, 0x01B4, Text, None, 1462, 1472, 10),
    stepped(0x01B5, 0x01BF, Byte, None, 1482, 1492, 1),
};

// Entry 5, store 0: 0x01C0-0x01CF.
inline constexpr Line kEntry5[] = {
    stepped(0x01C0, 0x01C2, Byte, None, 1493, 1495, 1),
    two(0x01C3, 0x01C4, Byte, None, 1500, 1501),
    one(0x01C5, UShort, None, 1502),
    two(0x01C6, 0x01C7, Byte, None, 1506, 1507),
    one(0x01C8, Byte, UShort, 1504),
    two(0x01C9, 0x01CA, Byte, None, 1505, 1508),
    one(0x01CB, Byte, None, 1509),
    two(0x01CC, 0x01CD, Short, None, 1510, 1512),
    one(0x01CE, ULong, None, 1516),
    one(0x01CF, Byte, None, 1524),
};

// Entry 6, store 0: single-bit flags 0x0501-0x0560; the offset is that of the
// 32-bit word holding the bit.
inline constexpr Line kEntry6[] = {
    all(0x0501, 0x0503, Int32, None, 288),
    one(0x0504, Int32, ULong, 288),
    all(0x0505, 0x050F, Int32, None, 288),
    all(0x0510, 0x0516, Int32, Byte, 288),
    all(0x0517, 0x0520, Int32, None, 288),
    all(0x0521, 0x0529, Int32, None, 292),
    one(0x052A, Int32, UShort, 292),
    all(0x052B, 0x0533, Int32, None, 292),
    one(0x0534, Int32, UShort, 292),
    all(0x0535, 0x0540, Int32, None, 292),
    all(0x0541, 0x0560, Int32, None, 1516),
};

// Entry 7, store 1 (the settings extension): 0x0701-0x0761.
inline constexpr Line kEntry7[] = {
    two(0x0701, 0x0702, UShort, None, 0, 2),
    one(0x0703, Text, None, 4, 258),
    one(0x0704, UShort, None, 262),
    one(0x0705, Text, None, 264, 82),
    one(0x0706, Text, None, 346, 166),
    one(0x0707, Text, None, 512, 522),
    stepped(0x0708, 0x070C, UShort, None, 1034, 1042, 2),
    one(0x070D, Text, None, 1044, 10),
    one(0x070E, Text, None, 1054, 58),
    stepped(0x070F, 0x0714, UShort, None, 1112, 1122, 2),
    one(0x0715, Text, None, 1124, 10),
    two(0x0716, 0x0717, UShort, None, 1134, 1136),
    one(0x0718, Text, None, 1138, 120),
    two(0x0719, 0x071A, Text, None, 1258, 1300, 42),
    two(0x071B, 0x071C, Text, None, 1342, 1424, 82),
    one(0x071D, Text, None, 1506, 418),
    two(0x071E, 0x071F, Text, None, 1924, 1986, 62),
    one(0x0720, UShort, None, 2048),
    stepped(0x0721, 0x0724, Long, None, 2052, 2064, 4),
    one(0x0725, Text, None, 2072, 256),
    one(0x0726, Text, None, 2328, 258),
    one(0x0727, Text, None, 2586, 50),
    two(0x0728, 0x0729, Text, None, 2636, 2894, 258),
    stepped(0x072A, 0x073D, UShort, None, 3152, 3190, 2),
    one(0x073E, Text, None, 3196, 2),
    one(0x073F, ULong, None, 3200),
    one(0x0740, UShort, None, 3204),
    one(0x0741, Text, None, 3206, 522),
    one(0x0742, Text, None, 3732, 58),
    two(0x0743, 0x0744, UShort, None, 3790, 3792),
    stepped(0x0745, 0x0751, Byte, None, 3805, 3817, 1),
    two(0x0752, 0x0753, UShort, None, 3818, 3820),
    two(0x0754, 0x0755, Byte, None, 3822, 3823),
    stepped(0x0756, 0x0759, UShort, None, 3824, 3830, 2),
    stepped(0x075A, 0x075E, Byte, None, 3794, 3798, 1),
    two(0x075F, 0x0760, UShort, None, 3800, 3802),
    one(0x0761, Int32, None, 3804),
};

// Entry 8, store 2: the flags of the record's word at byte 8, and 0x1101-0x1108.
inline constexpr Line kEntry8[] = {
    all(0x1001, 0x1020, Int32, None, 8),
    stepped(0x1101, 0x1103, Byte, None, 3048, 3050, 1),
    stepped(0x1104, 0x1106, Byte, None, 4428, 4430, 1),
    two(0x1107, 0x1108, Byte, None, 4436, 4466),
};

// Entry 9, store 2: the flags of the record's word at byte 2988.
inline constexpr Line kEntry9[] = {
    all(0x1201, 0x1220, Int32, None, 2988),
};

// Entry 10, store 2: 0x1401-0x1443.
inline constexpr Line kEntry10[] = {
    one(0x1401, Text, None, 18, 66),
    one(0x1403, UShort, None, 884),
    two(0x1405, 0x1406, UShort, None, 888, 890),
    one(0x1407, UShort, None, 16),
    one(0x1409, Text, None, 1134, 50),
    one(0x140A, Text, None, 1098, 10),
    two(0x140B, 0x140C, UShort, None, 1108, 1110),
    two(0x140E, 0x140F, UShort, None, 1120, 1122),
    two(0x1410, 0x1411, UShort, None, 1132, 1188),
    one(0x1412, Byte, None, 1196),
    one(0x1415, Text, None, 1208, 12),
    one(0x1416, UShort, None, 1220),
    one(0x1417, Text, None, 1222, 12),
    two(0x1418, 0x1419, UShort, None, 1234, 1236),
    one(0x141A, UShort, None, 1244),
    one(0x141B, Text, None, 1246, 258),
    one(0x141C, Text, None, 1508, 26),
    one(0x141D, Byte, None, 1534),
    one(0x141E, Text, None, 1536, 66),
    one(0x1420, Text, None, 2992, 26),
    two(0x1421, 0x1422, Byte, None, 3024, 3032),
    stepped(0x1423, 0x1426, UShort, None, 3034, 3040, 2),
    stepped(0x1427, 0x1429, Text, None, 3052, 3120, 34, 34),
    two(0x142A, 0x142B, Byte, None, 3836, 3844),
    two(0x142C, 0x142D, Byte, None, 3845, 3846),
    two(0x142E, 0x142F, Text, None, 3848, 3914, 66),
    stepped(0x1430, 0x1435, Int32, None, 3980, 4000, 4),
    one(0x1436, Text, None, 4004, 66),
    one(0x1437, Text, None, 4070, 34),
    one(0x1438, Text, None, 4104, 66),
    one(0x1439, Byte, None, 4170),
    one(0x143A, UShort, None, 4172),
    two(0x143B, 0x143C, Text, None, 4174, 4224, 50),
    two(0x143D, 0x143E, Text, None, 4274, 4308, 34),
    one(0x143F, Byte, None, 4342),
    one(0x1440, Text, None, 4344, 50),
    one(0x1441, Text, None, 4394, 34),
    two(0x1442, 0x1443, Byte, None, 4437, 4438),
};

// Entry 11, store 2: 0x1601-0x2013 (custom paper slots, the five-value
// records, the record's header words).
inline constexpr Line kEntry11[] = {
    stepped(0x1601, 0x160A, UShort, None, 896, 914, 2),
    stepped(0x160B, 0x160F, Text, None, 916, 1036, 30, 30),
    one(0x1610, Int32, None, 880),
    one(0x1611, UShort, None, 886),
    one(0x1612, Int32, None, 1072),
    one(0x1613, UShort, None, 1112),
    one(0x1614, Byte, None, 1602),
    two(0x1615, 0x1616, UShort, None, 1204, 1206),
    stepped(0x1701, 0x170A, UShort, None, 1758, 2370, 68),
    stepped(0x170B, 0x1714, UShort, None, 3156, 3768, 68),
    stepped(0x1715, 0x171E, UShort, None, 1760, 2372, 68),
    stepped(0x171F, 0x1728, UShort, None, 3158, 3770, 68),
    stepped(0x1729, 0x1732, Text, None, 1762, 2374, 68, 64),
    stepped(0x1733, 0x173C, Text, None, 3160, 3772, 68, 64),
    stepped(0x1801, 0x180F, UShort, None, 1608, 1748, 10),
    stepped(0x1810, 0x181E, UShort, None, 1610, 1750, 10),
    stepped(0x181F, 0x182D, UShort, None, 1612, 1752, 10),
    stepped(0x182E, 0x183C, UShort, None, 1614, 1754, 10),
    stepped(0x183D, 0x184B, UShort, None, 1616, 1756, 10),
    stepped(0x1901, 0x190A, Text, None, 2484, 2934, 50, 50),
    one(0x2009, Int32, None, 892),
    two(0x200A, 0x200B, UShort, None, 0, 4),
    one(0x200C, UShort, None, 2),
    one(0x200D, ULong, None, 1124),
    one(0x200E, Int32, None, 12),
    one(0x200F, ULong, None, 1504),
    one(0x2010, UShort, None, 2438),
    one(0x2011, Text, None, 2440, 44),
    one(0x2012, UShort, None, 2984),
    one(0x2013, Byte, None, 3154),
};

// Entry 12, store 0: the public DEVMODEW fields 0x0001-0x0019.
inline constexpr Line kEntry12[] = {
    one(0x0001, Text, None, 0, 64),
    stepped(0x0002, 0x0005, UShort, None, 64, 70, 2),
    one(0x0006, ULong, None, 72),
    stepped(0x0007, 0x000D, Short, None, 76, 88, 2),
    one(0x000E, ULong, None, 90),
    two(0x000F, 0x0010, Short, None, 92, 94),
    two(0x0011, 0x0012, Short, None, 98, 100),
    one(0x0013, Text, None, 102, 64),
    two(0x0014, 0x0015, Short, None, 90, 96),
    stepped(0x0016, 0x0019, ULong, None, 188, 200, 4),
};

// The range 0x0101-0x012F spans 47 ids; 0x0121 and 0x0122 have no row, which leaves 45.
inline constexpr auto kRun1 = expand<45>(kEntry1);
// 48 ids less 0x0151 and 0x015B. Several rows overlap: 0x0130 covers the whole 92-byte font at
// 588, while 0x0135 and 0x0137 both name its escapement at 596, so writing one id changes what the
// others read.
inline constexpr auto kRun2 = expand<46>(kEntry2);
// 48 ids less 0x017A. The lanes of the word at 364 are split by the range boundary: 0x018E and
// 0x018F are here, and 0x0190 opens the next run.
inline constexpr auto kRun3 = expand<47>(kEntry3);
// 48 ids less the 20 from 0x019F to 0x01B2.
inline constexpr auto kRun4 = expand<28>(kEntry4);
// No gaps here, but the offsets do not follow the ids: 0x01C6 is at 1506 and 0x01C8 at 1504.
inline constexpr auto kRun5 = expand<16>(kEntry5);
// Three 32-bit words with 32 ids each. The same words are also whole numbers under 0x0104, 0x0105
// and 0x01CE, so writing one of those replaces all its flags at once. The few rows with an
// exchange type matter to WriteSettingById, which then checks the caller's declared size instead
// of assuming 4.
inline constexpr auto kRun6 = expand<96>(kEntry6);
// All 97 ids from 0x0701 to 0x0761 have a row. Offsets restart at 0 because they count from the
// settings extension, not from the DEVMODE.
inline constexpr auto kRun7 = expand<97>(kEntry7);
// 32 flag ids and 8 byte ids. The directory range 0x1001-0x1108 spans 264 ids, so 224 ids inside
// it have no row; being in range does not mean an id exists.
inline constexpr auto kRun8 = expand<40>(kEntry8);
// 32 ids for the 32 bits of one word.
inline constexpr auto kRun9 = expand<32>(kEntry9);
// 67 ids less seven gaps: 0x1402, 0x1404, 0x1408, 0x140D, 0x1413, 0x1414 and 0x141F.
inline constexpr auto kRun10 = expand<60>(kEntry10);
// 22 + 60 + 75 + 10 + 11 rows for the groups at 0x16xx, 0x17xx, 0x18xx, 0x19xx and 0x20xx. Ids are
// grouped by member while the bytes are grouped by slot: a 68-byte slot at 1758 holds 0x1701 at
// 1758, 0x1715 at 1760 and the 64-byte text 0x1729 at 1762. A changed slot layout therefore
// touches several lines.
inline constexpr auto kRun11 = expand<178>(kEntry11);
// 0x000E is a four-byte row at 90, but the bytes at 92 belong to 0x000F. The two resolution halves
// are the 16-bit fields at 90 and 96, which is why the resolution pair is read and written by its
// own branches in setting_access.cpp.
inline constexpr auto kRun12 = expand<25>(kEntry12);

// Each size includes the run's zero row, so one is taken off per directory entry: 722 - 12 = 710
// rows. Adding an id means changing its line, the count given to expand and kSettingTypeRowCount
// together, and the directory range too when the id lies outside it.
static_assert(kRun1.size() + kRun2.size() + kRun3.size() + kRun4.size() + kRun5.size() + kRun6.size() +
                  kRun7.size() + kRun8.size() + kRun9.size() + kRun10.size() + kRun11.size() +
                  kRun12.size() - kSettingDirectoryEntries ==
              kSettingTypeRowCount);

// The directory, in table order, ended by an all-zero entry.
inline constexpr SettingRangeEntry kDirectory[kSettingDirectoryEntries + 1] = {
    {SettingStore::Devmode, 0x0101, 0x012F, 0, kRun1.data()},
    {SettingStore::Devmode, 0x0130, 0x015F, 0, kRun2.data()},
    {SettingStore::Devmode, 0x0160, 0x018F, 0, kRun3.data()},
    {SettingStore::Devmode, 0x0190, 0x01BF, 0, kRun4.data()},
    {SettingStore::Devmode, 0x01C0, 0x01CF, 0, kRun5.data()},
    {SettingStore::Devmode, 0x0501, 0x0560, 0, kRun6.data()},
    {SettingStore::DeviceSettings, 0x0701, 0x0761, 0, kRun7.data()},
    {SettingStore::PrinterData, 0x1001, 0x1108, 0, kRun8.data()},
    {SettingStore::PrinterData, 0x1201, 0x1220, 0, kRun9.data()},
    {SettingStore::PrinterData, 0x1401, 0x1443, 0, kRun10.data()},
    {SettingStore::PrinterData, 0x1601, 0x2013, 0, kRun11.data()},
    {SettingStore::Devmode, 0x0001, 0x0019, 0, kRun12.data()},
    {SettingStore::Devmode, 0, 0, 0, nullptr},
};

}  // namespace vorl::rows
