// The device query's rules: the language monitor's tray table read within
// its value, the names the driver answers from others, and how a tray's
// size, media and direction become settings.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pages/device/device_query.h"

namespace vorlui {
namespace {

using vorl::DDMID;
using Bytes = std::vector<std::uint8_t>;

// The value is little-endian: a 32-bit row count, then rows of eight 32-bit fields, 32 bytes each.
// The fields are tray, class, variant, media, one the test does not check, feed, cross and
// direction. Lengths are tenths of a millimetre: 0x9A, 0x0B is 0x0B9A = 2970, so 297.0 mm. Two
// rows make 4 + 2 x 32 = 68 bytes.
TEST(MonitorTrayTable, RowsAreReadOnlyWithinTheValue) {
  // Two rows: tray 1, class 3 variant 1, media 17, 297.0 x 210.0 mm, direction 2;
  // tray 2, class 4, media 99.
  const Bytes two = {0x02, 0x00, 0x00, 0x00,                                                  //
                     0x01, 0, 0, 0, 0x03, 0, 0, 0, 0x01, 0, 0, 0, 0x11, 0, 0, 0,              //
                     0xEE, 0xEE, 0xEE, 0xEE, 0x9A, 0x0B, 0, 0, 0x34, 0x08, 0, 0, 0x02, 0, 0, 0,  //
                     0x02, 0, 0, 0, 0x04, 0, 0, 0, 0x00, 0, 0, 0, 0x63, 0, 0, 0,              //
                     0, 0, 0, 0, 0x6C, 0x0A, 0, 0, 0x2C, 0x06, 0, 0, 0x01, 0, 0, 0};
  const auto rows = ParseMonitorTrayTable(two);
  // ASSERT, not EXPECT: the lines below dereference the optional and index its rows, which must
  // not happen when the parse failed or came out short.
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].tray, 1u);
  EXPECT_EQ((*rows)[0].capacity_class, 3u);
  EXPECT_EQ((*rows)[0].capacity_variant, 1u);
  EXPECT_EQ((*rows)[0].media_code, 17u);
  EXPECT_EQ((*rows)[0].feed, 2970u);
  EXPECT_EQ((*rows)[0].cross, 2100u);
  EXPECT_EQ((*rows)[0].direction, 2u);
  EXPECT_EQ((*rows)[1].tray, 2u);
  EXPECT_EQ((*rows)[1].feed, 2668u);

  // A count the value cannot hold is refused, not read past its end.
  Bytes claims_three = two;
  // Three rows would need 4 + 3 x 32 = 100 bytes, and the value still has 68. The whole table is
  // refused; the two rows that do fit are not handed out.
  claims_three[0] = 0x03;
  EXPECT_FALSE(ParseMonitorTrayTable(claims_three));
  Bytes huge = two;
  // The count becomes 0x7FFFFFFF, still positive as a signed number. Times 32 it no longer fits 32
  // bits, so a size check done with a wrapped product could let it through.
  huge[0] = huge[1] = huge[2] = 0xFF;
  huge[3] = 0x7F;
  EXPECT_FALSE(ParseMonitorTrayTable(huge));
  EXPECT_FALSE(ParseMonitorTrayTable(Bytes{0xFF, 0xFF, 0xFF, 0xFF}));  // the monitor has no data
  // Two bytes cannot even hold the count.
  EXPECT_FALSE(ParseMonitorTrayTable(Bytes{0x01, 0x00}));
  // A count of zero is a valid table without rows: the optional is set and its vector empty.
  // Callers can tell this from a refused value, which gives no vector at all.
  const auto none = ParseMonitorTrayTable(Bytes{0, 0, 0, 0});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // Bytes after the rows are left alone.
  Bytes longer = two;
  // 69 bytes with a count of 2: the size has to be enough for the rows, not equal to them.
  longer.push_back(0xAA);
  EXPECT_TRUE(ParseMonitorTrayTable(longer));
}

// Codes without a media name of their own, whether a gap such as 29 or far out of range such as
// 0xFFFFFFFF, read as "Anything", the same text as code 0. The lookup therefore has no failure
// result.
TEST(MonitorTrayTable, MediaCodesNameTheirMedia) {
  EXPECT_EQ(MonitorMediaTypeName(0), u"Anything");
  EXPECT_EQ(MonitorMediaTypeName(17), u"stationery(reverse)");
  EXPECT_EQ(MonitorMediaTypeName(15), u"envelope");
  EXPECT_EQ(MonitorMediaTypeName(30), u"postcard(reverse)");
  EXPECT_EQ(MonitorMediaTypeName(29), u"Anything");
  EXPECT_EQ(MonitorMediaTypeName(0xFFFFFFFF), u"Anything");
}

// Answers by name; a monitor also answers with its tray table.
class FakeSource : public DeviceSource {
 public:
  bool monitor = false;
  // Keyed by name and index. A pair that is not entered makes the getter return false, which is
  // how a test plays a device that does not answer.
  std::map<std::pair<std::string, int>, std::int32_t> numbers;
  std::map<std::pair<std::string, int>, std::u16string> texts;
  // Left unset, it plays a monitor without data; an empty vector would instead be a table with no
  // trays.
  std::optional<std::vector<MonitorTrayRow>> rows;

  bool IsMonitor() const override { return monitor; }
  // Booleans and unsigned numbers come from the same map as integers, so a test enters each number
  // once whichever getter the query uses. On failure `out` keeps its value.
  bool Boolean(std::string_view name, std::uint16_t index, std::uint32_t& out) override {
    std::int32_t v = 0;
    if (!Integer(name, index, v)) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
  }
  bool Integer(std::string_view name, std::uint16_t index, std::int32_t& out) override {
    const auto it = numbers.find({std::string(name), index});
    if (it == numbers.end()) return false;
    out = it->second;
    return true;
  }
  bool Unsigned(std::string_view name, std::uint16_t index, std::uint32_t& out) override {
    return Boolean(name, index, out);
  }
  bool Text(std::string_view name, std::uint16_t index, std::u16string& out) override {
    const auto it = texts.find({std::string(name), index});
    if (it == texts.end()) return false;
    out = it->second;
    return true;
  }
  // Rows are given only in the monitor role, so a module test cannot get its answer from the table
  // by accident.
  std::optional<std::vector<MonitorTrayRow>> Trays() override { return monitor ? rows : std::nullopt; }
};

// A row with only the fields the capacity rules look at left open; the rest is fixed at 297.0 x
// 210.0 mm, direction 1.
MonitorTrayRow Row(std::uint32_t tray, std::uint32_t cls, std::uint32_t variant, std::uint32_t media = 0) {
  return {tray, cls, variant, media, 0, 2970, 2100, 1};
}

// The row is found by its tray number, index + 1, not by its place: index 2 takes the row of tray
// 3 although it is the only one. Class 3 gives 3, or 4 with variant 1; class 4 gives 5; class 7
// gives 0. Index 1 has its own rule and answers only 0 or 1.
TEST(DeviceOption, CapacityLevelFromTheMonitorsTable) {
  struct Case {
    std::uint16_t index;
    std::vector<MonitorTrayRow> rows;
    std::uint32_t level;
  };
  const Case cases[] = {
      {0, {Row(1, 3, 0)}, 3},
      {0, {Row(1, 3, 1)}, 4},
      {0, {Row(1, 4, 0)}, 5},
      {0, {Row(1, 7, 0)}, 0},
      {0, {Row(1, 3, 0), Row(1, 4, 0)}, 5},  // the last matching row counts
      {2, {Row(3, 4, 0)}, 5},
      {1, {Row(2, 4, 0)}, 1},  // the first cassette: 1 unless it is the small kind
      {1, {Row(2, 3, 0)}, 0},
      {1, {Row(5, 4, 0)}, 1},  // no row for it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " level " << c.level);
    FakeSource monitor;
    monitor.monitor = true;
    monitor.rows = c.rows;
    DeviceAnswer answer;
    ASSERT_TRUE(ReadDeviceOption(kQueryInteger, monitor, "InputTrayMaxCapacityLevel", c.index, answer));
    EXPECT_EQ(answer.number, c.level);
  }
  // A monitor without a table fails the query, unlike a table that merely lacks the tray's row,
  // which still gives 1 for index 1 above.
  FakeSource no_data;
  no_data.monitor = true;
  DeviceAnswer answer;
  EXPECT_FALSE(ReadDeviceOption(kQueryInteger, no_data, "InputTrayMaxCapacityLevel", 0, answer));
}

// A module gives no level, so it is derived from two other names: the sheet capacity and the model
// name, where "(L)" marks the other 250-sheet kind. At index 0, 250 sheets give 3, with "(L)" 4,
// and 500 give 5. At index 1 the plain 250-sheet kind gives 0, but "(L)" or 500 sheets give 1.
// 1000 sheets give 0 at both.
TEST(DeviceOption, CapacityLevelFromTheModule) {
  struct Case {
    std::uint16_t index;
    std::int32_t sheets;
    const char16_t* model;
    std::uint32_t level;
  };
  const Case cases[] = {
      {0, 250, u"PF-100", 3}, {0, 250, u"PF-100(L)", 4}, {0, 500, u"PF-500", 5}, {0, 1000, u"PF-1000", 0},
      {1, 250, u"PF-100", 0}, {1, 500, u"PF-500", 1},     {1, 1000, u"LCF", 0},   {1, 250, u"PF(L)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " sheets " << c.sheets);
    FakeSource module;
    module.numbers[{"InputTrayMaxCapacityInSheets", c.index}] = c.sheets;
    module.texts[{"InputTrayModelName", c.index}] = c.model;
    DeviceAnswer answer;
    ASSERT_TRUE(ReadDeviceOption(kQueryInteger, module, "InputTrayMaxCapacityLevel", c.index, answer));
    EXPECT_EQ(answer.number, c.level);
  }
}

// Both answers come from the tray count alone. Ex1 is set for 3 and 5 trays, Ex2 from 4 upwards: 3
// trays give 1 and 0, 4 give 0 and 1, 5 give 1 and 1, 6 give 0 and 1.
TEST(DeviceOption, ExtraTraysFollowTheTrayCount) {
  for (std::int32_t count : {2, 3, 4, 5, 6}) {
    SCOPED_TRACE(count);
    FakeSource module;
    module.numbers[{"NumberOfInputTray", 0}] = count;
    DeviceAnswer ex1, ex2;
    ASSERT_TRUE(ReadDeviceOption(kQueryBoolean, module, "InTrayEx1", 0, ex1));
    ASSERT_TRUE(ReadDeviceOption(kQueryBoolean, module, "InTrayEx2", 0, ex2));
    EXPECT_EQ(ex1.number, count == 3 || count == 5 ? 1u : 0u);
    EXPECT_EQ(ex2.number, count >= 4 ? 1u : 0u);
    FakeSource monitor;
    monitor.monitor = true;
    // The rows are all tray 1 on purpose: for the monitor the number of rows is the tray count,
    // whatever tray numbers they carry.
    monitor.rows = std::vector<MonitorTrayRow>(static_cast<std::size_t>(count), Row(1, 3, 0));
    DeviceAnswer from_monitor;
    ASSERT_TRUE(ReadDeviceOption(kQueryBoolean, monitor, "InTrayEx2", 0, from_monitor));
    EXPECT_EQ(from_monitor.number, ex2.number);
  }
  // Without a tray count the query fails rather than answering that the extra tray is absent.
  FakeSource silent;
  DeviceAnswer answer;
  EXPECT_FALSE(ReadDeviceOption(kQueryBoolean, silent, "InTrayEx1", 0, answer));
}

TEST(DeviceOption, TheMonitorAnswersTrayNamesFromItsTableWithinItsCount) {
  FakeSource monitor;
  monitor.monitor = true;
  // Here the index is the row's place in the table: index 0 reaches the row of tray 4. The
  // capacity level above looks rows up by tray number instead.
  monitor.rows = std::vector<MonitorTrayRow>{{4, 3, 0, 24, 0, 2970, 2100, 2}};
  DeviceAnswer a;
  ASSERT_TRUE(ReadDeviceOption(kQueryInteger, monitor, "NumberOfInputTray", 0, a));
  EXPECT_EQ(a.number, 1u);
  ASSERT_TRUE(ReadDeviceOption(kQueryInteger, monitor, "InputTrayIndex", 0, a));
  EXPECT_EQ(a.number, 4u);
  ASSERT_TRUE(ReadDeviceOption(kQueryInteger, monitor, "InputTrayMediaDimFeedDirChosen", 0, a));
  // The length comes back as the table holds it, in tenths of a millimetre, while
  // MatchTrayPaperSize takes thousandths (297000 for the same side).
  EXPECT_EQ(a.number, 2970u);
  ASSERT_TRUE(ReadDeviceOption(kQueryText, monitor, "InputTrayMediaType", 0, a));
  EXPECT_EQ(a.text, u"fineQuality(reverse)");
  EXPECT_FALSE(ReadDeviceOption(kQueryInteger, monitor, "InputTrayIndex", 1, a));  // index equal to the count
  EXPECT_FALSE(ReadDeviceOption(kQueryText, monitor, "InputTrayIndex", 0, a));     // wrong kind
  EXPECT_FALSE(ReadDeviceOption(kQueryInteger, monitor, "InputTrayMediaType", 0, a));
  // With the table gone even the count is refused; it does not turn into 0 trays.
  monitor.rows.reset();
  EXPECT_FALSE(ReadDeviceOption(kQueryInteger, monitor, "NumberOfInputTray", 0, a));
}

// Device sizes are in thousandths of a millimetre, the tables in tenths, so 297000 meets 2970.
// Papers must match exactly and be in the tray's own list; custom sizes may be up to about 1 mm
// off. What is left gives 275 within the tray's range and 273 outside it. Papers 9 and 262 have
// the same size, and the earlier one, 9, is taken.
TEST(TrayPaper, ExactPapersOfTheTrayThenCustomSizesThenTheTraysRange) {
  const PaperTableEntry papers[] = {{1, 2159, 2794}, {9, 2100, 2970}, {8, 2970, 4200}, {262, 2100, 2970}};
  const CustomPaperEntry custom[] = {{263, 2000, 2500}, {264, 2970, 4200}};
  const ModelTray tray{1, 1480, 2100, 2970, 4320, {1, 9, 262}, 1};
  struct Case {
    std::int32_t feed, cross;
    std::uint16_t paper;
  };
  const Case cases[] = {
      {297000, 210000, 9},  // A4, either way round
      {210000, 297000, 9},
      {279400, 215900, 1},
      {420000, 297000, 264},  // A3 is not taken by the tray: a custom size of its size is
      {250900, 200900, 263},  // 0.9 mm off
      {249100, 199100, 263},
      {251100, 201100, 275},  // 1.1 mm off: a size within the tray's range
      {297001, 210000, 275},  // not a table size exactly
      {210000, 100000, 273},  // outside the tray's range
      {500000, 400000, 273},
      {-1, 210000, 273},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.feed << " x " << c.cross);
    EXPECT_EQ(MatchTrayPaperSize(c.feed, c.cross, tray, papers, custom), c.paper);
  }
}

// The comparison is case-sensitive. A custom type is recognised only with its parentheses: "Custom
// 1()" is type 13 with an empty name, but a bare "Custom 1" is unknown although the table lists
// it.
TEST(TrayMedia, NamesMatchExactlyAndCustomTypesCarryTheUsersName) {
  const MediaTableEntry media[] = {{1, u"Plain"}, {3, u"Labels"}, {13, u"Custom 1"}, {14, u"Custom 2"}};
  struct Case {
    const char16_t* device;
    std::uint16_t type;
    const char16_t* name;
  };
  const Case cases[] = {
      {u"Plain", 1, u""},
      {u"plain", kUnknownMediaType, u""},
      {u"Custom 1(Letterhead)", 13, u"Letterhead"},
      {u"Custom 2(a(b)c)", 14, u"a(b)c"},  // up to the last ")"
      {u"Custom 1()", 13, u""},
      {u"Custom 1(open", kUnknownMediaType, u""},
      {u"Custom 1", kUnknownMediaType, u""},
      {u"", kUnknownMediaType, u""},
  };
  for (const Case& c : cases) {
    // Each UTF-16 unit is narrowed to a char for the trace text, which suits only the ASCII names
    // used here.
    SCOPED_TRACE(std::string(c.device, c.device + std::char_traits<char16_t>::length(c.device)));
    // Starts non-empty so that a match without a user name, or no match, is seen to clear the name
    // left from an earlier call.
    std::u16string name = u"stale";
    EXPECT_EQ(MatchTrayMediaType(c.device, media, name), c.type);
    EXPECT_EQ(name, c.name);
  }
}

// Direction 1 is settled by the sides: feed not longer than cross gives 2, otherwise 1, so a
// square sheet gives 2. Directions 2 and 3 give 2 and 1 without looking at the size. A long-feed
// model swaps these results: 297000 x 210000 with direction 1 gives 1 normally and 2 with long
// feed. Direction 0 gives 1 in the case tried.
TEST(TrayFeed, TheDevicesDirectionByTheModelsFeedRule) {
  struct Case {
    std::uint32_t direction;
    std::int32_t feed, cross;
    bool long_feed;
    std::uint16_t setting;
  };
  const Case cases[] = {
      {1, 210000, 297000, false, 2}, {1, 297000, 210000, false, 1}, {1, 210000, 210000, false, 2},
      {1, 297000, 210000, true, 2},  {1, 210000, 297000, true, 1},  {2, 0, 0, false, 2},
      {3, 0, 0, false, 1},           {3, 0, 0, true, 2},            {2, 0, 0, true, 1},
      {0, 0, 0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.direction << " " << c.feed << " " << c.cross << " " << c.long_feed);
    EXPECT_EQ(TrayFeedDirection(c.direction, c.feed, c.cross, c.long_feed), c.setting);
  }
}

// Connector 1 joins a condition to the next by "and", 2 by "or", and 3 ends a rule; a later rule
// is tried when an earlier one is false. The result is positive when a rule holds, 0 when none
// does and -1 when a condition cannot be judged. It is no plain flag: two true conditions joined
// by "and" give 2. No conditions at all count as holding.
TEST(OptionConditions, ConnectorsDecideWhichRuleHolds) {
  // The reported values: hard disk 1 and RAM disk 0, both of type 1, and memory 3 of type 8. So
  // hd(1, ...) and ram(0, ...) are true, hd(0, ...) and ram(1, ...) false.
  const DeviceValue options[] = {{DDMID::HardDisk, 1, 1, {}}, {DDMID::RamDisk, 1, 0, {}}, {DDMID::Memory, 8, 3, {}}};
  const auto hd = [](std::uint32_t v, std::uint8_t connector) {
    return OptionCondition{connector, 1, DDMID::HardDisk, true, 1, v, {}};
  };
  const auto ram = [](std::uint32_t v, std::uint8_t connector) {
    return OptionCondition{connector, 1, DDMID::RamDisk, true, 1, v, {}};
  };
  struct Case {
    const char* what;
    std::vector<OptionCondition> conditions;
    int result;
  };
  const std::vector<Case> cases = {
      {"none", {}, 1},
      {"one true", {hd(1, 3)}, 1},
      {"one false", {hd(0, 3)}, 0},
      {"and, both true", {hd(1, 1), ram(0, 3)}, 2},
      {"and, second false", {hd(1, 1), ram(1, 3)}, 0},
      {"or, first true skips the rest", {hd(1, 2), ram(1, 3)}, 1},
      {"or, second true", {hd(0, 2), ram(0, 3)}, 1},
      {"false rule, then a true one", {hd(0, 3), ram(0, 3)}, 1},
      {"memory greater than 2", {{3, 3, DDMID::Memory, true, 8, 2, {}}}, 1},
      {"memory less than 2", {{3, 5, DDMID::Memory, true, 8, 2, {}}}, 0},
      {"no operand is false", {{3, 1, DDMID::HardDisk, false, 1, 0, {}}}, 0},
      {"a setting not reported", {{3, 1, DDMID::Stapler, true, 1, 1, {}}}, -1},
      {"another type", {{3, 1, DDMID::Memory, true, 3, 3, {}}}, -1},
      {"a switch knows only equal and not equal", {{3, 3, DDMID::HardDisk, true, 1, 0, {}}}, -1},
      {"an unknown operator", {{3, 9, DDMID::Memory, true, 8, 3, {}}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EvaluateOptionConditions(c.conditions, options), c.result);
  }
}

// The lists end at 0, so each array needs that terminator; in `after_end` the 0x1001 behind it is
// not looked at. One derived setting anywhere before the end is enough, as 0x101B after 0x0012
// shows.
TEST(DeviceDerived, SettingsTheQueryWritesForgetTheAddress) {
  const std::uint16_t changed_option[] = {0x0012, 0x101B, 0};
  const std::uint16_t changed_tray[] = {0x182D, 0};
  const std::uint16_t changed_name[] = {0x190A, 0};
  const std::uint16_t others[] = {0x0012, 0x1000, 0x1109, 0x182E, 0x1900, 0x190B, 0};
  const std::uint16_t after_end[] = {0x0012, 0, 0x1001};
  EXPECT_TRUE(HasDeviceDerivedSetting(changed_option));
  EXPECT_TRUE(HasDeviceDerivedSetting(changed_tray));
  EXPECT_TRUE(HasDeviceDerivedSetting(changed_name));
  EXPECT_FALSE(HasDeviceDerivedSetting(others));
  EXPECT_FALSE(HasDeviceDerivedSetting(after_end));
  EXPECT_EQ(CustomMediaNameSettingId(13), DDMID::CustomMediaName1);
  // Media types 13 to 17 map to five consecutive name settings, counted from the first: 17 - 13 =
  // 4. The neighbours 12 and 18 have none.
  EXPECT_EQ(CustomMediaNameSettingId(17), vorl::nth_id(DDMID::CustomMediaName1, 4));
  EXPECT_FALSE(CustomMediaNameSettingId(12));
  EXPECT_FALSE(CustomMediaNameSettingId(18));
}

}  // namespace
}  // namespace vorlui
