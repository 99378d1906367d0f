// The function-id map of the outside tools' functions: telling rows, unknown
// ids, and a sweep against the setting type table.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "vorldata/dma_function_map.h"
#include "vorldata/setting_table.h"

namespace {

TEST(DmaFunctionMap, TranslatesFunctionIds) {
  struct Case {
    std::int64_t function_id;
    int ddmid;  // -1: unknown
  };
  for (const Case& c : {Case{0x0001, 0x0001}, Case{0x0019, 0x0019}, Case{0x0121, 0x0728}, Case{0x0122, 0x0729},
                        Case{0x0151, 0x0725}, Case{0x015B, 0x0727}, Case{0x017A, 0x0726}, Case{0x019F, 0x072A},
                        Case{0x01B2, 0x073D}, Case{0x1008, 0x01C7}, Case{0x1009, 0x01CA}, Case{0x01FC, 0x053F},
                        Case{0x0228, 0x0742}, Case{0x0245, 0x0761}, Case{0x0328, 0x1108}, Case{0x03A0, 0x1220},
                        Case{0x0402, 0x0535}, Case{0x040D, 0x01C8}, Case{0x0443, 0x1443}, Case{0x0501, 0x2009},
                        Case{0x0587, 0x184B}, Case{0x0613, 0x173C}, Case{0x9005, 0x0742}, Case{0x9008, 0x1441},
                        // unknown: between rows of an entry, outside every entry, not 16 bits
                        Case{0x0320, -1}, Case{0x0200, -1}, Case{0x0502, -1}, Case{0x05A0, -1}, Case{0x9009, -1},
                        Case{0, -1}, Case{-1, -1}, Case{0x10001, -1}}) {
    SCOPED_TRACE(c.function_id);
    std::uint16_t ddmid = 0;
    const bool known = vorl::TranslateDmaFunctionId(c.function_id, ddmid);
    EXPECT_EQ(known, c.ddmid >= 0);
    if (known) {
      EXPECT_EQ(ddmid, c.ddmid);
    }
  }
}

TEST(DmaFunctionMap, ShapeOfTheDirectory) {
  const auto directory = vorl::DmaFunctionDirectory();
  ASSERT_EQ(directory.size(), vorl::kDmaMapEntries + 1);
  EXPECT_EQ(directory.back().rows, nullptr);
  std::size_t rows = 0;
  for (std::size_t i = 0; i < vorl::kDmaMapEntries; ++i) {
    SCOPED_TRACE(i);
    const vorl::DmaMapEntry& e = directory[i];
    std::uint16_t low = 0xFFFF, high = 0;
    for (const vorl::DmaMapRow* r = e.rows; r->function_id != 0; ++r, ++rows) {
      low = std::min(low, r->function_id);
      high = std::max(high, r->function_id);
    }
    EXPECT_EQ(e.first, low);
    EXPECT_EQ(e.last, high);
  }
  EXPECT_EQ(rows, vorl::kDmaMapRowCount);
}

// Every setting a function id names has a row in the setting table, only the
// eight secret texts have two function ids (plain and encoded), and the
// settings of the table without one are those the tools are not given.
TEST(DmaFunctionMap, NamesEverySettingOfTheTableOnceButAFew) {
  std::map<std::uint16_t, int> named;
  for (const vorl::DmaMapEntry& e : vorl::DmaFunctionDirectory()) {
    if (!e.rows) break;
    for (const vorl::DmaMapRow* r = e.rows; r->function_id != 0; ++r) ++named[r->ddmid];
  }
  std::set<std::uint16_t> without;
  for (const vorl::SettingRangeEntry& entry : vorl::SettingTypeTable()) {
    if (!entry.rows) break;
    for (const vorl::SettingTypeRow* row = entry.rows; row->id != vorl::DDMID::None; ++row) {
      const auto id = vorl::to_u16(row->id);
      if (named.count(id) == 0) without.insert(id);
    }
  }
  const std::set<std::uint16_t> secrets = {0x1427, 0x1428, 0x1429, 0x1437, 0x0742, 0x143D, 0x143E, 0x1441};
  for (const auto& [ddmid, count] : named) {
    SCOPED_TRACE(ddmid);
    EXPECT_EQ(count, secrets.count(ddmid) ? 2 : 1);
    vorl::DmaStatus status{};
    EXPECT_NE(vorl::FindSettingRow(ddmid, status), nullptr);
  }
  std::set<std::uint16_t> expected = {0x073E, 0x1020};
  for (std::uint16_t id = 0x0540; id <= 0x0560; ++id) expected.insert(id);
  for (std::uint16_t id = 0x1601; id <= 0x1616; ++id) expected.insert(id);
  EXPECT_EQ(without, expected);
}

}  // namespace
