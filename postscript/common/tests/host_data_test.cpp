// The host driver's data as the plug-ins read it: the PPD fixture's product
// name, a binary PPD cache written out here (and damaged copies of it),
// "FeatureKeyword" and the storage check through tamsfr, and the keyword
// prefix of the printer's PPD.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "ps_fixture.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/hostdata/host_data.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"

namespace {

// The cache of two features: "Resolution" (options "600dpi" with the
// display name "600 dpi", and "1200dpi" whose name is string 1234 of the
// host) and the installable "Option2" ("True", "False"; default 1).
vtest::Bytes Cache() {
  vtest::Bytes b(0x290, 0);
  auto u32 = [&](std::size_t at, std::uint32_t v) { vbytes::store_u32(b.data() + at, v); };
  u32(0x00, 0x44504256);    // "VBPD"
  u32(0x04, 1);             // version
  u32(0x08, 0x290);         // size
  u32(0x2C, 0x40);          // the UI block
  u32(0x40 + 0x18, 1);      // document features
  u32(0x40 + 0x1C, 1);      // installable features
  u32(0x40 + 0x20, 0x170);  // feature array
  // Feature records: keyword, default option, option record size, count, array.
  u32(0x170 + 0x00, 0x210); u32(0x170 + 0x0C, 0); u32(0x170 + 0x28, 16); u32(0x170 + 0x2C, 2); u32(0x170 + 0x30, 0x250);
  u32(0x1D0 + 0x00, 0x21B); u32(0x1D0 + 0x0C, 1); u32(0x1D0 + 0x28, 16); u32(0x1D0 + 0x2C, 2); u32(0x1D0 + 0x30, 0x270);
  // Option records: keyword, display name.
  u32(0x250, 0x223); u32(0x254, 0x240);
  u32(0x260, 0x22A); u32(0x264, 0x800004D2);  // string 1234
  u32(0x270, 0x232); u32(0x274, 0x240);
  u32(0x280, 0x237); u32(0x284, 0x240);
  const std::string_view texts("Resolution\0Option2\0" "600dpi\0" "1200dpi\0True\0False\0", 45);
  std::copy(texts.begin(), texts.end(), b.begin() + 0x210);
  const vtest::Bytes name = pstest::Utf16Bytes(u"600 dpi");
  std::copy(name.begin(), name.end(), b.begin() + 0x240);
  return b;
}

class HostDataTest : public pstest::PsPrinterTest {
 protected:
  void SetUp() override {
    PsPrinterTest::SetUp();
    std::ifstream in(VPSHOST_PPD_FIXTURE, std::ios::binary);
    std::ostringstream ppd;
    ppd << in.rdbuf();
    Write(u"laser.ppd", ppd.str());
  }
  static void Write(std::u16string_view name, std::string_view bytes) {
    const auto path = vplat::map_path(DriverPath(name));
    ASSERT_TRUE(path.has_value());
    std::ofstream(*path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static void WriteCache(const vtest::Bytes& bytes) {
    Write(u"laser.BPD", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  void SetFeatureKeyword(std::string_view block, DWORD declared) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"FeatureKeyword"), REG_BINARY,
                              reinterpret_cast<LPBYTE>(const_cast<char*>(block.data())), static_cast<DWORD>(block.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"FeatureKeywordSize"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&declared), sizeof declared),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
};

TEST_F(HostDataTest, TheProductNameComesFromThePpd) {
  char name[64] = {};
  DWORD size = sizeof name;
  ASSERT_TRUE(pscommon::GetPpdProductName(printer_, name, &size));
  EXPECT_STREQ(name, "Laser Printer 7400qe");
  EXPECT_EQ(size, 20u);
  size = 20;
  EXPECT_FALSE(pscommon::GetPpdProductName(printer_, name, &size));
  EXPECT_EQ(size, 20u);

  const struct {
    const char* ppd;
    const char* name;
  } cases[] = {
      {"*PPD-Adobe: \"4.3\"\n*Product: \"(Model X)\"\n", "Model X"},
      {"*PPD-Adobe: \"4.3\"\n*Product: \"(Model X\"\n*ModelName: \"(Y)\"\n", nullptr},  // no ')' on its line
      {"*Product: \"(At the start)\"\n", nullptr},  // the entry follows a line feed
      {"*PPD-Adobe: \"4.3\"\n*Product", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    std::string_view found;
    EXPECT_EQ(pscommon::ProductNameOfPpd(c.ppd, found), c.name != nullptr) << c.ppd;
    if (c.name) EXPECT_EQ(found, c.name);
  }
}

TEST_F(HostDataTest, OptionsAndTheirNamesComeFromTheCache) {
  WriteCache(Cache());
  EXPECT_EQ(pscommon::GetCoreOptionIndex(printer_, "Resolution"), 0);
  EXPECT_EQ(pscommon::GetCoreOptionIndex(printer_, "Option2"), 1);
  EXPECT_EQ(pscommon::GetCoreOptionIndex(printer_, DWORD{1}), 1);
  EXPECT_EQ(pscommon::GetCoreOptionIndex(printer_, DWORD{2}), -1);
  EXPECT_EQ(pscommon::GetCoreOptionIndex(printer_, "Duplex"), -1);

  // A DEVMODE's host part: two selections after the public part.
  std::vector<std::uint8_t> devmode(220 + 0xC8, 0);
  devmode[68] = 220;    // dmSize
  devmode[70] = 0xC8;   // dmDriverExtra
  vbytes::store_u32(devmode.data() + 220 + 0xC0, 2);
  devmode[220 + 0xC4] = 1;
  devmode[220 + 0xC6] = 0;
  EXPECT_EQ(pscommon::GetCoreOptionIndex(printer_, "Resolution", devmode), 1);
  EXPECT_EQ(pscommon::GetCoreOptionIndex(printer_, "Option2", devmode), 0);
  vbytes::store_u32(devmode.data() + 220 + 0xC0, 1);
  EXPECT_EQ(pscommon::GetCoreOptionIndex(printer_, "Option2", devmode), -1);
  vbytes::store_u32(devmode.data() + 220 + 0xC0, 9);  // more selections than bytes
  EXPECT_EQ(pscommon::GetCoreOptionIndex(printer_, "Option2", std::span(devmode).first(220 + 0xC6)), -1);
  // A selection past the DEVMODE's driver-extra bytes is not its own, even
  // when the buffer goes on.
  vbytes::store_u32(devmode.data() + 220 + 0xC0, 2);
  devmode[70] = 0xC6;
  EXPECT_EQ(pscommon::GetCoreOptionIndex(printer_, "Resolution", devmode), 1);
  EXPECT_EQ(pscommon::GetCoreOptionIndex(printer_, "Option2", devmode), -1);

  WCHAR wide[16] = {};
  DWORD size = sizeof wide;
  ASSERT_TRUE(pscommon::GetCoreOptionDisplayNameW(printer_, "Resolution", "600dpi", wide, &size));
  EXPECT_EQ(std::u16string(wide), u"600 dpi");
  EXPECT_EQ(size, 14u);
  char ansi[16] = {};
  size = sizeof ansi;
  ASSERT_TRUE(pscommon::GetCoreOptionDisplayName(printer_, "Resolution", DWORD{0}, ansi, &size));
  EXPECT_STREQ(ansi, "600 dpi");
  size = 14;
  EXPECT_FALSE(pscommon::GetCoreOptionDisplayNameW(printer_, "Resolution", "600dpi", wide, &size));
  // A name from the host's strings, with no host module in this process.
  size = sizeof wide;
  EXPECT_FALSE(pscommon::GetCoreOptionDisplayNameW(printer_, "Resolution", "1200dpi", wide, &size));
}

TEST_F(HostDataTest, AHostStringIsNeverAskedForWithoutRoom) {
  ASSERT_TRUE(Start());
  // The cache names the started module as the host's resources, and the
  // option "1200dpi" its string 2.
  vtest::Bytes bytes = Cache();
  bytes.resize(0x2A0, 0);
  vbytes::store_u32(bytes.data() + 0x08, 0x2A0);
  vbytes::store_u32(bytes.data() + 0x40 + 0x04, 0x290);
  const std::string_view module("tamstest.dll");
  std::copy(module.begin(), module.end(), bytes.begin() + 0x290);
  vbytes::store_u32(bytes.data() + 0x264, 0x80000002);
  WriteCache(bytes);
  WCHAR wide[16] = {};
  DWORD size = sizeof wide;
  ASSERT_TRUE(pscommon::GetCoreOptionDisplayNameW(printer_, "Resolution", "1200dpi", wide, &size));
  EXPECT_EQ(std::u16string(wide), u"tamsfr");
  for (const DWORD room : {0u, 1u}) {
    SCOPED_TRACE(room);
    WCHAR guard[4] = {u'#', u'#', u'#', u'#'};
    size = room;
    EXPECT_FALSE(pscommon::GetCoreOptionDisplayNameW(printer_, "Resolution", "1200dpi", guard, &size));
    EXPECT_EQ(std::u16string(guard, 4), u"####");
  }
}

// Every reference points outside the file or at a text without its end:
// nothing is read past the file and every answer is "none".
TEST_F(HostDataTest, ADamagedCacheAnswersNothing) {
  const struct {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  } cases[] = {
      {"the UI block beyond the file", 0x2C, 0x300},
      {"the UI block's end beyond the file", 0x2C, 0x280},
      {"a feature array beyond the file", 0x40 + 0x20, 0xFFFFFFF0},
      {"counts that overflow", 0x40 + 0x18, 0xFFFFFFFF},
      {"a keyword beyond the file", 0x170, 0x1000},
      {"an option array beyond the file", 0x170 + 0x30, 0x288},
      {"an option count beyond the file", 0x170 + 0x2C, 0x10000000},
      {"an option record too small", 0x170 + 0x28, 4},
      {"a display name beyond the file", 0x254, 0x7FFFFFF0},
      {"a display name at an odd place", 0x254, 0x241},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vtest::Bytes bytes = Cache();
    vbytes::store_u32(bytes.data() + c.at, c.value);
    WriteCache(bytes);
    WCHAR wide[16] = {};
    DWORD size = sizeof wide;
    (void)pscommon::GetCoreOptionIndex(printer_, "Option2");
    EXPECT_FALSE(pscommon::GetCoreOptionDisplayNameW(printer_, "Resolution", "600dpi", wide, &size));
  }
  // A keyword without its end at the end of the file.
  vtest::Bytes cut = Cache();
  cut.resize(0x21B + 3);
  WriteCache(cut);
  EXPECT_EQ(pscommon::GetCoreOptionIndex(printer_, "Option2"), -1);
  WriteCache({});
  EXPECT_EQ(pscommon::GetCoreOptionIndex(printer_, "Resolution"), -1);
}

TEST_F(HostDataTest, FeatureKeywordIsWalkedWithinItsSize) {
  const std::string block("Option1\0None\0\nOption2\0True\0\n\0", 30);
  SetFeatureKeyword(block, static_cast<DWORD>(block.size()));
  char value[16] = {};
  ASSERT_TRUE(pscommon::GetFeatureKeywordValue(printer_, "Option2", value, sizeof value));
  EXPECT_STREQ(value, "True");
  EXPECT_FALSE(pscommon::GetFeatureKeywordValue(printer_, "Option2", value, 4));
  EXPECT_FALSE(pscommon::GetFeatureKeywordValue(printer_, "Option3", value, sizeof value));
  // A size that ends inside the second entry.
  SetFeatureKeyword(block, 20);
  EXPECT_FALSE(pscommon::GetFeatureKeywordValue(printer_, "Option2", value, sizeof value));
  // A block without its ends.
  SetFeatureKeyword(std::string(40, 'x'), 40);
  EXPECT_FALSE(pscommon::GetFeatureKeywordValue(printer_, "Option2", value, sizeof value));
  // A size larger than the block.
  SetFeatureKeyword(std::string("Option2\0Tr", 10), 4096);
  EXPECT_FALSE(pscommon::GetFeatureKeywordValue(printer_, "Option2", value, sizeof value));
}

TEST_F(HostDataTest, StorageIsInstalledWhenTheHostSaysSo) {
  Install(PS_TEST_TAMSFR, u"tamsfr.kpl");
  std::array<std::uint8_t, 200> part{};
  ASSERT_TRUE(pscommon::InitPrivateDevmode(part));
  pscommon::SetDevmodePrinterType(part, 9007);
  for (const auto& [option, installed] : {std::pair{"True", true}, {"False", false}, {"Yes", true}}) {
    const std::string block = std::string("Option2\0", 8) + option + std::string("\0\n\0", 3);
    SetFeatureKeyword(block, static_cast<DWORD>(block.size()));
    EXPECT_EQ(pscommon::IsStorageInstalled(printer_, part), installed) << option;
    EXPECT_EQ(pscommon::IsStorageInstalled(printer_), installed) << option;  // the type from the PPD
  }
  pscommon::SetDevmodePrinterType(part, 1);  // no model: no storage keyword
  EXPECT_FALSE(pscommon::IsStorageInstalled(printer_, part));
}

TEST_F(HostDataTest, TheKeywordPrefixComesFromThePpdsFileName) {
  const pscommon::KeywordPrefix laser(printer_);
  EXPECT_EQ(laser.Prefix(), "LA");
  EXPECT_TRUE(laser.NeedsTranslation());
  EXPECT_EQ(laser.ToPpd("KVHardDisk"), "LAHardDisk");
  EXPECT_EQ(laser.FromPpd("LAHardDisk"), "KVHardDisk");
  EXPECT_EQ(laser.ToPpd("Duplex"), "Duplex");
  EXPECT_EQ(laser.FromPpd("KVHardDisk"), "KVHardDisk");
  pscommon::StringList list;
  ASSERT_TRUE(laser.ToPpdList("KVHardDisk\0Duplex\0KVStaple\0", list));
  EXPECT_TRUE(list.Equals("LAHardDisk\0Duplex\0LAStaple\0"));
  ASSERT_TRUE(laser.FromPpdList(list.Data(), list));
  EXPECT_TRUE(list.Equals("KVHardDisk\0Duplex\0KVStaple\0"));
}

}  // namespace
