// The detailed user settings dialog worked as a user, its answer kept in the
// printer's record with the passwords scrambled and never logged, and
// stored passwords that do not fit their fields refused when read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/accounting_state.h"
#include "core/field_rules.h"
#include "core/resource_ids.h"
#include "pages/accounting_settings_dialog.h"
#include "ps_fixture.h"
#include "pscommon/log/log.h"
#include "pscommon/module/printer_functions.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "ui_fixture.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user/driver.h"
#include "stream_read.h"

namespace tamsui_test {
namespace {

using pscommon::PrinterDataSource;
namespace ui = vplat::ui;

// The states the tests build keep pointers into this fixture (its store and its rule table), so a
// state must not outlive the test that made it.
class AccountingSettingsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test works with a printer
    // that was not set up. The store needs the handle and therefore comes after it.
    ASSERT_TRUE(InitializePrinter());
    printer_ = OpenPrinter();
    store_.emplace(printer_);
    // With the scrambling bit set, saved passwords are expected in scrambled form. The value is
    // the whole set of bits: the last test clears scrambling by setting it again without that bit.
    ASSERT_TRUE(store_->SetSupportCapability(pscommon::kCapabilityJobAccountRecord |
                                             pscommon::kCapabilityScrambledSecrets));
    rules_ = tamsui::LoadModelValidationRules(0);
    vplat::clear_message_boxes();
  }

  // The record of the printer as the printer page hands it to the dialog.
  tamsui::AccountingDialogState State(BYTE locks = 0) {
    // Loading comes first and the dialog's surroundings are filled in afterwards: module, store,
    // rules, locks and login name do not come from the record.
    tamsui::AccountingDialogState state;
    EXPECT_TRUE(tamsui::LoadAccountingState(*store_, PrinterDataSource::PrinterData, tamsui::AccountFields::Fixed,
                                            state));
    state.resource_module = pscommon::GetPrinterFunctionModule();
    state.store = &*store_;
    state.rules = rules_.data();
    state.locks = locks;
    // 8 bytes are three UTF-16 letters and the terminator.
    std::memcpy(state.login_name, u"eve", 8);
    return state;
  }

  // The dialog run with `act` the first time it waits; its answer.
  bool Run(tamsui::AccountingDialogState& state, std::function<void(HWND)> act) {
    // Windows with another template return before the count goes up, so a message box neither uses
    // up the first wait nor receives `act`. If `act` ends the dialog there is no second wait; if
    // it leaves it open, the cancel makes the answer false.
    int waits = 0;
    ui::ScopedModalScript script([&](HWND dialog) {
      if (ui::dialog_template_id(dialog) != tamsui::res::kAccountingSettingsTemplate) return false;
      // A dialog still waiting afterwards is cancelled.
      if (waits++ > 0) return ui::click(GetDlgItem(dialog, 10001));
      act(dialog);
      return true;
    });
    // The script must already exist here, because this call returns only once the dialog has
    // ended.
    return tamsui::RunAccountingSettingsDialog(nullptr, state);
  }

  HANDLE printer_ = nullptr;
  // Optional because the store is built on a handle that exists only once SetUp has opened the
  // printer.
  std::optional<pscommon::PrinterDataStore> store_;
  // A member and not a local of State, which hands out a pointer to its data.
  tamsui::FieldRuleTable rules_{};
};

// Holds 127 characters and the terminator; longer text would be cut. The zeroed buffer gives an
// empty string when nothing is written.
std::u16string TextOf(HWND dialog, int id) {
  WCHAR text[128] = {};
  GetDlgItemTextW(dialog, id, text, 128);
  return text;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }

// In the order shown, since the last clear_message_boxes. Tests compare the whole list, so one
// unexpected box is enough to fail them.
std::vector<std::u16string> BoxTexts() {
  std::vector<std::u16string> texts;
  for (const auto& box : vplat::message_boxes()) texts.push_back(box.text);
  return texts;
}

// Follows two passwords from the keyboard to the record and looks at each place they could
// surface: the record's fields, the raw printer data and the log.
TEST_F(AccountingSettingsTest, AnEnteredOwnerIsKeptWithItsPasswordScrambledAndNeverLogged) {
  // Logging is switched on and the old file removed before anything is typed, so that the search
  // of the log at the end concerns this run.
  pscommon::SetDebugLevel(1);
  pscommon::SetLogModuleName(u"tamstest.dll");
  std::filesystem::remove(*vplat::map_path(pstest::kLogPath));
  auto state = State();
  bool masked = false;
  const bool ok = Run(state, [&](HWND dialog) {
    // The choice has to come before the typing: while the login name is used, the owner box 10206
    // is read-only.
    EXPECT_TRUE(ui::choose(GetDlgItem(dialog, 10204), u"Enter Owner Name"));
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, 10206), u"dave"));
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, 10208), u"pw4321"));
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, 10210), u"acc1"));
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, 10214), u"bill2"));
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, 10213), u"2468"));
    // Read while the dialog is up, since its controls are gone once Run returns.
    masked = (GetWindowLongW(GetDlgItem(dialog, 10208), GWL_STYLE) & ES_PASSWORD) != 0 &&
             (GetWindowLongW(GetDlgItem(dialog, 10213), GWL_STYLE) & ES_PASSWORD) != 0;
    const std::filesystem::path pictures(TAMSUI_TEST_PICTURES);
    std::filesystem::create_directories(pictures);
    EXPECT_TRUE(ui::save_png(dialog, pictures / "accounting_settings.png"));
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, 10000)));
  });
  // Checked before the assertion on `ok`, so that a refused entry reports its message before the
  // test stops.
  EXPECT_TRUE(BoxTexts().empty());
  ASSERT_TRUE(ok);
  EXPECT_TRUE(masked);
  // Source and field set are the same ones State loaded with; the checks below read the record
  // this call writes.
  ASSERT_TRUE(tamsui::SaveAccountingState(*store_, PrinterDataSource::PrinterData, tamsui::AccountFields::Fixed,
                                          state));

  // The record holds the scrambled passwords: they read back only through
  // the scrambler.
  pscommon::JobAccountInfo record{};
  ASSERT_TRUE(store_->ReadJobAccountInfo(record, PrinterDataSource::PrinterData));
  EXPECT_EQ(std::u16string(record.user_id), u"dave");
  EXPECT_EQ(std::u16string(record.account_id), u"acc1");
  EXPECT_EQ(std::u16string(record.charge_user_id), u"bill2");
  // An entered owner, no prompt; the prompt's default options kept.
  using namespace pscommon;
  constexpr std::uint32_t kDialogFlags = kJobAccountOwnerName | kJobAccountPrompt | kJobAccountDisplayPrevious |
                                         kJobAccountHideUserId | kJobAccountHideAccountId;
  // The prompt bit is in the mask but not in the expected value, so a prompt left on fails here.
  // Flags outside the mask are not compared.
  EXPECT_EQ(record.flags & kDialogFlags,
            kJobAccountOwnerName | kJobAccountDisplayPrevious | kJobAccountHideUserId | kJobAccountHideAccountId);
  // Being different is not enough, as a damaged password would differ too; the unscrambling below
  // must also give back the typed text.
  EXPECT_NE(std::u16string(record.password), u"pw4321");
  WCHAR plain[17] = {};
  ASSERT_TRUE(tamsui::UnscramblePassword17(record.password, plain));
  EXPECT_EQ(std::u16string(plain), u"pw4321");
  // The buffer still holds "pw4321", so the shorter "2468" compares equal only if its terminator
  // was written as well.
  ASSERT_TRUE(tamsui::UnscramblePassword17(record.charge_password, plain));
  EXPECT_EQ(std::u16string(plain), u"2468");

  // Neither the printer data nor the log holds a password as typed.
  const auto [type, bytes] = PrinterData(u"OEMJobAccountInfo");
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  const std::string stored(bytes.begin(), bytes.end());
  const std::u16string wide_password = u"pw4321";
  // The data is searched as bytes: six UTF-16 units are 12 bytes, found at any offset, odd ones
  // included.
  EXPECT_EQ(stored.find(std::string(reinterpret_cast<const char*>(wide_password.data()), 12)), std::string::npos);
  std::ifstream log(*vplat::map_path(pstest::kLogPath));
  const std::string logged = vtest::ReadAllText(log);
  EXPECT_EQ(logged.find("pw4321"), std::string::npos);
  // The level belongs to the logging module and not to the fixture, so it is put back for the
  // tests that follow.
  pscommon::SetDebugLevel(0);
}

TEST_F(AccountingSettingsTest, WhatTheDialogRefusesOrLocks) {
  // Filled inside the dialog's callback and compared after the dialog has gone.
  struct Seen {
    std::vector<bool> enabled;
    std::u16string owner, password;
    bool read_only = false, prompt_checked = false;
  };
  // The order matters: each `enabled` list below is matched with it position by position. Under
  // full locks only the fourth entry, 10206, stays enabled, and it is read-only.
  const std::vector<int> controls = {10201, 10202, 10204, 10206, 10208, 10210, 10214, 10213, 10215, 10216, 10217, 10002};
  // `answer` is what Run returns. It is false in each row: the first presses OK with everything
  // locked, the others leave the dialog open for Run to cancel.
  const struct {
    const char* what;
    BYTE locks;
    std::function<void(HWND)> act;
    bool answer;
    std::vector<std::u16string> shown;
    std::vector<bool> enabled;  // of `controls` at the end
    std::u16string owner, password;
    bool read_only, prompt_checked;
  } cases[] = {
      {"everything locked: OK ends without a change", 0xFF, [](HWND d) { ui::click(GetDlgItem(d, 10000)); }, false,
       {}, {false, false, false, true, false, false, false, false, false, false, false, false}, u"eve", u"", true,
       false},
      {"back to the login name empties the password",
       0,
       [](HWND d) {
         ui::choose(GetDlgItem(d, 10204), u"Enter Owner Name");
         ui::type(GetDlgItem(d, 10206), u"dave");
         ui::type(GetDlgItem(d, 10208), u"pw4321");
         // Going back must undo both earlier entries: the owner is "eve" again and read-only, and
         // "pw4321" is gone.
         ui::choose(GetDlgItem(d, 10204), u"Use Login Name");
       },
       false, {}, {true, true, true, true, true, true, true, true, false, false, false, true}, u"eve", u"", true,
       false},
      {"a prompt over a password too short is refused",
       0,
       [](HWND d) {
         // Two characters are below the minimum of four, so the click on the prompt brings up the
         // message, the prompt stays unchecked and "pw" stays in its box.
         ui::type(GetDlgItem(d, 10208), u"pw");
         ui::click(GetDlgItem(d, 10202));
       },
       false, {u"Mot de passe incorrect. Sélectionnez un élément comprenant entre 4 et 12 caractères."},
       {true, true, true, true, true, true, true, true, false, false, false, true}, u"eve", u"pw", true, false},
      {"the prompt chosen", 0,
       [](HWND d) {
         // The order matters: 10217 is enabled only once the prompt is on. The same click disables
         // the owner choice and the password, account and billing boxes.
         ui::click(GetDlgItem(d, 10202));
         ui::click(GetDlgItem(d, 10217));
       },
       false, {}, {true, true, false, true, false, false, false, false, true, true, true, true}, u"eve", u"", true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vplat::clear_message_boxes();
    // Queued before the dialog runs, so that a refusal's box is answered without a user.
    vplat::answer_message_boxes({IDOK});
    // Loaded afresh for each row and never saved, so no row sees what an earlier one typed.
    auto state = State(c.locks);
    Seen seen;
    const bool answer = Run(state, [&](HWND dialog) {
      c.act(dialog);
      // Read right after `act`, before the callback returns and a further wait cancels the dialog.
      for (const int id : controls) seen.enabled.push_back(Enabled(dialog, id));
      seen.owner = TextOf(dialog, 10206);
      seen.password = TextOf(dialog, 10208);
      seen.read_only = (GetWindowLongW(GetDlgItem(dialog, 10206), GWL_STYLE) & ES_READONLY) != 0;
      seen.prompt_checked = IsDlgButtonChecked(dialog, 10202) == BST_CHECKED;
    });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(BoxTexts(), c.shown);
    EXPECT_EQ(seen.enabled, c.enabled);
    EXPECT_EQ(seen.owner, c.owner);
    EXPECT_EQ(seen.password, c.password);
    EXPECT_EQ(seen.read_only, c.read_only);
    EXPECT_EQ(seen.prompt_checked, c.prompt_checked);
  }
}

// The record's passwords have room for 16 characters, the dialogs' for 12
// and 13: a longer one is not cut into another password. A scrambled one
// holds at most 12 and must turn back into its text.
TEST_F(AccountingSettingsTest, AStoredPasswordThatDoesNotFitItsFieldIsRefused) {
  // In the second row 13 characters exceed the password's 12: loading reports false and leaves
  // that field empty, yet the billing password "13" is kept. The third row is the reverse, with 14
  // characters against the billing limit of 13.
  const struct {
    const char16_t* password;
    const char16_t* billing_password;
    bool scrambled;  // the printer keeps them scrambled, and they were
    bool loaded;
    std::u16string kept, kept_billing;
  } cases[] = {
      {u"123456789012", u"1234567890123", false, true, u"123456789012", u"1234567890123"},
      {u"1234567890123", u"13", false, false, u"", u"13"},
      {u"12", u"12345678901234", false, false, u"12", u""},
      {u"1234567890123456", u"", false, false, u"", u""},
      {u"123456789012", u"123456789012", true, true, u"123456789012", u"123456789012"},
  };
  for (const auto& c : cases) {
    // Narrowing unit by unit is enough for a label, as the passwords are digits.
    SCOPED_TRACE(std::string(c.password, c.password + std::char_traits<char16_t>::length(c.password)));
    ASSERT_TRUE(store_->SetSupportCapability(pscommon::kCapabilityJobAccountRecord |
                                             (c.scrambled ? pscommon::kCapabilityScrambledSecrets : 0)));
    pscommon::JobAccountInfo record = pscommon::DefaultJobAccountInfo();
    std::memcpy(record.popup_user_id, u"ann", 8);
    // The pairs hold pointers, the arrays having decayed, so copying a pair still writes into the
    // record itself.
    for (auto [text, field] :
         {std::pair{c.password, record.popup_password}, {c.billing_password, record.popup_charge_password}}) {
      // Zeroed on each pass, so every text is terminated: the longest, 16 characters, leaves just
      // the last unit for the NUL.
      WCHAR plain[17] = {};
      WCHAR stored[17] = {};
      std::memcpy(plain, text, std::char_traits<char16_t>::length(text) * 2);
      std::memcpy(stored, plain, sizeof plain);
      // An empty password is stored as it is; only a real one goes through the scrambler.
      if (c.scrambled && plain[0]) ASSERT_TRUE(tamsui::ScramblePassword17(plain, stored));
      std::memcpy(field, stored, sizeof stored);
    }
    // Written and loaded as the user's record with the prompt's fields, which is why the popup
    // members were filled and not the fixed ones.
    ASSERT_TRUE(store_->WriteJobAccountInfo(record, PrinterDataSource::User));
    tamsui::AccountingDialogState state;
    EXPECT_EQ(tamsui::LoadAccountingState(*store_, PrinterDataSource::User, tamsui::AccountFields::Prompt, state),
              c.loaded);
    // Holds in the refused rows too: a password that does not fit does not cost the user's name.
    EXPECT_EQ(std::u16string(state.user_id), u"ann");
    EXPECT_EQ(std::u16string(state.password), c.kept);
    EXPECT_EQ(std::u16string(state.billing_password), c.kept_billing);
  }
}

}  // namespace
}  // namespace tamsui_test
