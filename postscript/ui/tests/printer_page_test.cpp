// The printer-properties page as a user finds it in the printer's
// properties: the job owner a job is sent under, with its password, and
// high-speed printing, written to the printer's data on OK.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/accounting_state.h"
#include "core/device_query.h"
#include "core/field_rules.h"
#include "core/resource_ids.h"
#include "pages/device_options.h"
#include "ps_host.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/printerdata/printer_values.h"
#include "sample_printer.h"
#include "ui_fixture.h"
#include "vplat/launch_services.h"
#include "vplat/machine.h"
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
  // The store works on the printer's handle, so the printer is set up and opened first. Replacing
  // the capability word with these three bits decides what the page offers. Message boxes are
  // cleared last, so a test's counts begin at zero.
  void SetUp() override {
    SheetTest::SetUp();
    ASSERT_TRUE(InitializePrinter());
    printer_ = OpenPrinter();
    store_.emplace(printer_);
    ASSERT_TRUE(store_->SetSupportCapability(pscommon::kCapabilityJobOwner | pscommon::kCapabilityOwnerPassword |
                                              pscommon::kCapabilitySecurePrint));
    vplat::clear_message_boxes();
  }

  // Turns an action on the page into a step on the sheet's frame. The page is looked up when the
  // step runs, not when the list is written, because the current page depends on the tab chosen
  // before. Actions capture the test's locals by reference, which works since Device returns
  // before they go out of scope.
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
  // The number stored in the printer's data tells both the choice and the mode. Administrator mode
  // goes from 0 to 1 and user mode from 7 to 5. The number is read back from the printer's data in
  // both rows, while the name and password are looked for in kept_in.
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
                              // This box and the owner text are read before the choice below
                              // changes, while the page still stands at the login-name choice.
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
    // Feature 0 counts as disabled while high-speed printing is on, so false here means that
    // saving an owner left high speed off.
    EXPECT_FALSE(store_->IsPSFeatureDisabled(0));
  }
}

// CB_GETCURSEL gives -1 when nothing is chosen, which becomes an empty text here. CB_GETLBTEXT is
// not told the size of the buffer, so a choice must fit in 128 characters with its terminator; the
// longest one tested has 31.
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
    // The two kinds of printer differ in the job-accounting bit alone. The whole word is replaced,
    // so a switch from one kind to the other leaves no bit behind.
    ASSERT_TRUE(store_->SetSupportCapability(kCapabilityJobOwner | kCapabilityOwnerPassword | kCapabilitySecurePrint |
                                             (accounting ? kCapabilityJobAccountRecord : 0)));
    // Both places get a name, since a row may open the page in either mode. An entered-owner
    // choice with an empty name can be refused on leaving the page, and the OK of these tests
    // would then not close the sheet.
    for (const PrinterDataSource source : {PrinterDataSource::PrinterData, PrinterDataSource::User}) {
      if (accounting) {
        JobAccountInfo record{};
        // Read first so that the write changes the user id and nothing else in the record.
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

  // Without the accounting record the owner number is all there is to set. With it the page
  // follows the record's own mode, 1 for user and 0 for administrator, so the two have to be set
  // to agree.
  void SetMode(bool accounting, bool user_mode, WORD owner_mode) {
    ASSERT_TRUE(store_->SetSpecifyJobOwner(owner_mode, PrinterDataSource::PrinterData));
    if (accounting) ASSERT_TRUE(store_->SetJobAccountMode(user_mode ? 1 : 0, PrinterDataSource::PrinterData));
  }

  // Opens the sheet a second time and closes it with Cancel, so that looking at the stored choice
  // writes nothing.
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
  // A choice has a number for each mode: an entered name is 1 for the administrator and 5 for the
  // user. None is 2 in both. A row therefore gives the number expected for whichever mode the loop
  // below is in.
  const struct {
    const char16_t* choice;
    WORD administrator;  // "OEMSpecifyJobOwner" written in each mode
    WORD user;
  } cases[] = {
      {u"User Login Name and IP Address", 3, 8}, {u"Enter Owner Name and IP Address", 4, 6}, {u"None", 2, 2},
      {u"Enter Owner Name", 1, 5},               {u"Use Login Name", 0, 7},
  };
  // Two kinds of printer, two modes and five choices make 20 saves, each followed by a fresh
  // opening of the sheet.
  for (const bool accounting : {false, true}) {
    Printer(accounting);
    for (const bool user_mode : {false, true}) {
      // The sheet starts from the entered name, 1 or 5, except in that choice's own row, which
      // starts from 4 or 6. So the choice made is a change in each row, and a save that did
      // nothing would be noticed.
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
        // The number is read from the printer's data in user mode too; the mode changes its value,
        // not its place.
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
      // Numbers above 4 belong to user mode, so the record's mode is set to match: 4 gives
      // administrator, 6 gives user.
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
      // 7 is the login name in user mode, so a printer that started in administrator mode, for
      // example with 3, has changed its mode as well.
      EXPECT_EQ(store_->ReadSpecifyJobOwner(PrinterDataSource::PrinterData), 7);
      EXPECT_EQ(ShownChoice(), u"Use Login Name");
    }
  }
}

// High speed on is stored as feature 0 disabled. A click asks the user first: after No the check
// box is clear again and the feature stays enabled, after Yes the box is checked and OK stores the
// feature as disabled.
TEST_F(PrinterPageTest, HighSpeedPrintingIsSwitchedOnOnlyAfterTheUsersYes) {
  const struct {
    int answer;
    bool disabled;
  } cases[] = {{IDNO, false}, {IDYES, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Puts high speed off before each row, so the click is the one that would turn it on.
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
    // Looks at the stored word itself: bit 0 stands for feature 0.
    EXPECT_EQ(PrinterDword(u"OEMDisablePSFeatures") & 0x1u, c.disabled ? 1u : 0u);
  }
}

// The text is set directly, past the limit that holds for typing. OK is then refused and the sheet
// stays open, so the next step's Cancel is what closes it and gives the answer CPSUI_CANCEL. One
// message is expected, from the OK; Cancel adds none.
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

// Coming to the page asks nothing of the user; leaving it checks what it
// holds.
TEST_F(PrinterPageTest, ComingToThePageDoesNotCheckWhatLeavingItChecks) {
  // An entered owner name stored empty: the page does not let go of it.
  ASSERT_TRUE(store_->SetSpecifyJobOwner(1, PrinterDataSource::PrinterData));
  // Choice 1 with an empty name is what the page refuses to leave, so the test can tell a check
  // made on arrival from one made on leaving.
  ASSERT_TRUE(store_->SetJobOwnerName(u"", PrinterDataSource::PrinterData));
  vplat::answer_message_boxes({IDOK, IDOK, IDOK});
  std::size_t boxes_on_arrival = 99;
  bool edit_enabled = false;
  EXPECT_EQ(CPSUI_CANCEL, Device({
                              choose_tab(u"Configuration"),
                              OnPage([&](HWND page) {
                                boxes_on_arrival = vplat::message_boxes().size();
                                edit_enabled = IsWindowEnabled(GetDlgItem(page, 10206));
                              }),
                              click_button(u"OK"),
                              click_button(u"Cancel"),
                          }));
  EXPECT_EQ(boxes_on_arrival, 0u);
  EXPECT_TRUE(edit_enabled);
  ASSERT_EQ(vplat::message_boxes().size(), 1u);
  EXPECT_EQ(vplat::message_boxes()[0].text, u"Invalid Job Owner Name. Specify within a range of 1 to 32 characters.");
}

// The mode combo, its label and the details button are never shown, and
// stay hidden whatever the user does on the page.
TEST_F(PrinterPageTest, TheModeAndDetailsControlsStayHidden) {
  const struct {
    const char* what;
    DWORD capabilities;
  } cases[] = {
      {"job owner", 0x4 | 0x200 | 0x20},
      {"job accounting", pscommon::kCapabilityJobAccountRecord | 0x20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(store_->SetSupportCapability(c.capabilities));
    vplat::answer_message_boxes({IDNO});
    std::vector<bool> shown;
    auto look = [&](HWND page) {
      for (const int id : {10102, 10103, 10104}) shown.push_back(IsWindowVisible(GetDlgItem(page, id)) != FALSE);
    };
    // The controls are looked at on arrival, after the defaults button and after a click on high
    // speed.
    EXPECT_EQ(CPSUI_CANCEL, Device({
                                choose_tab(u"Configuration"),
                                OnPage(look),
                                OnPage([](HWND page) { EXPECT_TRUE(ui::click(GetDlgItem(page, 10002))); }),
                                OnPage(look),
                                OnPage([](HWND page) { EXPECT_TRUE(ui::click(GetDlgItem(page, 10107))); }),
                                OnPage(look),
                                click_button(u"Cancel"),
                            }));
    // Three looks at three controls give nine entries; a step left out would fail by the length
    // alone.
    EXPECT_EQ(shown, std::vector<bool>(9, false));
  }
}

// The job-accounting input component, registered as its installer does.
class PrinterPageComponentTest : public PrinterPageTest {
 protected:
  // The component is installed, loaded once to call its own DllRegisterServer, and unloaded again,
  // since the registration does not depend on the module staying loaded. An assertion that fails
  // here keeps the test body from running.
  void SetUp() override {
    PrinterPageTest::SetUp();
    Install(TAMSUI_TEST_JOBACCT, u"jobacct.dll");
    HMODULE component = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\jobacct.dll").c_str());
    ASSERT_NE(nullptr, component);
    const auto register_server = reinterpret_cast<HRESULT (*)()>(GetProcAddress(component, "DllRegisterServer"));
    ASSERT_NE(nullptr, register_server);
    ASSERT_EQ(S_OK, register_server());
    FreeLibrary(component);
  }
};

// The check box is there only where the component can be used; using it
// turns high-speed printing off, says so, and reaches the printer's data on
// OK.
TEST_F(PrinterPageComponentTest, UsingTheComponentTurnsHighSpeedOffAndIsSavedOnOk) {
  const std::filesystem::path pictures(TAMSUI_TEST_PICTURES);
  std::filesystem::create_directories(pictures);
  // The rows differ in one capability bit, which decides whether the check box is there. The shown
  // field also serves as the expected outcome of the save: where the box is hidden, OK must leave
  // the component out of use.
  const struct {
    const char* what;
    DWORD capabilities;
    bool shown;
  } cases[] = {
      {"the printer does not use it", 0x4 | 0x200 | 0x20, false},
      {"the printer uses it", 0x4 | 0x200 | 0x20 | pscommon::kCapabilityJobOwnerTool, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(store_->SetSupportCapability(c.capabilities));
    ASSERT_TRUE(store_->SetJobAccountingEnabled(false, PrinterDataSource::PrinterData));
    // Starts with high speed on, so there is something for the component to turn off.
    ASSERT_TRUE(store_->DisablePSFeature(0));
    vplat::clear_message_boxes();
    vplat::answer_message_boxes({IDOK});
    // Each flag starts at the value the second row does not expect, so a step that never ran
    // cannot pass.
    bool shown = false, speed_before = false, speed_after = true, details_enabled = true;
    EXPECT_EQ(CPSUI_OK, Device({
                            choose_tab(u"Configuration"),
                            OnPage([&](HWND page) {
                              const HWND box = GetDlgItem(page, 10114);
                              shown = IsWindowVisible(box) && IsWindowEnabled(box);
                              speed_before = IsDlgButtonChecked(page, 10107) == BST_CHECKED;
                              // Without the box there is nothing to use, but OK is still pressed
                              // and must save the settings unchanged.
                              if (!shown) return;
                              EXPECT_TRUE(ui::click(box));
                              speed_after = IsDlgButtonChecked(page, 10107) == BST_CHECKED;
                              details_enabled = IsWindowEnabled(GetDlgItem(page, 10104));
                              EXPECT_TRUE(ui::save_png(page, pictures / "printer_page_component.png"));
                            }),
                            click_button(u"OK"),
                        }));
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(speed_before);
    EXPECT_EQ(store_->IsJobAccountingEnabled(PrinterDataSource::PrinterData), c.shown);
    // High-speed printing is off once the component is used.
    EXPECT_EQ(store_->IsPSFeatureDisabled(0), !c.shown);
    if (!c.shown) {
      EXPECT_TRUE(vplat::message_boxes().empty());
      continue;
    }
    EXPECT_FALSE(speed_after);
    EXPECT_FALSE(details_enabled);
    ASSERT_EQ(vplat::message_boxes().size(), 1u);
    // The first 31 characters are exactly the words compared; the rest of the message is left
    // open.
    EXPECT_EQ(vplat::message_boxes()[0].text.substr(0, 31), u"Avec l'outil d'authentification");
  }
}

// The defaults button puts the component back in use (the printer's
// built-in default) for one who may change the printer; for one who may
// not, in administrator mode, it changes nothing of it.
TEST_F(PrinterPageComponentTest, TheDefaultsPutTheComponentBackInUse) {
  ASSERT_TRUE(store_->SetSupportCapability(0x4 | 0x200 | 0x20 | pscommon::kCapabilityJobOwnerTool));
  // The flags go to the sheet with the steps. Both rows begin with the component out of use; with
  // permission the button brings it back and OK saves it, without permission neither the box nor
  // the stored value moves.
  const struct {
    const char* what;
    DWORD flags;
    bool in_use;
  } cases[] = {
      {"permission", 0, true},
      {"no permission", DPS_NOPERMISSION, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(store_->SetJobAccountingEnabled(false, PrinterDataSource::PrinterData));
    bool checked = !c.in_use;
    EXPECT_EQ(CPSUI_OK, Device(
                            {
                                choose_tab(u"Configuration"),
                                OnPage([&](HWND page) {
                                  EXPECT_EQ(IsDlgButtonChecked(page, 10114), static_cast<UINT>(BST_UNCHECKED));
                                  EXPECT_TRUE(ui::click(GetDlgItem(page, 10002)));
                                  checked = IsDlgButtonChecked(page, 10114) == BST_CHECKED;
                                }),
                                click_button(u"OK"),
                            },
                            c.flags));
    EXPECT_EQ(checked, c.in_use);
    EXPECT_EQ(store_->IsJobAccountingEnabled(PrinterDataSource::PrinterData), c.in_use);
  }
}

// With the component in use, high-speed printing cannot be chosen: the
// user is told and the box is put back.
TEST_F(PrinterPageComponentTest, HighSpeedIsRefusedWhileTheComponentIsUsed) {
  // Three settings make the conflict: the component may be used, it is in use, and high speed is
  // off before the click.
  ASSERT_TRUE(store_->SetSupportCapability(0x4 | 0x200 | 0x20 | pscommon::kCapabilityJobOwnerTool));
  ASSERT_TRUE(store_->SetJobAccountingEnabled(true, PrinterDataSource::PrinterData));
  ASSERT_TRUE(store_->EnablePSFeature(0));
  vplat::answer_message_boxes({IDOK});
  bool checked = true;
  EXPECT_EQ(CPSUI_OK, Device({
                          choose_tab(u"Configuration"),
                          OnPage([&](HWND page) {
                            EXPECT_EQ(IsDlgButtonChecked(page, 10114), static_cast<UINT>(BST_CHECKED));
                            EXPECT_TRUE(ui::click(GetDlgItem(page, 10107)));
                            checked = IsDlgButtonChecked(page, 10107) == BST_CHECKED;
                          }),
                          click_button(u"OK"),
                      }));
  EXPECT_FALSE(checked);
  ASSERT_EQ(vplat::message_boxes().size(), 1u);
  EXPECT_EQ(vplat::message_boxes()[0].text,
            u"L'impression à haute vitesse ne peut pas être choisie avec l'outil d'authentification. Le réglage est "
            u"rétabli.");
  EXPECT_FALSE(store_->IsPSFeatureDisabled(0));
  EXPECT_TRUE(store_->IsJobAccountingEnabled(PrinterDataSource::PrinterData));
}

// What the detailed user settings may change: everything is locked for a
// user who may not change the printer in administrator mode, the prompt
// options without the plug-ins' processing. The details button is not
// shown on the page; its command is sent to the page as the button would.
TEST_F(PrinterPageTest, TheDetailedSettingsGetTheLocksOfThePage) {
  ASSERT_TRUE(store_->SetSupportCapability(pscommon::kCapabilityJobAccountRecord | 0x20));
  // Stored values and locks are separate. In the high-speed row the prompt is stored as on, yet
  // the dialog shows it unchecked and locked, while an owner can still be typed and saved. Without
  // permission nothing is typed, and the user id stays empty.
  const struct {
    const char* what;
    DWORD flags;
    DWORD account_mode;
    bool high_speed;
    bool prompt_stored;
    bool defaults_enabled, prompt_enabled, prompt_checked;
    bool saved;  // the owner typed reaches the printer's record
  } cases[] = {
      {"administrator", 0, 0, false, true, true, true, true, true},
      {"administrator, high speed", 0, 0, true, true, true, false, false, true},
      {"no permission, administrator mode", DPS_NOPERMISSION, 0, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(store_->SetJobAccountMode(c.account_mode, PrinterDataSource::PrinterData));
    ASSERT_TRUE(c.high_speed ? store_->DisablePSFeature(0) : store_->EnablePSFeature(0));
    pscommon::JobAccountInfo record{};
    ASSERT_TRUE(store_->ReadJobAccountInfo(record, PrinterDataSource::PrinterData));
    // The stored state is loaded, changed in three fields and saved back, so that the other fields
    // keep what the printer has.
    tamsui::AccountingDialogState stored;
    ASSERT_TRUE(tamsui::LoadAccountingState(*store_, PrinterDataSource::PrinterData, tamsui::AccountFields::Fixed,
                                            stored));
    stored.prompt = c.prompt_stored ? TRUE : FALSE;
    stored.owner_mode = 1;
    // Blanked in each row; otherwise the name typed in the row before would pass for one saved in
    // this row.
    std::fill(std::begin(stored.user_id), std::end(stored.user_id), u'\0');
    ASSERT_TRUE(tamsui::SaveAccountingState(*store_, PrinterDataSource::PrinterData, tamsui::AccountFields::Fixed,
                                            stored));
    bool seen = false, defaults_enabled = false, prompt_enabled = false, prompt_checked = false;
    // Answers one dialog, told by its template, and leaves others alone. The first time it reads
    // the locks, fills in the name where allowed and presses 10000. If the script is called for
    // that dialog again, it presses 10001 instead of repeating the entry.
    const ui::ModalScript in_dialog = [&](HWND dialog) {
      if (ui::dialog_template_id(dialog) != tamsui::res::kAccountingSettingsTemplate) return false;
      if (seen) return ui::click(GetDlgItem(dialog, 10001));
      seen = true;
      defaults_enabled = IsWindowEnabled(GetDlgItem(dialog, 10201));
      prompt_enabled = IsWindowEnabled(GetDlgItem(dialog, 10202));
      prompt_checked = IsDlgButtonChecked(dialog, 10202) == BST_CHECKED;
      if (defaults_enabled) {
        // The defaults go in before the name, so the typed name is the last word on that field.
        EXPECT_TRUE(ui::click(GetDlgItem(dialog, 10201)));
        EXPECT_TRUE(ui::type(GetDlgItem(dialog, 10206), u"zoe"));
      }
      return ui::click(GetDlgItem(dialog, 10000));
    };
    EXPECT_EQ(CPSUI_OK, Device(
                            {
                                choose_tab(u"Configuration"),
                                OnPage([&](HWND page) {
                                  ui::ScopedModalScript script(in_dialog);
                                  // The low half of the first parameter carries the control, the
                                  // high half the notification, and the second parameter the
                                  // button's window, as Windows sends it for a click.
                                  SendMessageW(page, WM_COMMAND, MAKEWPARAM(10104, BN_CLICKED),
                                               reinterpret_cast<LPARAM>(GetDlgItem(page, 10104)));
                                  ui::pump();
                                }),
                                click_button(u"OK"),
                            },
                            c.flags));
    EXPECT_TRUE(seen);
    EXPECT_EQ(defaults_enabled, c.defaults_enabled);
    EXPECT_EQ(prompt_enabled, c.prompt_enabled);
    EXPECT_EQ(prompt_checked, c.prompt_checked);
    // A fresh read of the record after the sheet is closed: zoe for the first two rows, empty for
    // the last.
    tamsui::AccountingDialogState after;
    ASSERT_TRUE(tamsui::LoadAccountingState(*store_, PrinterDataSource::PrinterData, tamsui::AccountFields::Fixed,
                                            after));
    EXPECT_EQ(std::u16string(after.user_id), c.saved ? u"zoe" : u"");
  }
}

// The printer reached on the loopback address, where an SNMP agent plays
// the sample printer: four input trays, a hard disk, 512 MB of memory.
class PrinterPageDeviceTest : public SheetTest {
 protected:
  // The printer is moved to the agent's port before the handle used by the tests is opened. The
  // NO_FATAL_FAILURE wrapper is needed because an ASSERT inside the helper leaves only the helper;
  // without it SetUp would go on with a printer that was not moved.
  void SetUp() override {
    SheetTest::SetUp();
    Install(TAMSUI_TEST_QELDCM, u"qeldcm.dll");
    ASSERT_NO_FATAL_FAILURE(MovePrinterToAgent(agent_, port_));
    printer_ = OpenPrinter();
    store_.emplace(printer_);
    ASSERT_TRUE(store_->SetSupportCapability(0x4 | 0x200 | 0x20));
    vplat::clear_message_boxes();
  }

  static Step OnPage(std::function<void(HWND)> act) {
    return [act](HWND frame) { act(current_page(frame)); };
  }

  // The host's installable options in its printer data, "feature=option".
  std::vector<std::string> InstalledOptions() {
    // A record is a name and an option, each ended by a zero byte, then a newline; a zero byte
    // where a record would begin ends the list. The bytes Option2, 0, True, 0, newline, 0 give the
    // one entry Option2=True. A last record without its newline is not returned.
    const auto [type, bytes] = PrinterData(u"FeatureKeyword");
    std::vector<std::string> out;
    std::string record;
    int strings = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      const char c = static_cast<char>(bytes[at]);
      if (strings == 0 && record.empty() && c == '\0') break;
      if (c == '\0') {
        if (++strings == 1) record += '=';
        continue;
      }
      if (c == '\n') {
        out.push_back(record);
        record.clear();
        strings = 0;
        continue;
      }
      record += c;
    }
    return out;
  }

  // The two test pages as a secure job named after the document: the
  // spooled job, empty when it was not printed.
  std::string PrintSecureJob() {
    // Asked without buffers, the call answers the size a full DEVMODE needs, the driver's private
    // part included.
    const LONG size = DocumentPropertiesW(nullptr, printer_, w(kPrinter), nullptr, nullptr, 0);
    EXPECT_GT(size, 0);
    // A failed size call is negative, and converted as it stands would ask for a huge buffer.
    std::vector<std::uint8_t> devmode(static_cast<std::size_t>(std::max<LONG>(size, 0)));
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, w(kPrinter), reinterpret_cast<DEVMODEW*>(devmode.data()),
                                        nullptr, DM_OUT_BUFFER));
    // The private part lies inside the buffer, and the values are set in place there. The same
    // buffer goes to CreateDCW below, so it must not be resized while the part is in use.
    const auto part = pscommon::FindPrivateDevmode(devmode);
    EXPECT_FALSE(part.empty());
    pscommon::DevmodeValues values(part, nullptr, nullptr);
    EXPECT_TRUE(values.Set("$JobType", pscommon::KeywordValueType::Text, "Secure"));
    EXPECT_TRUE(values.Set("$SpecifyDocName", pscommon::KeywordValueType::Text, "Auto"));
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
    EXPECT_NE(nullptr, dc) << GetLastError();
    if (!dc) return {};
    const DWORD job = vplat::testing::PrintTwoPages(dc);
    DeleteDC(dc);
    // Job number 0 means that nothing was printed, which callers see as an empty text.
    return job ? vplat::testing::SpooledJob(job) : std::string();
  }

  tlx_testing::SnmpAgent agent_;
  std::u16string port_;
  HANDLE printer_ = nullptr;
  std::optional<pscommon::PrinterDataStore> store_;
};

// The device's answer is selected in the host's installable options, which
// the host keeps on OK, and its address is shown and kept.
TEST_F(PrinterPageDeviceTest, TheDevicesOptionsAndAddressAreKeptOnOk) {
  const std::filesystem::path pictures(TAMSUI_TEST_PICTURES);
  std::filesystem::create_directories(pictures);
  const std::vector<std::string> before = InstalledOptions();
  ASSERT_FALSE(before.empty());
  bool address_before = true, query_shown = false;
  std::u16string address;
  EXPECT_EQ(CPSUI_OK, Device({
                          choose_tab(u"Configuration"),
                          OnPage([&](HWND page) {
                            address_before = IsWindowVisible(GetDlgItem(page, 10112));
                            const HWND query = GetDlgItem(page, 10113);
                            query_shown = IsWindowVisible(query) && IsWindowEnabled(query);
                            EXPECT_TRUE(ui::click(query));
                            WCHAR text[64] = {};
                            // The text is taken only when the click has made the address visible;
                            // a hidden address leaves it empty and fails the comparison.
                            if (IsWindowVisible(GetDlgItem(page, 10112))) GetDlgItemTextW(page, 10112, text, 64);
                            address = text;
                            EXPECT_TRUE(ui::save_png(page, pictures / "printer_page_device.png"));
                          }),
                          SavePicture("printer_page_device_sheet.png"),
                          click_button(u"OK"),
                      }));
  EXPECT_FALSE(address_before);
  EXPECT_TRUE(query_shown);
  EXPECT_EQ(address, u"127.0.0.1");
  EXPECT_TRUE(vplat::message_boxes().empty());
  // Three features are replaced by the device's answer, and the order and the other records must
  // stay as they were. The sample printer's 512 MB are expected as the option 640Meg.
  std::vector<std::string> expected = before;
  for (std::string& option : expected) {
    if (option.starts_with("Option1=")) option = "Option1=2TrayModule";
    if (option.starts_with("Option2=")) option = "Option2=True";
    if (option.starts_with("InstalledMemory=")) option = "InstalledMemory=640Meg";
  }
  // Makes sure the query had something to change; otherwise the next check would pass without it.
  EXPECT_NE(expected, before);
  EXPECT_EQ(InstalledOptions(), expected);
  WCHAR kept[33] = {};
  // One character less than the buffer holds, 64 bytes of 66, so the last zero stays as
  // terminator.
  DWORD size = sizeof kept - sizeof(WCHAR);
  ASSERT_TRUE(pscommon::GetNetAddress(printer_, kept, &size));
  EXPECT_EQ(std::u16string(kept), u"127.0.0.1");
}

// The hard disk the device reports, taken on the page, lets a secure job be
// kept on the printer: its job header holds it, and Ghostscript renders the
// job's PostScript. Without the query the user is asked and answers No.
TEST_F(PrinterPageDeviceTest, TheDevicesHardDiskLetsASecureJobBeKept) {
  using namespace std::string_literals;
  InstallRenderingPlugIn();
  Install(TAMSUI_TEST_QELPK, u"qelpk32.dll");
  ASSERT_TRUE(pscommon::SetSupportJCL(printer_, 2));
  ASSERT_TRUE(store_->SetSecurePrintUserName(u"ann", PrinterDataSource::User));
  ASSERT_TRUE(store_->SetSecurePrintPin(u"4711", PrinterDataSource::User));
  const std::string kUel = "\x1b%-12345X";
  // The order of the rows matters: the second one stores the hard disk in the printer's options,
  // and after it a job no longer brings up the question. In the first row the one question is
  // answered No and nothing is printed.
  const struct {
    const char* what;
    bool query;
    std::size_t questions;
    std::string header;  // the job's bytes before "%!PS"; empty: not printed
  } cases[] = {
      {"no query: no hard disk", false, 1, ""},
      {"the device's hard disk", true, 0,
       kUel + "@PJL SET HOLD=STORE\r\n@PJL SET HOLDTYPE=PRIVATE\r\n@PJL SET HOLDKEY=\"4711\"\r\n"
              "@PJL SET USERNAME=\"ann\"\r\n@PJL SET JOBNAME=\"Two (pages)\"\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.query)
      EXPECT_EQ(CPSUI_OK, Device({
                              choose_tab(u"Configuration"),
                              OnPage([](HWND page) { EXPECT_TRUE(ui::click(GetDlgItem(page, 10113))); }),
                              click_button(u"OK"),
                          }));
    // Cleared after the sheet, so that the count covers the printing alone. The second row gets a
    // No as well, but must not ask for it.
    vplat::clear_message_boxes();
    vplat::answer_message_boxes({IDNO});
    const std::string job = PrintSecureJob();
    EXPECT_EQ(vplat::message_boxes().size(), c.questions);
    if (c.header.empty()) {
      EXPECT_EQ(job, "");
      continue;
    }
    const std::size_t begin = job.find("%!PS");
    ASSERT_NE(begin, std::string::npos);
    EXPECT_EQ(job.substr(0, begin), c.header);
    // The header is checked on each machine; the rendering needs Ghostscript and is left out where
    // there is none.
    if (!vplat::testing::HaveGhostscript()) continue;
    const std::filesystem::path dir = std::filesystem::path(TAMSUI_TEST_PICTURES) / "device_secure_job";
    // Pages of an earlier run would spoil both checks below: an old page 2 could pass for a new
    // one, an old page 3 would fail the test.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::size_t end = job.find("%%EOF");
    ASSERT_NE(end, std::string::npos);
    // The five characters of %%EOF and the one after them are the last written, so the bytes that
    // follow the PostScript in the job are left out. The stream is a temporary, closed at the end
    // of this statement, before Ghostscript opens the file.
    std::ofstream(dir / "job.ps", std::ios::binary) << job.substr(begin, end + 6 - begin);
    std::string output;
    EXPECT_EQ(vplat::testing::RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r50 -sOutputFile=" +
                                             (dir / "page-%d.png").string() + " " + (dir / "job.ps").string(),
                                         output),
              0);
    // With -q Ghostscript prints no banner, so output here would be a complaint about the job.
    EXPECT_EQ(output, "");
    EXPECT_TRUE(std::filesystem::exists(dir / "page-2.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "page-3.png"));
  }
}

// One who may not change the printer sees the address the page keeps but
// cannot ask the device again.
TEST_F(PrinterPageDeviceTest, OnlyAUserWhoMayChangeThePrinterAsksTheDevice) {
  // Permission changes whether the device can be asked and nothing else here: the address is
  // visible in both rows and is still stored after OK.
  const struct {
    const char* what;
    DWORD flags;
    bool query_enabled;
    bool address_shown;
    std::u16string kept;
  } cases[] = {
      {"permission", 0, true, true, u"127.0.0.1"},
      {"no permission", DPS_NOPERMISSION, false, true, u"127.0.0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(pscommon::SetNetAddress(printer_, u"127.0.0.1"));
    bool query_enabled = !c.query_enabled, address_shown = !c.address_shown;
    std::vector<Step> steps;
    steps.push_back(choose_tab(u"Configuration"));
    steps.push_back(OnPage([&](HWND page) {
      query_enabled = IsWindowEnabled(GetDlgItem(page, 10113));
      address_shown = IsWindowVisible(GetDlgItem(page, 10112));
    }));
    steps.push_back(click_button(u"OK"));
    EXPECT_EQ(CPSUI_OK, Device(steps, c.flags));
    EXPECT_EQ(query_enabled, c.query_enabled);
    EXPECT_EQ(address_shown, c.address_shown);
    WCHAR kept[33] = {};
    DWORD size = sizeof kept - sizeof(WCHAR);
    if (!pscommon::GetNetAddress(printer_, kept, &size)) kept[0] = 0;
    EXPECT_EQ(std::u16string(kept), c.kept);
  }
}

// 31 characters are the most the device query takes, so this is the longest address that can still
// be tried. It is shown whole on the page and must come through an OK without losing its end.
TEST_F(PrinterPageDeviceTest, AnAddressOfThirtyOneCharactersIsShownAndKeptOnOk) {
  const std::u16string address = u"printer-7400.floor2.example.org";
  ASSERT_EQ(address.size(), 31u);
  ASSERT_TRUE(pscommon::SetNetAddress(printer_, address.c_str()));
  std::u16string shown;
  EXPECT_EQ(CPSUI_OK, Device({
                          choose_tab(u"Configuration"),
                          OnPage([&](HWND page) {
                            WCHAR text[64] = {};
                            GetDlgItemTextW(page, 10112, text, 64);
                            shown = text;
                            const std::filesystem::path pictures(TAMSUI_TEST_PICTURES);
                            std::filesystem::create_directories(pictures);
                            EXPECT_TRUE(ui::save_png(page, pictures / "printer_page_long_address.png"));
                          }),
                          click_button(u"OK"),
                      }));
  EXPECT_EQ(shown, address);
  WCHAR kept[33] = {};
  DWORD size = sizeof kept;
  ASSERT_TRUE(pscommon::GetNetAddress(printer_, kept, &size));
  EXPECT_EQ(std::u16string(kept), address);
}

// A device that does not answer leaves the page and the printer as they
// were, without a message.
TEST_F(PrinterPageDeviceTest, ADeviceThatDoesNotAnswerChangesNothing) {
  // Stopped after SetUp has moved the printer, so the port still points at the agent's address but
  // nobody answers there.
  agent_.stop();
  const std::vector<std::string> before = InstalledOptions();
  bool address_shown = true;
  EXPECT_EQ(CPSUI_OK, Device({
                          choose_tab(u"Configuration"),
                          OnPage([&](HWND page) {
                            EXPECT_TRUE(ui::click(GetDlgItem(page, 10113)));
                            address_shown = IsWindowVisible(GetDlgItem(page, 10112));
                          }),
                          click_button(u"OK"),
                      }));
  EXPECT_FALSE(address_shown);
  EXPECT_TRUE(vplat::message_boxes().empty());
  EXPECT_EQ(InstalledOptions(), before);
}

// The host's installable options written back with the device's answer:
// every record of the host's stays in its place, the features answered
// take the device's option, an answer for a feature the host does not have
// is left out.
TEST_F(PrinterPageTest, TheDevicesOptionsAreWrittenIntoTheHostsRecords) {
  using namespace std::string_literals;
  const std::string host = "Option1\0None\0\nOption2\0False\0\r\nOption3\0True\0\n\0"s;
  // The list is written out afresh: the \r before a newline goes, and the list ends with two zero
  // bytes where the stored one had one. The order of the answers does not matter, as the first row
  // shows with Option2 ahead of Option1. In the literals \000 is one zero byte in three octal
  // digits, which keeps the 3 of 3TrayModule a character of its own.
  const struct {
    const char* what;
    std::string stored;
    std::vector<std::pair<const char*, const char*>> entries;
    bool written;
    std::string expected;
  } cases[] = {
      {"two answered, one kept", host, {{"Option2", "True"}, {"Option1", "3TrayModule"}}, true,
       "Option1\0003TrayModule\0\nOption2\0True\0\nOption3\0True\0\n\0\0"s},
      {"a feature the host does not have", host, {{"Nothing", "Else"}}, true,
       "Option1\0None\0\nOption2\0False\0\nOption3\0True\0\n\0\0"s},
      {"a feature listed twice takes the answer twice", "A\0x\0\nA\0y\0\n\0"s, {{"A", "z"}}, true,
       "A\0z\0\nA\0z\0\n\0\0"s},
      {"a record cut short ends the list", "A\0x\0\nB\0y"s, {{"B", "z"}}, true, "A\0x\0\n\0\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DWORD size = static_cast<DWORD>(c.stored.size());
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer_, w(u"FeatureKeyword"), REG_BINARY,
                                             reinterpret_cast<LPBYTE>(const_cast<char*>(c.stored.data())), size));
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer_, w(u"FeatureKeywordSize"), REG_DWORD,
                                             reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&size)), sizeof size));
    std::vector<tamsui::DeviceOptionEntry> entries;
    for (const auto& [feature, option] : c.entries) {
      tamsui::DeviceOptionEntry entry{};
      std::strncpy(entry.feature, feature, 40);
      std::strncpy(entry.option, option, 40);
      entries.push_back(entry);
    }
    // True also for the row where no feature matched: the list is written back even then.
    EXPECT_EQ(tamsui::WriteFeatureKeywords(printer_, entries), c.written);
    const auto [type, bytes] = PrinterData(u"FeatureKeyword");
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.expected);
    // The stored size follows the new data. In the cut-short row the 8 bytes stored shrink to 7:
    // the whole record for A takes 5, the two closing zero bytes 2.
    EXPECT_EQ(PrinterDword(u"FeatureKeywordSize"), c.expected.size());
  }
}

// Without the host's data nothing is written.
TEST_F(PrinterPageTest, HelpOnAControlShowsItsTopicAndAnUnknownCommandIsLeftAlone) {
  std::vector<vplat::LaunchRecord> help;
  LRESULT unknown = -1;
  EXPECT_EQ(CPSUI_CANCEL, Device({
                              choose_tab(u"Configuration"),
                              OnPage([&](HWND page) {
                                vplat::clear_launches();
                                // The defaults button, then the owner choice.
                                EXPECT_TRUE(vplat::ui::right_click(GetDlgItem(page, 10002)));
                                EXPECT_TRUE(vplat::ui::right_click(GetDlgItem(page, 10204)));
                                // The sheet's Help button asks the page for its own topic.
                                NMHDR notice{GetParent(page), 0, PSN_HELP};
                                SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
                                help = vplat::launches();
                                unknown = SendMessageW(page, WM_COMMAND, MAKEWPARAM(4242, BN_CLICKED), 0);
                              }),
                              click_button(u"Cancel"),
                          }));
  ASSERT_EQ(help.size(), 3u);
  // A topic is not simply the control's number: the defaults button has 10002 for both, but the
  // owner choice, control 10204, opens topic 10403. The page's own topic comes last, in the order
  // of the requests.
  EXPECT_EQ(help[0].data, 10002u);
  EXPECT_EQ(help[1].data, 10403u);
  EXPECT_EQ(help[2].data, 10101u);
  for (const auto& launch : help) {
    EXPECT_EQ(launch.kind, vplat::LaunchRecord::Kind::kHtmlHelp);
    EXPECT_EQ(launch.command, static_cast<UINT>(HH_HELP_CONTEXT));
    EXPECT_TRUE(launch.file.ends_with(u"tamsfr.chm"));
  }
  EXPECT_EQ(unknown, 0);
}

// The longest address that fits has 31 characters. The last row adds a dot to it, which makes 32,
// and the request is then still prepared but without an address rather than with a shortened one.
TEST_F(PrinterPageTest, TheWebPageQueryTriesTheStoredAddressUpToThirtyOneCharacters) {
  const struct {
    std::u16string stored;
    std::string tried;
  } cases[] = {
      {u"192.168.10.200", "192.168.10.200"},
      {u"printer-7400.example.org", "printer-7400.example.org"},
      {u"printer-7400.floor2.example.org", "printer-7400.floor2.example.org"},
      // Longer than the request's 31 bytes: none is tried.
      {u"printer-7400.floor2.example.org.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.stored));
    ASSERT_TRUE(pscommon::SetNetAddress(printer_, c.stored.c_str()));
    tamsui::DeviceConnectionRequest request;
    ASSERT_TRUE(tamsui::PrepareDeviceQuery(printer_, nullptr, 2, &request));
    EXPECT_EQ(std::string(request.web_server), c.tried);
  }
}

// Both values are removed, the size and the data. The call then answers false, and a type of 0 for
// each shows that it did not create them.
TEST_F(PrinterPageTest, WithoutTheHostsOptionsNothingIsWritten) {
  ASSERT_EQ(ERROR_SUCCESS, DeletePrinterDataW(printer_, w(u"FeatureKeywordSize")));
  ASSERT_EQ(ERROR_SUCCESS, DeletePrinterDataW(printer_, w(u"FeatureKeyword")));
  tamsui::DeviceOptionEntry entry{"Option1", "None"};
  EXPECT_FALSE(tamsui::WriteFeatureKeywords(printer_, std::span(&entry, 1)));
  EXPECT_EQ(PrinterData(u"FeatureKeyword").first, 0u);
  EXPECT_EQ(PrinterData(u"FeatureKeywordSize").first, 0u);
}

}  // namespace
}  // namespace tamsui_test
