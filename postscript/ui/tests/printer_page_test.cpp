// The printer-properties page as a user finds it in the printer's
// properties: the job owner a job is sent under, with its password, and
// high-speed printing, written to the printer's data on OK.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/field_rules.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "ui_fixture.h"
#include "vplat/message_box_services.h"
#include "vplat/user/driver.h"

namespace tamsui_test {
namespace {

using pscommon::PrinterDataSource;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
namespace ui = vplat::ui;

// A printer that sends a job owner with a password, and stores jobs.
class PrinterPageTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    ASSERT_TRUE(InitializePrinter());
    printer_ = OpenPrinter();
    store_.emplace(printer_);
    ASSERT_TRUE(store_->SetSupportCapability(pscommon::kCapabilityJobOwner | pscommon::kCapabilityOwnerPassword |
                                              pscommon::kCapabilitySecurePrint));
    vplat::clear_message_boxes();
  }

  static Step OnPage(std::function<void(HWND)> act) {
    return [act](HWND frame) { act(current_page(frame)); };
  }

  HANDLE printer_ = nullptr;
  std::optional<pscommon::PrinterDataStore> store_;
};

// The owner set here is the printer's in administrator mode and the user's
// own in user mode.
TEST_F(PrinterPageTest, AnEnteredOwnerAndPasswordAreWrittenOnOkWhereTheModeKeepsThem) {
  const std::filesystem::path pictures(TAMSUI_TEST_PICTURES);
  std::filesystem::create_directories(pictures);
  const struct {
    const char* what;
    WORD stored;  // "OEMSpecifyJobOwner" before
    WORD written;
    PrinterDataSource kept_in;
  } cases[] = {
      {"administrator mode", 0, 1, PrinterDataSource::PrinterData},
      {"user mode", 7, 5, PrinterDataSource::User},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(store_->SetSpecifyJobOwner(c.stored, PrinterDataSource::PrinterData));
    bool speed_shown = false;
    std::u16string shown_owner;
    EXPECT_EQ(CPSUI_OK, Device({
                            choose_tab(u"Configuration"),
                            OnPage([&](HWND page) {
                              speed_shown = IsWindowVisible(GetDlgItem(page, 10107));
                              WCHAR text[64] = {};
                              GetDlgItemTextW(page, 10206, text, 64);
                              shown_owner = text;
                              EXPECT_TRUE(ui::choose(GetDlgItem(page, 10204), u"Enter Owner Name"));
                              EXPECT_TRUE(ui::type(GetDlgItem(page, 10206), u"frank"));
                              EXPECT_TRUE(ui::type(GetDlgItem(page, 10208), u"4321"));
                              EXPECT_TRUE(ui::save_png(page, pictures / "printer_page.png"));
                            }),
                            click_button(u"OK"),
                        }));
    EXPECT_TRUE(speed_shown);
    // The login name and the computer's, shown for the login-name choice.
    EXPECT_EQ(shown_owner.find(u'\\') != std::u16string::npos, true);
    EXPECT_TRUE(vplat::message_boxes().empty());
    EXPECT_EQ(store_->ReadSpecifyJobOwner(PrinterDataSource::PrinterData), c.written);
    tamsui::OwnerSettings owner;
    ASSERT_TRUE(tamsui::LoadOwnerSettings(*store_, c.kept_in, &owner));
    EXPECT_EQ(std::u16string(owner.name), u"frank");
    EXPECT_EQ(std::u16string(owner.password), u"4321");
    EXPECT_FALSE(store_->IsPSFeatureDisabled(0));
  }
}

std::u16string ChosenText(HWND combo) {
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (at < 0) return {};
  WCHAR text[128] = {};
  SendMessageW(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
  return text;
}

// Printers that keep jobs, one of them keeping the job-accounting record
// besides the owner: the page's mode is then the record's.
class OwnerChoiceTest : public PrinterPageTest {
 protected:
  void SetUp() override {
    PrinterPageTest::SetUp();
    DWORD archive = 1;
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer_, w(u"OEMSupportPagestack"), REG_DWORD,
                                             reinterpret_cast<LPBYTE>(&archive), sizeof archive));
  }

  // An owner name entered before, where the printer keeps it.
  void Printer(bool accounting) {
    using namespace pscommon;
    ASSERT_TRUE(store_->SetSupportCapability(kCapabilityJobOwner | kCapabilityOwnerPassword | kCapabilitySecurePrint |
                                             (accounting ? kCapabilityJobAccountRecord : 0)));
    for (const PrinterDataSource source : {PrinterDataSource::PrinterData, PrinterDataSource::User}) {
      if (accounting) {
        JobAccountInfo record{};
        ASSERT_TRUE(store_->ReadJobAccountInfo(record, source));
        std::char_traits<char16_t>::copy(record.user_id, u"ida", 4);
        ASSERT_TRUE(store_->WriteJobAccountInfo(record, source));
      } else {
        tamsui::OwnerSettings owner;
        std::char_traits<char16_t>::copy(owner.name, u"ida", 4);
        ASSERT_TRUE(tamsui::SaveOwnerSettings(*store_, source, owner));
      }
    }
  }

  void SetMode(bool accounting, bool user_mode, WORD owner_mode) {
    ASSERT_TRUE(store_->SetSpecifyJobOwner(owner_mode, PrinterDataSource::PrinterData));
    if (accounting) ASSERT_TRUE(store_->SetJobAccountMode(user_mode ? 1 : 0, PrinterDataSource::PrinterData));
  }

  std::u16string ShownChoice() {
    std::u16string shown;
    EXPECT_EQ(CPSUI_CANCEL, Device({
                                choose_tab(u"Configuration"),
                                OnPage([&](HWND page) { shown = ChosenText(GetDlgItem(page, 10204)); }),
                                click_button(u"Cancel"),
                            }));
    return shown;
  }
};

// Five owner choices are offered; each is written as chosen, in the mode
// the page is in, and shown again when the sheet next opens.
TEST_F(OwnerChoiceTest, EveryOwnerChoiceIsKeptAndShownAgain) {
  const struct {
    const char16_t* choice;
    WORD administrator;  // "OEMSpecifyJobOwner" written in each mode
    WORD user;
  } cases[] = {
      {u"User Login Name and IP Address", 3, 8}, {u"Enter Owner Name and IP Address", 4, 6}, {u"None", 2, 2},
      {u"Enter Owner Name", 1, 5},               {u"Use Login Name", 0, 7},
  };
  for (const bool accounting : {false, true}) {
    Printer(accounting);
    for (const bool user_mode : {false, true}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (accounting ? "accounting, " : "") << (user_mode ? "user mode, " : "")
                                        << c.administrator);
        // Another choice before, with a name entered.
        SetMode(accounting, user_mode, c.administrator == 1 ? (user_mode ? 6 : 4) : (user_mode ? 5 : 1));
        EXPECT_EQ(CPSUI_OK, Device({
                                choose_tab(u"Configuration"),
                                OnPage([&](HWND page) {
                                  EXPECT_EQ(SendDlgItemMessageW(page, 10204, CB_GETCOUNT, 0, 0), 5);
                                  EXPECT_TRUE(ui::choose(GetDlgItem(page, 10204), c.choice));
                                  if (accounting && !user_mode && c.administrator == 4)
                                    EXPECT_TRUE(ui::save_png(page, std::filesystem::path(TAMSUI_TEST_PICTURES) /
                                                                       "printer_page_accounting_owner.png"));
                                }),
                                click_button(u"OK"),
                            }));
        EXPECT_TRUE(vplat::message_boxes().empty());
        EXPECT_EQ(store_->ReadSpecifyJobOwner(PrinterDataSource::PrinterData), user_mode ? c.user : c.administrator);
        EXPECT_EQ(ShownChoice(), c.choice);
      }
    }
  }
}

// Defaults puts back the built-in owner: the login name, in user mode.
TEST_F(OwnerChoiceTest, DefaultsPutBackTheLoginNameWhateverWasChosen) {
  for (const bool accounting : {false, true}) {
    Printer(accounting);
    for (const WORD stored : {WORD{2}, WORD{3}, WORD{4}, WORD{6}, WORD{8}}) {
      SCOPED_TRACE(testing::Message() << (accounting ? "accounting, " : "") << stored);
      SetMode(accounting, stored > 4, stored);
      std::u16string shown;
      EXPECT_EQ(CPSUI_OK, Device({
                              choose_tab(u"Configuration"),
                              OnPage([&](HWND page) {
                                EXPECT_TRUE(ui::click(GetDlgItem(page, 10002)));
                                shown = ChosenText(GetDlgItem(page, 10204));
                              }),
                              click_button(u"OK"),
                          }));
      EXPECT_EQ(shown, u"Use Login Name");
      EXPECT_EQ(store_->ReadSpecifyJobOwner(PrinterDataSource::PrinterData), 7);
      EXPECT_EQ(ShownChoice(), u"Use Login Name");
    }
  }
}

TEST_F(PrinterPageTest, HighSpeedPrintingIsSwitchedOnOnlyAfterTheUsersYes) {
  const struct {
    int answer;
    bool disabled;
  } cases[] = {{IDNO, false}, {IDYES, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_TRUE(store_->EnablePSFeature(0));
    vplat::clear_message_boxes();
    vplat::answer_message_boxes({c.answer});
    bool checked = false;
    EXPECT_EQ(CPSUI_OK, Device({
                            choose_tab(u"Configuration"),
                            OnPage([&](HWND page) {
                              EXPECT_TRUE(ui::click(GetDlgItem(page, 10107)));
                              checked = IsDlgButtonChecked(page, 10107) == BST_CHECKED;
                            }),
                            click_button(u"OK"),
                        }));
    ASSERT_EQ(vplat::message_boxes().size(), 1u);
    EXPECT_EQ(vplat::message_boxes()[0].caption, u"Confirmez la priorité d'impression à haute vitesse");
    EXPECT_EQ(checked, c.disabled);
    EXPECT_EQ(store_->IsPSFeatureDisabled(0), c.disabled);
    EXPECT_EQ(PrinterDword(u"OEMDisablePSFeatures") & 0x1u, c.disabled ? 1u : 0u);
  }
}

TEST_F(PrinterPageTest, AnOwnerNameTooLongKeepsTheUserOnThePage) {
  vplat::answer_message_boxes({IDOK});
  const std::u16string long_name(33, u'n');
  EXPECT_EQ(CPSUI_CANCEL, Device({
                              choose_tab(u"Configuration"),
                              OnPage([&](HWND page) {
                                EXPECT_TRUE(ui::choose(GetDlgItem(page, 10204), u"Enter Owner Name"));
                                // The box takes 32 characters; a 33rd
                                // pasted in is refused on leaving.
                                SetDlgItemTextW(page, 10206, long_name.c_str());
                                EXPECT_TRUE(ui::type(GetDlgItem(page, 10208), u"4321"));
                              }),
                              click_button(u"OK"),
                              click_button(u"Cancel"),
                          }));
  ASSERT_EQ(vplat::message_boxes().size(), 1u);
  EXPECT_EQ(vplat::message_boxes()[0].text, u"Invalid Job Owner Name. Specify within a range of 1 to 32 characters.");
  // Nothing was written.
  EXPECT_NE(store_->ReadSpecifyJobOwner(PrinterDataSource::PrinterData), 1);
}

}  // namespace
}  // namespace tamsui_test
