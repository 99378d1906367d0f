// The administrator's configuration of the '$' keywords: macros, mapped
// names and aliases turned into entries, damaged lines left out, the file's
// section chosen by the driver's name, and keyword values that take an
// enforced or preset value over the private part.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ps_fixture.h"
#include "pscommon/devmode/config_overrides.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/printerdata/printer_values.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace {

using pscommon::ConfigOverrides;
using pscommon::DisplayState;
using pscommon::KeywordValueType;

// An entry as "value|enforced|display", or "(none)".
std::string Entry(const ConfigOverrides& config, const char* keyword) {
  const pscommon::ConfigEntry* entry = config.Find(keyword);
  if (!entry) return "(none)";
  // strnlen keeps the read inside the value array even if it is filled without a closing NUL. In
  // the last field 1 is show, 2 hide and 3 dim, with 0 for no display setting.
  return std::string(entry->value, strnlen(entry->value, sizeof entry->value)) + "|" +
         std::to_string(entry->enforced) + "|" + std::to_string(static_cast<int>(entry->display));
}

// The entries come from the module's heap.
class ConfigOverridesTest : public pstest::PsModuleTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Start()); }
};

// Closes the text as a profile section is closed: one NUL ends the last line and a second one the
// section. The buffer is gone when the call returns, so the configuration must keep copies of what
// it needs.
std::unique_ptr<ConfigOverrides> Section(const std::string& lines_with_nuls) {
  std::string section = lines_with_nuls;
  section.push_back('\0');
  section.push_back('\0');
  return ConfigOverrides::FromSection(section.c_str());
}

// One macro line yields three entries: SECURE_PRINT=on presets KVHardDisk, enforces $JobType and
// sets only the display of JobType. "Secure|1|3" reads as the value Secure, enforced, dim. A name
// or value of 64 characters drops the line; it is not cut short.
TEST_F(ConfigOverridesTest, LinesBecomeEntries) {
  // Has to outlive the table below, which keeps the pointer from c_str().
  const std::string long_name(64, 'N');
  const struct {
    const char* what;
    std::string lines;  // NUL between lines
    const char* keyword;
    const char* entry;
  } cases[] = {
      {"a macro", std::string("SECURE_PRINT=on", 15), "KVHardDisk", "True|0|0"},
      {"a macro's enforced job type", std::string("SECURE_PRINT=on", 15), "$JobType", "Secure|1|3"},
      {"a display line keeps its name", std::string("SECURE_PRINT=on", 15), "JobType", "|0|3"},
      {"a macro set off", std::string("SECURE_PRINT=off", 16), "KVHardDisk", "(none)"},
      {"no attribute enforces", "$GraphicsMode=Expert", "$GraphicsMode", "Expert|1|3"},
      {"a preset value", "JobType.default=sample_print", "$JobType", "Proof|0|0"},
      {"a number of no option", "JobType=box_print", "$JobType", "3|1|3"},
      {"attributes in any case", "Option_HardDisk.DEFAULT=ON", "KVHardDisk", "True|0|0"},
      {"aliases only for mapped names", "$BannerSheet.default=on", "$BannerSheet", "on|0|0"},
      {"display hide", "$BannerSheet.display=hide", "$BannerSheet", "|0|2"},
      {"display show", "$BannerSheet.display=show", "$BannerSheet", "|0|1"},
      {"display dim", "$BannerSheet.display=1", "$BannerSheet", "|0|3"},
      {"a display of another value", "$BannerSheet.display=7", "$BannerSheet", "|0|0"},
      {"an unknown attribute", "$BannerSheet.colour=red", "$BannerSheet", "|0|0"},
      {"a 64-character name", long_name + "=1", long_name.c_str(), "(none)"},
      {"a 64-character value", "$Name=" + std::string(64, 'v'), "$Name", "(none)"},
      {"a line without '='", "$BannerSheet", "$BannerSheet", "(none)"},
      {"names are exact", "$bannersheet=None", "$BannerSheet", "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Entry(*Section(c.lines), c.keyword), c.entry);
  }
}

TEST_F(ConfigOverridesTest, LaterLinesOfAKeywordAddToItsEntry) {
  // The length is given because the literal holds NULs, and the string would otherwise end at the
  // first: 25 + 1 + 25 + 1 + 7 = 59.
  const auto config = Section(std::string("$BannerSheet.display=hide\0$BannerSheet.default=None\0Other=1", 59));
  // The value comes from the second line and display 2 from the first; neither wipes out the
  // other.
  EXPECT_EQ(Entry(*config, "$BannerSheet"), "None|0|2");
  EXPECT_EQ(config->GetKeywords().Count(), 2);
  EXPECT_STREQ(config->GetKeywords().At(1), "Other");
}

TEST_F(ConfigOverridesTest, DamagedSectionsGiveNoEntries) {
  std::string huge;
  // Two hundred lines are too much, and the whole section is refused: if only the surplus were
  // cut, $Keyword1 from the second line would still be found below.
  for (int i = 0; i < 200; ++i) huge += "$Keyword" + std::to_string(i) + "=1" + std::string(1, '\0');
  for (const std::string& lines : {std::string(), std::string("\x01\x02=", 3), std::string("=x"), huge}) {
    const auto config = Section(lines);
    EXPECT_EQ(config->Find("$Keyword1"), nullptr);
    // A line such as "=x" must not leave an entry under the empty name.
    EXPECT_EQ(config->Find(""), nullptr);
  }
  EXPECT_EQ(ConfigOverrides::FromSection(nullptr)->Find("$JobType"), nullptr);
}

// A macro that names itself again is expanded a bounded number of times.
// Short of memory at any allocation of the load, a configuration that pins
// secure print never passes for one that does not: it loads whole, or it
// says it is incomplete, keeps the keywords it listed and gives no value.
TEST_F(ConfigOverridesTest, ALoadShortOfMemoryKeepsItsKeywordsAndGivesNoValue) {
  std::array<std::uint8_t, pscommon::kPrivateDevmodeSize> part{};
  ASSERT_TRUE(pscommon::InitPrivateDevmode(part));
  int incomplete = 0;
  // Each round lets skip allocations succeed and fails the next one. The loop ends when a complete
  // load has made no more than skip allocations, so by then each allocation of the load has had
  // its turn to fail.
  for (int skip = 0;; ++skip) {
    SCOPED_TRACE("allocations before the failure: " + std::to_string(skip));
    vplat::reset_call_counts();
    std::unique_ptr<ConfigOverrides> config;
    {
      // The scope ends before the checks, so that the failure can hit the load alone.
      vplat::ScopedFailure short_of_memory("HeapAlloc", 0, 1, skip);
      config = Section(std::string("SECURE_PRINT=on", 15));
    }
    pscommon::DevmodeValues values(part, config.get(), nullptr);
    char type[16] = {};
    if (!config->Incomplete()) {
      EXPECT_EQ(Entry(*config, "$JobType"), "Secure|1|3");
      ASSERT_TRUE(values.Get("$JobType", KeywordValueType::Text, type, sizeof type));
      EXPECT_STREQ(type, "Secure");
      // A complete configuration may also come from a round whose failure did strike; only a count
      // within skip shows that it did not.
      if (vplat::call_count("HeapAlloc") <= static_cast<unsigned long>(skip)) break;
      continue;
    }
    ++incomplete;
    EXPECT_EQ(config->Find("$JobType"), nullptr);
    EXPECT_FALSE(values.Get("$JobType", KeywordValueType::Text, type, sizeof type));
    ASSERT_LT(skip, 50);
  }
  // Without a single incomplete round the loop would have checked the plain case only.
  EXPECT_GT(incomplete, 0);
}

// The entries' allocation alone failing: the keywords stay listed.
TEST_F(ConfigOverridesTest, WithoutItsEntriesTheConfigurationStillListsItsKeywords) {
  // The section's list, then the entries.
  vplat::reset_call_counts();
  (void)Section(std::string("SECURE_PRINT=on", 15));
  const unsigned long whole = vplat::call_count("HeapAlloc");
  std::unique_ptr<ConfigOverrides> config;
  // Finds the entries' allocation by failing each one in turn. The right round is incomplete but
  // still lists the macro's three keywords, KVHardDisk, $JobType and JobType; if no round fits,
  // the assertions below fail on the last one.
  for (unsigned long skip = 0; skip < whole; ++skip) {
    vplat::ScopedFailure short_of_memory("HeapAlloc", 0, 1, static_cast<int>(skip));
    config = Section(std::string("SECURE_PRINT=on", 15));
    if (config->Incomplete() && config->GetKeywords().Count() == 3) break;
  }
  ASSERT_TRUE(config && config->Incomplete());
  ASSERT_EQ(config->GetKeywords().Count(), 3);
  EXPECT_GE(config->GetKeywords().IndexOf("$JobType"), 0);
  EXPECT_GE(config->GetKeywords().IndexOf("KVHardDisk"), 0);
  EXPECT_EQ(config->Find("$JobType"), nullptr);
}

TEST_F(ConfigOverridesTest, MacrosDoNotExpandWithoutEnd) {
  std::string lines;
  // Repeated keywords go into the entries they already have, so a hundred macro lines must give
  // the same $JobType entry as one line.
  for (int i = 0; i < 100; ++i) lines += std::string("SECURE_PRINT=true", 17) + '\0';
  const auto config = Section(lines);
  EXPECT_EQ(Entry(*config, "$JobType"), "Secure|1|3");
}

class ConfigFileTest : public pstest::PsPrinterTest {
 protected:
  static void WriteConfig(const std::string& text) {
    const auto path = vplat::map_path(DriverPath(u"tamsfr.cfg"));
    ASSERT_TRUE(path.has_value());
    // The temporary stream is closed at the end of the statement, so the text is written out
    // before a configuration reads it. Binary mode keeps the line ends as given, and each call
    // replaces the whole file.
    std::ofstream(*path, std::ios::binary) << text;
  }
};

TEST_F(ConfigFileTest, TheDriversSectionComesBeforeTheDefaultOne) {
  EXPECT_EQ(ConfigOverrides(printer_).Find("$JobType"), nullptr);  // no file
  // The section name is the driver's name with underscores for its spaces; written with spaces, as
  // further down, it is not found and [DEFAULT] applies.
  WriteConfig("[DEFAULT]\r\n$JobType=Proof\r\n[Laser_Printer_7400qe_PS]\r\n$JobType=Delay\r\n");
  EXPECT_EQ(Entry(ConfigOverrides(printer_), "$JobType"), "Delay|1|3");
  WriteConfig("[DEFAULT]\r\n$JobType=Proof\r\n[Laser Printer 7400qe PS]\r\n$JobType=Delay\r\n");
  EXPECT_EQ(Entry(ConfigOverrides(printer_), "$JobType"), "Proof|1|3");
  WriteConfig("[Other]\r\n$JobType=Proof\r\n");
  EXPECT_EQ(Entry(ConfigOverrides(printer_), "$JobType"), "(none)");
}

TEST_F(ConfigFileTest, AFileThatCannotBeReadLeavesNoValueKnown) {
  WriteConfig("[DEFAULT]\r\n$JobType=Secure\r\n");
  // Shows that the file can be read at all, so that the failures below come from the injected
  // error.
  ASSERT_EQ(Entry(ConfigOverrides(printer_), "$JobType"), "Secure|1|3");
  // A missing file is no configuration; each read that fails leaves the
  // administrator's values unknown, so that none is taken for the default,
  // and keeps its error as the cause a refused job gives.
  const struct {
    const char* call;
    int skip;
  } cases[] = {
      {"CreateFileA", 0},      {"GetFileSize", 0}, {"GetPrinterDriverW", 0}, {"GetPrivateProfileSectionA", 0},
      {"GetPrivateProfileSectionA", 1},
  };
  // The section read is listed with skip 0 and 1, to fail its first and its second call in
  // separate rounds.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " failing after " + std::to_string(c.skip));
    vplat::ScopedFailure failure(c.call, ERROR_READ_FAULT, 1, c.skip);
    const ConfigOverrides config(printer_);
    EXPECT_TRUE(config.Incomplete());
    EXPECT_EQ(config.Cause(), ERROR_READ_FAULT);
    std::array<std::uint8_t, 200> part{};
    ASSERT_TRUE(pscommon::InitPrivateDevmode(part));
    char text[32] = {};
    // Cleared so that the error found afterwards must have been set by Get, which hands on the
    // cause kept since the load.
    SetLastError(NO_ERROR);
    EXPECT_FALSE(pscommon::DevmodeValues(part, &config, nullptr).Get("$JobType", KeywordValueType::Text, text,
                                                                      sizeof text));
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
  }
  // With no file the configuration is complete and merely empty, unlike one whose file could not
  // be read.
  std::filesystem::remove(*vplat::map_path(DriverPath(u"tamsfr.cfg")));
  EXPECT_FALSE(ConfigOverrides(printer_).Incomplete());
  EXPECT_EQ(ConfigOverrides(printer_).Find("$JobType"), nullptr);
}

TEST_F(ConfigFileTest, EnforcedAndPresetValuesWinOverThePart) {
  WriteConfig("[DEFAULT]\r\n$GraphicsMode=Expert\r\nJobType.default=sample_print\r\n$StartPrintTime.default=600\r\n");
  const ConfigOverrides config(printer_);
  std::array<std::uint8_t, 200> part{};
  ASSERT_TRUE(pscommon::InitPrivateDevmode(part));
  pscommon::DevmodeValues values(part, &config, nullptr);
  char text[32] = {};
  // Set succeeds although the value is enforced; the enforced one wins on reading.
  ASSERT_TRUE(values.Set("$GraphicsMode", KeywordValueType::Text, "General"));
  ASSERT_TRUE(values.Get("$GraphicsMode", KeywordValueType::Text, text, sizeof text));
  EXPECT_STREQ(text, "Expert");
  // A preset is weaker than an enforced value: the plain read gives Secure from the part, and the
  // preset Proof appears only when the last argument asks for defaults.
  ASSERT_TRUE(values.Set("$JobType", KeywordValueType::Text, "Secure"));
  ASSERT_TRUE(values.Get("$JobType", KeywordValueType::Text, text, sizeof text));
  EXPECT_STREQ(text, "Secure");
  ASSERT_TRUE(values.Get("$JobType", KeywordValueType::Text, text, sizeof text, true));
  EXPECT_STREQ(text, "Proof");
  int number = 0;
  ASSERT_TRUE(values.GetNumber("$StartPrintTime", &number, true));
  EXPECT_EQ(number, 600);
  ASSERT_TRUE(values.SetNumber("$StartPrintTime", 0x0A1E));
  ASSERT_TRUE(values.GetNumber("$StartPrintTime", &number));
  EXPECT_EQ(number, 0x0A1E);
  // The low byte of 0x0A1E lies at offset 90 of the part.
  EXPECT_EQ(part[90], 0x1E);
  bool on = false;
  ASSERT_TRUE(values.SetFlag("$SaddleMargin", true));
  ASSERT_TRUE(values.GetFlag("$SaddleMargin", &on));
  EXPECT_TRUE(on);
  // The flag is one bit of byte 33, so the mask leaves its neighbours out of the test.
  EXPECT_EQ(part[33] & 0x04, 0x04);
  // The defaults flag reads the owned part of defaults.
  ASSERT_TRUE(values.GetFlag("$SaddleMargin", &on, true));
  EXPECT_FALSE(on);
  EXPECT_FALSE(values.Get("$ColorDensity_CyanLow", KeywordValueType::Text, text, sizeof text));
}

TEST_F(ConfigFileTest, WithoutAPartTheValuesAreTheDefaultsOfThePrinter) {
  ASSERT_TRUE(pscommon::SetSupportSecurePrint(printer_, 4));
  const pscommon::PrinterDataStore store(printer_);
  // An empty part and no configuration leave the store as the only source passed in, so the values
  // read below are defaults.
  pscommon::DevmodeValues values({}, nullptr, &store);
  char text[32] = {};
  ASSERT_TRUE(values.Get("$SpecifyDocName", KeywordValueType::Text, text, sizeof text));
  EXPECT_STREQ(text, "Auto");
  bool on = false;
  ASSERT_TRUE(values.GetFlag("$UseDocumentMonitor", &on));
  EXPECT_TRUE(on);
}

}  // namespace
