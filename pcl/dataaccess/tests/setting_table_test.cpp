// The setting type table checked mechanically: directory, row counts, value
// types, bounds of every field, the public DEVMODEW and LOGFONTW rows against
// their byte layouts written out here, the flag masks, and the lookup.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "vorldata/setting_table.h"

namespace vorl {
namespace {

using enum SettingValueType;

// Rows of a run, without its terminating zero row.
std::vector<SettingTypeRow> run_rows(const SettingRangeEntry& e) {
  std::vector<SettingTypeRow> rows;
  // The walk ends only at the row with id zero and never looks at the entry's last id, so a run
  // without that closing row would be read past its end.
  for (const SettingTypeRow* r = e.rows; to_u16(r->id) != 0; ++r) rows.push_back(*r);
  return rows;
}

// Joins the runs in directory order. The loop is bounded by the entry count because the end entry
// has a null rows pointer, which run_rows would dereference.
std::vector<SettingTypeRow> all_rows() {
  std::vector<SettingTypeRow> rows;
  for (std::size_t e = 0; e < kSettingDirectoryEntries; ++e) {
    auto run = run_rows(SettingTypeTable()[e]);
    rows.insert(rows.end(), run.begin(), run.end());
  }
  return rows;
}

TEST(SettingTable, DirectoryHoldsTwelveEntriesInOrderAndAZeroEnd) {
  struct Expected {
    SettingStore store;
    std::uint16_t first, last;
    std::size_t rows;
  };
  // The row counts leave out the closing zero row. Where the count equals the width of the range,
  // each id has a row, as with 0x0501 to 0x0560 and 96 rows. The range 0x0101 to 0x012F spans 47
  // ids but has 45 rows, so an id can lie in a range and still have no row.
  const Expected expected[] = {
      {SettingStore::Devmode, 0x0101, 0x012F, 45},        {SettingStore::Devmode, 0x0130, 0x015F, 46},
      {SettingStore::Devmode, 0x0160, 0x018F, 47},        {SettingStore::Devmode, 0x0190, 0x01BF, 28},
      {SettingStore::Devmode, 0x01C0, 0x01CF, 16},        {SettingStore::Devmode, 0x0501, 0x0560, 96},
      {SettingStore::DeviceSettings, 0x0701, 0x0761, 97}, {SettingStore::PrinterData, 0x1001, 0x1108, 40},
      {SettingStore::PrinterData, 0x1201, 0x1220, 32},    {SettingStore::PrinterData, 0x1401, 0x1443, 60},
      {SettingStore::PrinterData, 0x1601, 0x2013, 178},   {SettingStore::Devmode, 0x0001, 0x0019, 25},
  };
  const auto dir = SettingTypeTable();
  // This has to stop the test when it fails, since the code below indexes up to dir[12].
  ASSERT_EQ(dir.size(), 13u);
  std::size_t total = 0;
  for (std::size_t e = 0; e < 12; ++e) {
    SCOPED_TRACE(testing::Message() << "entry " << e + 1);
    EXPECT_EQ(dir[e].store, expected[e].store);
    EXPECT_EQ(dir[e].first, expected[e].first);
    EXPECT_EQ(dir[e].last, expected[e].last);
    EXPECT_EQ(dir[e].reserved, 0);
    const auto rows = run_rows(dir[e]);
    EXPECT_EQ(rows.size(), expected[e].rows);
    total += rows.size();
  }
  // The same 710 is the sum of the counts per value type in the next test, so a row added to the
  // table means changing both tests.
  EXPECT_EQ(total, 710u);
  EXPECT_EQ(dir[12].store, SettingStore::Devmode);
  EXPECT_EQ(dir[12].first, 0);
  EXPECT_EQ(dir[12].last, 0);
  EXPECT_EQ(dir[12].rows, nullptr);
}

TEST(SettingTable, CountsPerValueTypeAndExchangeType) {
  std::map<SettingValueType, int> types;
  std::map<std::pair<SettingValueType, SettingValueType>, int> exchanges;
  std::set<std::uint16_t> exchanged_flags;
  for (const auto& r : all_rows()) {
    // Counting by insertion means that a type absent from the expected map shows up as an extra
    // key and fails the comparison, even if it occurs in one row only.
    ++types[r.type];
    // An exchange is counted under the pair of stored type and exchange type. A Byte row exchanged
    // as UShort is therefore kept apart from an Int32 row exchanged as UShort.
    if (r.exchange != None) {
      ++exchanges[{r.type, r.exchange}];
      if (r.type == Int32) exchanged_flags.insert(to_u16(r.id));
    }
  }
  const std::map<SettingValueType, int> expected = {
      {Int32, 171}, {Short, 27}, {UShort, 242}, {Long, 4},      {ULong, 27},
      {Text, 97},   {Byte, 128}, {LogFont, 2},  {FontLong, 12},
  };
  EXPECT_EQ(types, expected);
  const std::map<std::pair<SettingValueType, SettingValueType>, int> expected_exchanges = {
      {{Byte, UShort}, 47},
      {{Int32, ULong}, 1},
      {{Int32, Byte}, 7},
      {{Int32, UShort}, 2},
  };
  EXPECT_EQ(exchanges, expected_exchanges);
  // These ten ids are the 1 + 7 + 2 exchanges counted for Int32 above. Naming them catches an
  // exchange that moves to another flag while the counts stay the same.
  const std::set<std::uint16_t> expected_flags = {0x0504, 0x0510, 0x0511, 0x0512, 0x0513,
                                                  0x0514, 0x0515, 0x0516, 0x052A, 0x0534};
  EXPECT_EQ(exchanged_flags, expected_flags);
}

TEST(SettingTable, RowsLieInTheirRangeOnceAndInsideTheirStore) {
  for (std::size_t e = 0; e < kSettingDirectoryEntries; ++e) {
    const SettingRangeEntry& entry = SettingTypeTable()[e];
    // The set starts afresh for each entry. That is enough to make ids unique in the whole table,
    // because each id must lie in its entry's range and the ranges pinned in the directory test do
    // not overlap.
    std::set<std::uint16_t> seen;
    for (const auto& r : run_rows(entry)) {
      SCOPED_TRACE(testing::Message() << "id 0x" << std::hex << to_u16(r.id));
      EXPECT_GE(to_u16(r.id), entry.first);
      EXPECT_LE(to_u16(r.id), entry.last);
      EXPECT_TRUE(seen.insert(to_u16(r.id)).second) << "id named twice";
      EXPECT_EQ(r.reserved, 0);
      std::uint32_t size = 0;
      ASSERT_TRUE(GetDataTypeSize(r.type, size));
      std::uint64_t bytes = size;
      // Text and LogFont take their extent in the store from max_size, not from the size that
      // GetDataTypeSize reports. The other types are as long as their type says and must leave
      // max_size at zero.
      if (r.type == Text || r.type == LogFont) {
        bytes = r.max_size;
        EXPECT_GT(r.max_size, 0u);
      } else {
        EXPECT_EQ(r.max_size, 0u);
      }
      if (r.type == LogFont) { EXPECT_EQ(r.max_size, 92u); }
      // 0x0149 is exempt because its characters are single bytes, so an odd offset and an odd
      // capacity are right for it.
      if (r.type == Text && to_u16(r.id) != 0x0149) {
        EXPECT_EQ(r.offset % 2, 0u) << "UTF-16 text at an odd offset";
        EXPECT_EQ(r.max_size % 2, 0u) << "UTF-16 text of odd capacity";
      }
      // A field may end exactly at the end of its store, but not one byte later; otherwise reading
      // or writing it would touch memory outside the buffer.
      EXPECT_LE(r.offset + bytes, store_size(entry.store));
    }
  }
}

// JobText is the 8-bit text: 49 bytes at 693.
TEST(SettingTable, EightBitTextField) {
  DmaStatus status;
  const SettingTypeRow* r = FindSettingRow(0x0149, status);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->type, Text);
  EXPECT_EQ(r->offset, 693u);
  EXPECT_EQ(r->max_size, 49u);
}

// One expected row. The offset counts from the start of the row's own store, and max_size is zero
// for types of fixed size.
struct LayoutRow {
  std::uint16_t id;
  SettingValueType type;
  std::uint64_t offset;
  std::uint64_t max_size;
};

// Looks each id up through FindSettingRow, so the index is tested along with the table. Only rows
// without an exchange type can be listed here. The fatal assertion leaves just this helper: the
// remaining rows go unchecked, while the calling test carries on.
void expect_rows(const std::vector<LayoutRow>& rows, SettingStore store) {
  for (const auto& want : rows) {
    SCOPED_TRACE(testing::Message() << "id 0x" << std::hex << want.id);
    DmaStatus status;
    const SettingRangeEntry* entry = nullptr;
    const SettingTypeRow* r = FindSettingRow(want.id, status, &entry);
    ASSERT_NE(r, nullptr);
    // The entry pointer is filled by the lookup and may be read only because the row was asserted
    // first.
    EXPECT_EQ(entry->store, store);
    EXPECT_EQ(r->type, want.type);
    EXPECT_EQ(r->exchange, None);
    EXPECT_EQ(r->offset, want.offset);
    EXPECT_EQ(r->max_size, want.max_size);
  }
}

// The documented DEVMODEW layout: name 64 bytes, then the 16- and 32-bit
// fields in declaration order, form name at 102, the ICM fields from 188.
TEST(SettingTable, PublicRowsMatchTheDevmodeLayout) {
  expect_rows(
      {
          {0x0001, Text, 0, 64},    // dmDeviceName, 32 characters
          {0x0002, UShort, 64, 0},  // dmSpecVersion
          {0x0003, UShort, 66, 0},  // dmDriverVersion
          {0x0004, UShort, 68, 0},  // dmSize
          {0x0005, UShort, 70, 0},  // dmDriverExtra
          {0x0006, ULong, 72, 0},   // dmFields
          {0x0007, Short, 76, 0},   // dmOrientation
          {0x0008, Short, 78, 0},   // dmPaperSize
          {0x0009, Short, 80, 0},   // dmPaperLength
          {0x000A, Short, 82, 0},   // dmPaperWidth
          {0x000B, Short, 84, 0},   // dmScale
          {0x000C, Short, 86, 0},   // dmCopies
          {0x000D, Short, 88, 0},   // dmDefaultSource
          {0x000E, ULong, 90, 0},   // resolution pair, starts at dmPrintQuality
          {0x000F, Short, 92, 0},   // dmColor
          {0x0010, Short, 94, 0},   // dmDuplex
          {0x0011, Short, 98, 0},   // dmTTOption
          {0x0012, Short, 100, 0},  // dmCollate
          {0x0013, Text, 102, 64},  // dmFormName, 32 characters
          {0x0014, Short, 90, 0},   // dmPrintQuality
          {0x0015, Short, 96, 0},   // dmYResolution
          {0x0016, ULong, 188, 0},  // dmICMMethod
          {0x0017, ULong, 192, 0},  // dmICMIntent
          {0x0018, ULong, 196, 0},  // dmMediaType
          {0x0019, ULong, 200, 0},  // dmDitherType
      },
      SettingStore::Devmode);
}

// LOGFONTW: five 32-bit numbers, eight bytes, then 32 UTF-16 characters.
TEST(SettingTable, FontMemberRowsMatchTheLogfontLayout) {
  // Both fonts are held to one layout. With d = 0x35 the whole-font id 0x0130 becomes 0x0165 at
  // byte 816, and the face name id 0x0131 becomes 0x0166 at 816 + 28 = 844. The 92 bytes of the
  // whole font are the 28 before the name plus the name's 64.
  for (std::uint64_t base : {588u, 816u}) {
    const std::uint16_t d = base == 588 ? 0 : 0x35;  // the second font's ids lie 0x35 higher
    SCOPED_TRACE(testing::Message() << "font at " << base);
    std::vector<LayoutRow> rows = {
        {static_cast<std::uint16_t>(0x0130 + d), LogFont, base + 0, 92},
        {static_cast<std::uint16_t>(0x0132 + d), FontLong, base + 0, 0},   // lfHeight
        {static_cast<std::uint16_t>(0x013F + d), FontLong, base + 4, 0},   // lfWidth
        {static_cast<std::uint16_t>(0x0135 + d), FontLong, base + 8, 0},   // lfEscapement
        {static_cast<std::uint16_t>(0x0137 + d), FontLong, base + 8, 0},   // the angle
        {static_cast<std::uint16_t>(0x0136 + d), FontLong, base + 12, 0},  // lfOrientation
        {static_cast<std::uint16_t>(0x0133 + d), FontLong, base + 16, 0},  // lfWeight
        {static_cast<std::uint16_t>(0x0134 + d), Byte, base + 20, 0},      // lfItalic
        {static_cast<std::uint16_t>(0x0131 + d), Text, base + 28, 64},     // lfFaceName
    };
    // The seven steps give ids 0x0138 to 0x013E at bytes 21 to 27, which closes the gap between
    // the byte at 20 and the name at 28. The next id, 0x013F, is the width and is already listed
    // above.
    for (std::uint16_t i = 0; i < 7; ++i)  // lfUnderline .. lfPitchAndFamily
      rows.push_back({static_cast<std::uint16_t>(0x0138 + d + i), Byte, base + 21 + i, 0});
    expect_rows(rows, SettingStore::Devmode);
  }
}

TEST(SettingTable, RecordHeaderCustomPaperSlotsAndFiveValueRecords) {
  // Ids do not follow byte order here: 0x200C lies at byte 2 and 0x200B at byte 4.
  std::vector<LayoutRow> rows = {
      {0x200A, UShort, 0, 0},  // record size
      {0x200C, UShort, 2, 0},  // first version word
      {0x200B, UShort, 4, 0},  // second version word
  };
  // 20 slots of {u16 width, u16 height, 64-byte name}: 0-9 from byte 1758, 10-19 from 3156.
  for (std::uint16_t slot = 0; slot < 20; ++slot) {
    // A slot takes 2 + 2 + 64 = 68 bytes. Slot 9 starts at 1758 + 612 = 2370, while slot 10 starts
    // over at 3156 and slot 12 lies at 3156 + 136 = 3292.
    const std::uint64_t at = slot < 10 ? 1758 + 68 * slot : 3156 + 68 * (slot - 10);
    // The ids are grouped by member, 20 to a group, although the bytes are grouped by slot. Slot 0
    // therefore has ids 0x1701, 0x1715 and 0x1729.
    rows.push_back({static_cast<std::uint16_t>(0x1701 + slot), UShort, at, 0});
    rows.push_back({static_cast<std::uint16_t>(0x1715 + slot), UShort, at + 2, 0});
    rows.push_back({static_cast<std::uint16_t>(0x1729 + slot), Text, at + 4, 64});
  }
  // 15 records of five u16 values from byte 1608; value j of record r is id 0x1801 + 15j + r.
  for (std::uint16_t r = 0; r < 15; ++r)
    for (std::uint16_t j = 0; j < 5; ++j)
      rows.push_back({static_cast<std::uint16_t>(0x1801 + 15 * j + r), UShort, 1608u + 10u * r + 2u * j, 0});
  // In the five-value records the ids also run by value and the bytes by record: value 1 of record
  // 2 is id 0x1801 + 15 + 2 = 0x1812 at byte 1608 + 20 + 2 = 1630. The last record ends at 1608 +
  // 150 = 1758, exactly where paper slot 0 begins.
  expect_rows(rows, SettingStore::PrinterData);
}

TEST(SettingTable, FlagWordsAndByteLanes) {
  DmaStatus status;
  for (auto [id, word] : std::vector<std::pair<std::uint16_t, std::uint64_t>>{
           {0x0104, 288}, {0x0501, 288}, {0x0520, 288}, {0x0105, 292}, {0x0521, 292}, {0x0540, 292},
           {0x01CE, 1516}, {0x0541, 1516}, {0x0560, 1516}, {0x1001, 8}, {0x1020, 8}, {0x1201, 2988},
           {0x1220, 2988}, {0x0188, 356}, {0x018A, 356}, {0x018B, 360}, {0x018E, 364}, {0x0190, 364},
           {0x0191, 368}, {0x0193, 368}}) {
    SCOPED_TRACE(testing::Message() << "id 0x" << std::hex << id);
    const SettingTypeRow* r = FindSettingRow(id, status);
    ASSERT_NE(r, nullptr);
    // Several ids share one offset: 0x0501 and 0x0520, the first and last flags of a word, both
    // lie at 288, and only their masks tell them apart. 0x0104 names the same word but has no flag
    // mask.
    EXPECT_EQ(r->offset, word);
  }
}

TEST(SettingTable, FlagMaskListsAndMasks) {
  // Each size includes the closing zero row: 96 flags in three words, 32 flags plus one repeated
  // id, and 32 flags. A list number past the last gives an empty list.
  ASSERT_EQ(FlagMaskList(0).size(), 97u);
  ASSERT_EQ(FlagMaskList(1).size(), 34u);
  ASSERT_EQ(FlagMaskList(2).size(), 33u);
  EXPECT_TRUE(FlagMaskList(3).empty());
  for (std::size_t n = 0; n < 3; ++n) {
    const auto list = FlagMaskList(n);
    EXPECT_EQ(to_u16(list.back().id), 0);
    EXPECT_EQ(list.back().mask, 0u);
    // The bound stops one short of the end, because the closing row has mask zero and would fail
    // the one-bit check.
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
      EXPECT_EQ(list[i].reserved, 0);
      EXPECT_EQ(__builtin_popcount(list[i].mask), 1) << "list " << n << " row " << i;
    }
  }
  // The second list: 0x1001-0x100B, a second row for 0x101E, then 0x100C-0x1020.
  const auto second = FlagMaskList(1);
  // From 0x100C on, an id sits one row later than its distance from 0x1001, because of the extra
  // row at index 11. 0x1020 is 31 ids on but stands in row 32.
  EXPECT_EQ(to_u16(second[10].id), 0x100B);
  EXPECT_EQ(to_u16(second[11].id), 0x101E);
  EXPECT_EQ(second[11].mask, 1u << 29);
  EXPECT_EQ(to_u16(second[12].id), 0x100C);
  EXPECT_EQ(to_u16(second[32].id), 0x1020);

  struct Case {
    std::uint16_t id;
    std::uint32_t mask;
  };
  // Bits are numbered from the first id of each word: 0x0505 is four ids after 0x0501 and gives 1
  // << 4 = 0x10, while 0x0521 starts the next word at bit 0 again.
  for (const Case& c : {Case{0x0501, 0x00000001}, Case{0x0505, 0x00000010}, Case{0x0520, 0x80000000},
                        Case{0x0521, 0x00000001}, Case{0x0540, 0x80000000}, Case{0x0541, 0x00000001},
                        Case{0x0560, 0x80000000}, Case{0x1001, 0x00000001}, Case{0x101E, 0x20000000},
                        Case{0x1020, 0x80000000}, Case{0x120C, 0x00000800}, Case{0x121F, 0x40000000},
                        Case{0x1220, 0x80000000}}) {
    SCOPED_TRACE(testing::Message() << "id 0x" << std::hex << c.id);
    std::uint32_t mask = 0;
    ASSERT_TRUE(GetFlagMask(c.id, mask));
    EXPECT_EQ(mask, c.mask);
  }
  std::uint32_t mask = 0xABCD;
  // The ids lie just outside the runs, apart from 0x0104, which has a row but no mask, and 0x0000,
  // which must not match a list's closing row. A failed lookup has to leave the output as it was.
  for (std::uint16_t id : {0x0000, 0x0500, 0x0561, 0x0104, 0x1021, 0x1200, 0x1221}) {
    EXPECT_FALSE(GetFlagMask(id, mask)) << id;
  }
  EXPECT_EQ(mask, 0xABCDu);
}

TEST(SettingTable, DataTypeSizes) {
  const std::array<int, 11> sizes = {-1, 4, 2, 2, 4, 4, 8, -1, 1, 8, 4};  // by type number, -1 none
  // Running past 255 also catches a type number cut to eight bits: 257 would then pass for type 1
  // and report four bytes.
  for (std::uint16_t t = 0; t < 300; ++t) {
    std::uint32_t size = 0;
    const bool ok = GetDataTypeSize(static_cast<SettingValueType>(t), size);
    const int want = t < sizes.size() ? sizes[t] : -1;
    EXPECT_EQ(ok, want >= 0) << "type " << t;
    if (ok) { EXPECT_EQ(static_cast<int>(size), want) << "type " << t; }
  }
}

// The index answers exactly what walking the directory and its runs answers.
TEST(SettingTable, IndexedLookupAgreesWithTheDirectoryWalk) {
  // The counter is wider than an id so that the loop can end: a 16-bit counter would wrap from
  // 0xFFFF to 0 and run for ever.
  for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
    DmaStatus want = DmaStatus::NoRange;
    const SettingTypeRow* want_row = nullptr;
    // The walk stops at the null rows pointer before it tests the range. The end entry runs from 0
    // to 0, so id 0 would otherwise count as lying in a range.
    for (const SettingRangeEntry* e = SettingTypeTable().data(); e->rows; ++e) {
      if (id < e->first || id > e->last) continue;
      // An id inside a range counts as Failed until its row turns up. The first range that holds
      // the id settles the result, and later entries are not searched.
      want = DmaStatus::Failed;
      for (const SettingTypeRow* r = e->rows; to_u16(r->id) != 0; ++r) {
        if (to_u16(r->id) == id) {
          want = DmaStatus::Ok;
          want_row = r;
          break;
        }
      }
      break;
    }
    DmaStatus got;
    const SettingTypeRow* got_row = FindSettingRow(static_cast<std::uint16_t>(id), got);
    ASSERT_EQ(got, want) << "id " << id;
    // The pointers are compared, not the contents, so the index must give the very row in the
    // table.
    ASSERT_EQ(got_row, want_row) << "id " << id;
  }
}

TEST(SettingTable, LookupResultsAndAddresses) {
  // The block backs both stores 0 and 1, and the record backs store 2. The cases below leave out
  // one buffer or the other to show which store needs which.
  std::vector<std::uint8_t> block(kSettingsBlockSize);
  std::vector<std::uint8_t> record(kPrinterDataRecordSize);
  struct Case {
    std::uint16_t id;
    bool devmode, record;
    DmaStatus status;
    std::ptrdiff_t block_offset;  // -1: none; record offsets are below
    std::ptrdiff_t record_offset;
  };
  const Case cases[] = {
      {0x0121, true, true, DmaStatus::Failed, -1, -1},    // inside entry 1, no row
      {0x0200, true, true, DmaStatus::NoRange, -1, -1},   // no range
      {0x0000, true, true, DmaStatus::NoRange, -1, -1},   // the end entry holds nothing
      {0x2014, true, true, DmaStatus::NoRange, -1, -1},
      {0x0103, true, false, DmaStatus::Ok, 224, -1},      // store 0
      {0x0703, true, false, DmaStatus::Ok, 1536, -1},     // store 1: 1532 + 4
      {0x1401, false, true, DmaStatus::Ok, -1, 18},       // store 2
      {0x1401, true, false, DmaStatus::Failed, -1, -1},   // store 2 without the record
      {0x0703, false, true, DmaStatus::Failed, -1, -1},   // store 1 without the DEVMODE
      {0x0007, false, true, DmaStatus::Failed, -1, -1},   // store 0 without the DEVMODE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id 0x" << std::hex << c.id);
    SettingField f;
    const DmaStatus s =
        LookupDataField(c.id, c.devmode ? block.data() : nullptr, c.record ? record.data() : nullptr, f);
    EXPECT_EQ(s, c.status);
    if (c.block_offset >= 0) { EXPECT_EQ(f.address, block.data() + c.block_offset); }
    if (c.record_offset >= 0) { EXPECT_EQ(f.address, record.data() + c.record_offset); }
    // Any result other than Ok must come with a null address, whether the id or the buffer was
    // missing.
    if (s != DmaStatus::Ok) { EXPECT_EQ(f.address, nullptr); }
  }
  // Without its buffer a row's other fields are still given.
  SettingField f;
  ASSERT_EQ(LookupDataField(0x1401, block.data(), nullptr, f), DmaStatus::Failed);
  EXPECT_EQ(f.type, Text);
  EXPECT_EQ(f.store, SettingStore::PrinterData);
  EXPECT_EQ(f.offset, 18u);
  EXPECT_EQ(f.max_size, 66u);
  ASSERT_EQ(LookupDataField(0x0108, block.data(), nullptr, f), DmaStatus::Ok);
  EXPECT_EQ(f.type, Byte);
  EXPECT_EQ(f.exchange, UShort);
  // The size is that of the stored Byte, not the two bytes of the UShort it is exchanged as.
  EXPECT_EQ(f.size, 1u);
}

}  // namespace
}  // namespace vorl
