// The option class's helpers: paper sizes from dimensions, levels in percent,
// the ROM version, the device index look-up and the paper-size group read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qelprobe3/dsq_option.h"
#include "sample_printer.h"
#include "snmp_agent.h"

namespace {

// Opens the protected helpers to the tests.
class OptionParts : public CDSQTirrelVardaOption {
 public:
  using CDSQDevCommOption::ConvertMediumLevel;
  using CDSQDevCommOption::has_device_index;
  using CDSQDevCommOption::MediaDimensionToMediumSize;
  using CDSQDevCommOption::parse_version_value;
  using CDSQDevCommOption::refresh_paper_size_group_setting;
  // Copies at most one byte less than the field holds and never writes the last one, so for a text
  // that fills the field the closing zero has to be in the object already.
  void set_rom_version(const char* text) { std::strncpy(rom_version_, text, sizeof rom_version_ - 1); }
  const LONG* version() const { return version_; }
  LONG hr_device_count() const { return hr_device_count_; }
  LONG output_tray_count() const { return output_tray_count_; }
  const OutputTrayRow& output_tray(int i) const { return output_trays_[i]; }
  bool device105_running() const { return device105_running_ != 0; }
  bool device108_running() const { return device108_running_ != 0; }
  bool offset_stacking() const { return offset_stacking_ != 0; }
};

TEST(OptionParts, MediaSizeFromDimensions) {
  struct Case {
    const char* what;
    LONG unit, feed, cross, size, direction;
  };
  // Direction is 2 where the feed side is the shorter and 3 where it is the longer, as in 297000
  // by 210000. Where no size is found the outputs hold 10000 and 1, however the sheet is fed. The
  // short side of A4 matches up to 210000 + 2000 = 212000.
  const Case cases[] = {
      {"A4 fed short edge first", 4, 210000, 297000, 25, 2},
      {"A4 fed long edge first", 4, 297000, 210000, 25, 3},
      {"square counts as feed >= cross-feed", 4, 210000, 210000, 10000, 1},
      {"short side 1900 above A4", 4, 211900, 297000, 25, 2},
      {"short side 2000 above A4 (inclusive)", 4, 212000, 297000, 25, 2},
      {"short side 2100 above A4", 4, 212100, 297000, 10000, 1},
      {"Letter before the sizes after it", 4, 215900, 279400, 1, 2},
      {"10017 is searched before code 5", 4, 104800, 241300, 10017, 2},
      {"the last row", 4, 215000, 351000, 10025, 2},
      {"not micrometres", 3, 210000, 297000, 10000, 1},
      {"a negative dimension", 4, -1, 297000, 10000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LONG size = 10000, direction = 1;
    OptionParts::MediaDimensionToMediumSize(c.unit, c.feed, c.cross, &size, &direction);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(direction, c.direction);
  }
}

TEST(OptionParts, LevelInPercentOfSheets) {
  struct Case {
    LONG unit, maximum, level, out_maximum, percent;
  };
  // The fixed 50 is added before an integer division, so these results are cut to whole percent:
  // 499 of 500 gives (49900 + 50) / 500 = 99, and 5 of 1000 gives 550 / 1000 = 0. In the overflow
  // case the quotient 214748364750 is limited to 0x7FFFFFFF.
  const Case cases[] = {
      {8, 500, 250, 500, 50},  {8, 500, 499, 500, 99},   {8, 500, 0, 500, 0},
      {8, 500, -2, 500, -1},   // unknown level
      {8, 0, 10, 0, -1},       // no maximum
      {8, 1000, 5, 1000, 0},   {8, 200, 199, 200, 99},   // (level * 100 + 50) / maximum
      {8, 1, 0x7FFFFFFF, 1, 0x7FFFFFFF},                 // no overflow
      {3, 500, 250, 77, 77},   // another unit leaves the outputs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.unit << " " << c.maximum << " " << c.level);
    // No case that writes expects 77, so finding it afterwards shows that the outputs were left
    // untouched.
    LONG maximum = 77, percent = 77;
    OptionParts::ConvertMediumLevel(c.unit, c.maximum, c.level, &maximum, &percent);
    EXPECT_EQ(maximum, c.out_maximum);
    EXPECT_EQ(percent, c.percent);
  }
}

TEST(OptionParts, RomVersionNumbers) {
  struct Case {
    const char* text;
    bool ok;
    LONG v[3];
  };
  const Case cases[] = {
      {"Printer Controller v2.41.7 - Processor", true, {2, 41, 7}},
      {"Printer Controller v1.0.0", true, {1, 0, 0}},  // what follows the numbers is not checked
      {"Printer Controller v1.x.0 - Processor", false, {}},
      {"Printer Controller 1.2.3 - Processor", false, {}},
      {"Printer Controller v99999999999.1.1", false, {}},  // too large for a number
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new object for each text keeps numbers parsed in one case from passing for those of the
    // next.
    OptionParts o;
    o.set_rom_version(c.text);
    EXPECT_EQ(o.parse_version_value(), c.ok ? NTlxResult::eSuccess : NTlxResult::eFailure);
    if (c.ok) {
      EXPECT_EQ(o.version()[0], c.v[0]);
      EXPECT_EQ(o.version()[1], c.v[1]);
      EXPECT_EQ(o.version()[2], c.v[2]);
    }
  }
}

TEST(OptionParts, DeviceIndexesAndPaperSizeGroupFromTheAgent) {
  tlx_testing::SnmpAgent agent;
  tlx_testing::AgentConfig config = probe_testing::sample_printer();
  // Both objects are additions to the sample for the paper-size group read; the second half of the
  // test starts the agent without them to get eNoSuchObject.
  config.objects.push_back({"1.3.6.1.4.1.61377.8.53.13.2.1.6.1.1.1.1", "integer", "1"});
  config.objects.push_back({"1.3.6.1.4.1.61377.8.53.13.2.1.6.1.1.2.1", "integer", "2"});
  const std::string why = agent.start(config);
  ASSERT_TRUE(why.empty()) << "the test agent (snmpd) could not be started: " << why;

  OptionParts o;
  ASSERT_EQ(o.Init(1, "127.0.0.1", 2000, agent.parameter2(), 0), NTlxResult::eSuccess);
  // Init alone fills no device table, so 105 is found only after refresh_options has read it.
  EXPECT_FALSE(o.has_device_index(105));
  ASSERT_EQ(o.refresh_options(), NTlxResult::eSuccess);
  for (LONG index : {1, 2, 105, 108}) EXPECT_TRUE(o.has_device_index(index)) << index;
  EXPECT_FALSE(o.has_device_index(3));
  // Device 105 runs; device 108 is down (status 5).
  EXPECT_TRUE(o.device105_running());
  EXPECT_FALSE(o.device108_running());
  // The first output tray stacks with an offset (3); the rows count from 1.
  EXPECT_TRUE(o.offset_stacking());
  ASSERT_EQ(o.output_tray_count(), 2);
  EXPECT_EQ(o.output_tray(1).number, 2);
  EXPECT_EQ(o.output_tray(1).type, 4);
  EXPECT_EQ(o.output_tray(1).offset_stacking, 4);
  // Parses the version text that refresh_options stored, so it has to follow the refresh;
  // set_rom_version is not used here.
  EXPECT_EQ(o.parse_version_value(), NTlxResult::eSuccess);
  EXPECT_EQ(o.version()[1], 41);
  EXPECT_EQ(o.refresh_paper_size_group_setting(), NTlxResult::eSuccess);

  // Without the objects the read fails with the transport's code.
  agent.stop();
  const std::string why2 = agent.start(probe_testing::sample_printer());
  ASSERT_TRUE(why2.empty()) << why2;
  // Binds again with the restarted agent's own parameter2 instead of the value from the first run.
  // No refresh comes before the group read, which does not need one.
  ASSERT_EQ(o.Init(1, "127.0.0.1", 2000, agent.parameter2(), 0), NTlxResult::eSuccess);
  EXPECT_EQ(o.refresh_paper_size_group_setting(), NTlxResult::eNoSuchObject);
}

TEST(OptionParts, RowsBeyondTheirFieldsAreReadAndNotKept) {
  // 52 devices, 22 input trays and 22 output trays: more than the 50, 20 and
  // 20 rows the object keeps.
  tlx_testing::AgentConfig config = probe_testing::sample_printer();
  auto add = [&](const std::string& oid, const char* type, const std::string& value) {
    config.objects.push_back({oid, type, value});
  };
  // 48 devices on top of the sample's 1, 2, 105 and 108 make 52. Rows come in index order, so the
  // 50 that are kept end with the 46th added one, 201 + 45 = 246, and 247 is the first to be
  // dropped.
  for (int d = 201; d <= 248; ++d) {
    const std::string n = "." + std::to_string(d);
    add("1.3.6.1.2.1.25.3.2.1.1" + n, "integer", std::to_string(d));
    add("1.3.6.1.2.1.25.3.2.1.3" + n, "octet_str", "Unit " + std::to_string(d));
    add("1.3.6.1.2.1.25.3.2.1.5" + n, "integer", "2");
  }
  // Continues after the sample's four trays. Only the type and name columns are given, and the
  // refresh has to succeed with the other columns absent from these rows.
  for (int t = 5; t <= 22; ++t) {
    const std::string i = ".1." + std::to_string(t);
    add("1.3.6.1.2.1.43.8.2.1.2" + i, "integer", "4");
    add("1.3.6.1.2.1.43.8.2.1.13" + i, "octet_str", "Tray " + std::to_string(t));
  }
  // Starts at 3 because the sample already has two output trays; a lower number would add the same
  // OIDs twice.
  for (int t = 3; t <= 22; ++t) {
    const std::string i = ".1." + std::to_string(t);
    add("1.3.6.1.2.1.43.9.2.1.2" + i, "integer", "3");
    add("1.3.6.1.2.1.43.9.2.1.24" + i, "integer", "4");
  }
  tlx_testing::SnmpAgent agent;
  const std::string why = agent.start(config);
  ASSERT_TRUE(why.empty()) << "the test agent (snmpd) could not be started: " << why;

  OptionParts o;
  ASSERT_EQ(o.Init(1, "127.0.0.1", 2000, agent.parameter2(), 0), NTlxResult::eSuccess);
  ASSERT_EQ(o.refresh_options(), NTlxResult::eSuccess);
  EXPECT_EQ(o.hr_device_count(), 50);
  EXPECT_TRUE(o.has_device_index(246));
  EXPECT_FALSE(o.has_device_index(247));
  EXPECT_EQ(o.output_tray_count(), 20);
  LONG trays = 0, number = 0;
  ASSERT_EQ(o.get_option("NumberOfInputTray", &trays, 0), NTlxResult::eSuccess);
  EXPECT_EQ(trays, 20);
  // Index 19 is the last row kept and holds tray 20. Index 20 equals the count and is refused,
  // although the agent does have a tray 21.
  ASSERT_EQ(o.get_option("InputTrayIndex", &number, 19), NTlxResult::eSuccess);
  EXPECT_EQ(number, 20);
  const char* name = nullptr;
  ASSERT_EQ(o.get_option("InputTrayName", &name, 19), NTlxResult::eSuccess);
  EXPECT_STREQ(name, "Tray 20");
  EXPECT_EQ(o.get_option("InputTrayIndex", &number, 20), NTlxResult::eOutOfRange);
  // The steps after the long tables still ran.
  bool flag = false;
  ASSERT_EQ(o.get_option("HardDisk", &flag, 0), NTlxResult::eSuccess);
  EXPECT_TRUE(flag);
}

TEST(OptionParts, InitChecksAddressLengthAndProtocol) {
  OptionParts o;
  // The qualified calls run the base class's Init, not an override in the derived class. No agent
  // is started, so the success with protocol 2 does not depend on an answer.
  EXPECT_EQ(o.CDSQDevCommOption::Init(1, std::string(64, '1').c_str(), 0, 0, 0), NTlxResult::eInvalidArgument);
  EXPECT_EQ(o.CDSQDevCommOption::Init(3, "127.0.0.1", 0, 0, 0), NTlxResult::eInvalidArgument);
  EXPECT_EQ(o.CDSQDevCommOption::Init(1, nullptr, 0, 0, 0), NTlxResult::eInvalidArgument);
  EXPECT_EQ(o.CDSQDevCommOption::Init(2, "00000001:0000c0a80001", 0, 0, 0), NTlxResult::eSuccess);
  // The longest community accepted is 255 characters; one more is refused.
  EXPECT_EQ(o.SetCommunityStr(std::string(256, 'c').c_str()), NTlxResult::eInvalidArgument);
  EXPECT_EQ(o.SetCommunityStr(std::string(255, 'c').c_str()), NTlxResult::eSuccess);
}

}  // namespace
