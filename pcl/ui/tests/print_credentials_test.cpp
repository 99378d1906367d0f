// A job whose settings ask for its owner at print time: the dialog opens at
// STARTDOC, takes what the user types and hands it to the job (the PIN only
// in its encoded form), and Cancel cancels the job.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_view.h"
#include "print_fixture.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vorl::DDMID;

constexpr int kCredentialsTemplate = 3550;
constexpr int kUserButton = 3552;
constexpr int kAccountButton = 3553;
constexpr int kUserIdEdit = 1343;
constexpr int kUserPin = 1347;
constexpr int kAccountIdEdit = 3531;
constexpr int kOk = 1092;
constexpr int kCancel = 1091;

class PrintCredentialsTest : public PrintFixture {
 protected:
  // A first job hands over the printer's settings record; the record, with
  // the owner asked at print time, becomes the printer's stored one. The
  // setting is written through vorldata beside the package's vorlui.
  void AskForOwnerAtPrintTime() {
    ASSERT_TRUE(MakeDc());
    ASSERT_GT(PrintPages(1, u"First"), 0);
    const auto records = CallsOf(Calls(), 0x500B);
    ASSERT_FALSE(records.empty());
    Bytes record = records.back().in;
    ASSERT_EQ(record.size(), vorl::kPrinterDataRecordSize);
    HMODULE ui = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\vorlui.dll").c_str());
    ASSERT_NE(ui, nullptr);
    InitModulePaths(ui, nullptr);
    EXPECT_TRUE(LoadDataAccessLibrary(ui));
    EXPECT_EQ(SettingsView::OfBlock(nullptr, record.data()).SetNumber(DDMID::OwnerPrompt, 1), SettingStatus::Ok);
    UnloadDataAccessLibrary();
    ResetModulePaths();
    FreeLibrary(ui);
    SetChunked(u"PrinterData", record);
    DeleteDC(dc_);
    dc_ = nullptr;
    ClearCalls();
  }

  static std::filesystem::path Picture(const std::string& name) {
    std::filesystem::create_directories(VORLUI_TEST_PICTURES);
    return std::filesystem::path(VORLUI_TEST_PICTURES) / name;
  }
};

TEST_F(PrintCredentialsTest, TheOwnerTypedAtPrintTimeGoesWithTheJobAndThePinOnlyEncoded) {
  UseKnownScramblerKey();
  TraceOn();
  AskForOwnerAtPrintTime();
  int shown = 0;
  ui::ScopedModalScript script([&](HWND dialog) {
    if (ui::dialog_template_id(dialog) != kCredentialsTemplate) return false;
    ++shown;
    EXPECT_TRUE(IsDlgButtonChecked(dialog, kUserButton) == BST_CHECKED);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kAccountIdEdit)));
    // The PIN is masked whatever the settings say.
    EXPECT_EQ(SendDlgItemMessageW(dialog, kUserPin, EM_GETPASSWORDCHAR, 0, 0), u'*');
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, kUserIdEdit), u"bob"));
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, kUserPin), u"7391"));
    std::string error;
    EXPECT_TRUE(ui::save_png(dialog, Picture("credentials_user.png"), &error)) << error;
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kOk)));
    return true;
  });
  ASSERT_TRUE(MakeDc(JobDevmode({{"paper", std::string("A4")}})));
  ASSERT_GT(PrintPages(1, u"Owned"), 0);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(vplat::message_boxes().empty());

  // The record the job hands over holds the user and the PIN encoded: "7391"
  // XOR 01 02 03 04 is "61:5", in Base64 "NjE6NQ==".
  const auto records = CallsOf(Calls(), 0x500B);
  ASSERT_EQ(records.size(), 1u);
  const std::string record(records[0].in.begin(), records[0].in.end());
  const std::u16string encoded = u"NjE6NQ==", user = u"bob";
  const auto holds = [&](const std::u16string& text) {
    return record.find(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)) != std::string::npos;
  };
  EXPECT_TRUE(holds(user));
  EXPECT_TRUE(holds(encoded));
  EXPECT_FALSE(holds(u"7391"));
  EXPECT_EQ(record.find("7391"), std::string::npos);

  DeleteDC(dc_);
  dc_ = nullptr;
  const std::string trace = ReadMachineFile(u"c:\\DEBUG_LOG\\WIN2000\\DDI_PRNUI_TRACE_LOG.txt");
  EXPECT_NE(trace.find("IN <<DrvDocumentEvent"), std::string::npos);
  EXPECT_EQ(trace.find("7391"), std::string::npos);
}

TEST_F(PrintCredentialsTest, CancelTellsTheUserAndTheJobIsNotPrinted) {
  AskForOwnerAtPrintTime();
  ui::ScopedModalScript script([&](HWND dialog) {
    if (ui::dialog_template_id(dialog) != kCredentialsTemplate) return false;
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kCancel)));
    return true;
  });
  ASSERT_TRUE(MakeDc());
  EXPECT_EQ(PrintPages(1, u"Cancelled"), -1);
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The job is cancelled: no job owner was given.");
  EXPECT_EQ(boxes[0].caption, u"Vorl Printer Driver");
  EXPECT_TRUE(CallsOf(Calls(), 0x5005).size() <= 1u);
}

TEST_F(PrintCredentialsTest, AnAccountIdOfBlanksIsRefusedOnceAndTheDialogStays) {
  AskForOwnerAtPrintTime();
  vplat::clear_message_boxes();
  int step = 0;
  ui::ScopedModalScript script([&](HWND dialog) {
    if (ui::dialog_template_id(dialog) != kCredentialsTemplate) return false;
    if (step++ == 0) {
      EXPECT_TRUE(ui::click(GetDlgItem(dialog, kAccountButton)));
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kAccountIdEdit)));
      EXPECT_TRUE(ui::type(GetDlgItem(dialog, kAccountIdEdit), u"   "));
      // Leaving the field checks it: blanks only are refused.
      EXPECT_TRUE(ui::click(GetDlgItem(dialog, kUserButton)));
      return true;
    }
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kCancel)));
    return true;
  });
  ASSERT_TRUE(MakeDc());
  EXPECT_EQ(PrintPages(1, u"Blanks"), -1);
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"Enter 0 to 24 characters: at most 24 characters, or 12 double-byte characters.");
  EXPECT_EQ(boxes[1].text, u"The job is cancelled: no job owner was given.");
}

}  // namespace
}  // namespace vorlui_test
