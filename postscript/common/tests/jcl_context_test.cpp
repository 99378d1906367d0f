// The job-control context: the printer's job-control form, the code table
// with the model's adjustments, and the job-owner and host-address texts by
// the printer's job-owner mode, as the job-attribute library makes them.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "ps_fixture.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/jobcontrol/jcl_context.h"
#include "pscommon/printerdata/printer_values.h"

namespace {

using pscommon::JobItem;
using pscommon::PrinterDataSource;

// Builds a job-control context from a devmode, the printer's stored values and the job
// information, and checks the form number, the code table and the two job texts it yields. SetUp
// lays the devmode out by hand and fills in what the owner text shows: tray/media code 0x0305
// appears as 773 and the pages per sheet as 4. The tests change these inputs and build a new
// context for the next answer, so that it belongs to the inputs as they then stand.
class JclContextTest : public pstest::PsPrinterTest {
 protected:
  void SetUp() override {
    PsPrinterTest::SetUp();
    // Held in an optional so that it is built only after the base SetUp has run, not together with
    // the fixture.
    job_.emplace();
    // Must be in place before the first text is asked for: a failed load is not tried again until
    // the module is started anew.
    Install(PS_TEST_QELPK, u"qelpk32.dll");
    Install(PS_TEST_TAMSFR, u"tamsfr.kpl");
    // A whole DEVMODE: public part, a host part of 24 bytes, then ours of
    // the sample model (type 9007) with tray/media code 0x0305.
    devmode_.assign(220 + 24 + 200, 0);
    // These are the low bytes of dmSize and dmDriverExtra. 220 and 224 each fit in one byte, so
    // the zero high bytes at 69 and 71 complete the two words.
    devmode_[68] = 220;
    devmode_[70] = 24 + 200;
    auto part = std::span(devmode_).subspan(220 + 24);
    ASSERT_TRUE(pscommon::InitPrivateDevmode(part));
    pscommon::SetDevmodePrinterType(part, 9007);
    pscommon::SetDevmodeTrayMediaCode(part, 0x0305);
    ASSERT_TRUE(job_->SetWord(JobItem::PagesPerSheet, 4));
    store_ = std::make_unique<pscommon::PrinterDataStore>(printer_);
  }

  std::string Owner(bool* made) {
    const pscommon::JclContext context(devmode_, *store_, *job_);
    // Zeroed, so that a refusal which writes nothing still reads back as an empty string.
    std::array<char, 64> text{};
    *made = context.GetJobOwnerString(text.data(), text.size());
    return text.data();
  }

  std::vector<std::uint8_t> devmode_;
  std::unique_ptr<pscommon::PrinterDataStore> store_;
  std::optional<pscommon::JobInfo> job_;
};

TEST_F(JclContextTest, TheJclTypeIsOneOfThreeOrNone) {
  EXPECT_EQ(pscommon::JclContext(devmode_, *store_, *job_).JclType(), 0);  // no "OEMSupportJCL"
  for (const WORD jcl : {1, 2, 3}) {
    ASSERT_TRUE(pscommon::SetSupportJCL(printer_, jcl));
    EXPECT_EQ(pscommon::JclContext(devmode_, *store_, *job_).JclType(), jcl);
  }
  // 4 is one past the accepted values and reads as none, just like a printer with nothing stored.
  ASSERT_TRUE(pscommon::SetSupportJCL(printer_, 4));
  EXPECT_EQ(pscommon::JclContext(devmode_, *store_, *job_).JclType(), 0);
}

// For type 9007 the record of key 8 carries flags 0x20000 and maximum 12; with type 1 the same key
// has the default flags 0xE000F.
TEST_F(JclContextTest, TheModelsRecordReplacesTheDefaultOfItsKey) {
  const pscommon::JclContext context(devmode_, *store_, *job_);
  const struct {
    std::uint16_t key;
    std::uint32_t flags;
    std::uint16_t maximum;
  } expected[] = {{1, 0x8000F, 32}, {2, 0x4000F, 0}, {7, 0xE000F, 24}, {8, 0x20000, 12}, {0, 0, 0}};
  // The closing zero record counts towards the size: four codes make five entries.
  ASSERT_EQ(context.CodeTable().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(context.CodeTable()[i].id, expected[i].key);
    EXPECT_EQ(context.CodeTable()[i].flags, expected[i].flags);
    EXPECT_EQ(context.CodeTable()[i].maximum, expected[i].maximum);
  }
  // A key the table lacks gives null, so a caller has to check before it reads the flags.
  EXPECT_EQ(context.FindCode(5), nullptr);

  // Another model's part: the defaults stand.
  pscommon::SetDevmodePrinterType(std::span(devmode_).subspan(244), 1);
  EXPECT_EQ(pscommon::JclContext(devmode_, *store_, *job_).FindCode(8)->flags, 0xE000Fu);
}

TEST_F(JclContextTest, TheOwnerTextFollowsTheJobOwnerMode) {
  ASSERT_TRUE(pscommon::EnsurePrinterId(printer_, nullptr));  // names the per-user key
  // The two stores get different names, so the text itself shows which of them a mode reads.
  ASSERT_TRUE(store_->SetJobOwnerName(u"printer-owner", PrinterDataSource::PrinterData));
  ASSERT_TRUE(store_->SetJobOwnerName(u"user-owner", PrinterDataSource::User));
  // The library writes "@JOOW=" kind:pages:tray-media: and the owner.
  const struct {
    WORD archive;
    WORD mode;
    // Tells an empty text that was made (mode 2) from no text at all (mode 9).
    bool made;
    const char* text;
  } cases[] = {
      {0, 0, true, "@JOOW=1:4:773:User\\WORKSTATION"},
      {0, 1, true, "@JOOW=1:4:773:printer-owner"},
      {0, 2, true, ""},
      {0, 4, true, "@JOOW=1:4:773:printer-owner"},
      {0, 5, true, "@JOOW=1:4:773:user-owner"},
      {1, 5, true, "@JOOW=3:4:773:user-owner"},
      {1, 6, true, "@JOOW=4:4:773:user-owner"},
      {1, 7, true, "@JOOW=4:4:773:User\\WORKSTATION"},
      {2, 1, true, "@JOOW=1:4:773:printer-owner"},
      {0, 9, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "archive " << c.archive << " mode " << c.mode);
    // Both values are set in each round, so no case depends on the one before. Archive 1 changes
    // the kind: mode 5 goes from 1 to 3, and modes 6 and 7 give 4.
    ASSERT_TRUE(pscommon::SetSupportPagestack(printer_, c.archive));
    ASSERT_TRUE(store_->SetSpecifyJobOwner(c.mode, PrinterDataSource::PrinterData));
    bool made = false;
    EXPECT_EQ(Owner(&made), c.text);
    EXPECT_EQ(made, c.made);
  }
}

TEST_F(JclContextTest, WithoutAPrivatePartNoOwnerTextIsMade) {
  ASSERT_TRUE(store_->SetSpecifyJobOwner(1, PrinterDataSource::PrinterData));
  bool made = false;
  EXPECT_EQ(Owner(&made), "@JOOW=1:4:773:UnknownUser");  // the built-in owner name
  EXPECT_TRUE(made);
  devmode_[70] = 24;  // the driver-extra bytes hold no part of ours
  EXPECT_EQ(Owner(&made), "");
  EXPECT_FALSE(made);
}

TEST_F(JclContextTest, TheJobInformationGetsBothTextsWhenTheyCanBeMade) {
  ASSERT_TRUE(store_->SetSpecifyJobOwner(2, PrinterDataSource::PrinterData));
  pscommon::SetJclOwnerStrings(*job_, *store_, devmode_);
  // Mode 2 stores an empty owner text, which still counts as set; only IsSet tells it from an item
  // that was never filled.
  EXPECT_TRUE(job_->IsSet(JobItem::JobOwnerString));
  EXPECT_EQ(job_->GetString(JobItem::JobOwnerString), "");
  EXPECT_EQ(job_->GetString(JobItem::HostAddressString), "@HOAD=127.0.0.1");

  // A second object is needed here, because the first already holds an owner item.
  pscommon::JobInfo other;
  ASSERT_TRUE(store_->SetSpecifyJobOwner(9, PrinterDataSource::PrinterData));
  pscommon::SetJclOwnerStrings(other, *store_, devmode_);
  EXPECT_FALSE(other.IsSet(JobItem::JobOwnerString));
}

}  // namespace
