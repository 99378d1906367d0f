// The job owner's name on the first device page as a user meets it: the
// name typed for "Specified" is stored with OK and is the owner of the next
// job's PJL header; "Automatic" shows the user's and the computer's names
// read-only and the job carries them; a name with characters a printer
// does not take is refused with the page's message; and a stored name
// with quotes or line breaks never breaks the header's line.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/kernel.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/module_services.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;
using vorl::DDMID;

constexpr int kOwnerMode = 3474;
constexpr int kOwnerKind = 1061;
constexpr int kOwnerName = 1343;
constexpr int kOwnerButton = 3581;
constexpr int kOwnerDialog = 3520;
constexpr int kPageDefaults = 1090;
constexpr int kDialogOk = 1092;
constexpr int kDialogCancel = 1091;

class OwnerNameTest : public SheetFixture {
 protected:
  // Opens the device sheet from the printers folder, runs `act` on its
  // first page and leaves it with OK.
  void OnDevicePage(const std::function<void(HWND frame, HWND page)>& act) {
    SheetSteps steps({
        [&](HWND frame) { act(frame, current_page(frame)); },
        click_button(u"OK"),
    });
    // A user who may only print opens it too, read-only.
    HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
    if (!printer) printer = OpenPrinter(PRINTER_ACCESS_USE);
    ASSERT_NE(printer, nullptr);
    EXPECT_TRUE(PrinterPropertiesW(nullptr, printer));
    ClosePrinter(printer);
    EXPECT_EQ(steps.done(), 2u);
  }
  void SetUp() override {
    SheetFixture::SetUp();
    LoadDriverSettings();
  }
  std::u16string StoredOwner(DDMID id) const {
    Bytes record = Record();
    if (record.size() != kPrinterDataRecordBytes) return u"(no record)";
    const auto text = SettingsView::OfBlock(nullptr, record.data()).Text(id);
    return text ? std::u16string(*text) : u"(unreadable)";
  }
  void StoreRecord(const Bytes& record) const {
    HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
    EXPECT_TRUE(WriteChunkedPrinterData(printer, record.data(), static_cast<std::int32_t>(record.size()),
                                        static_cast<std::int32_t>(PrinterDataBlob::kPrinterData)));
    ClosePrinter(printer);
  }
  // One page printed with the driver's DEVMODE: the job's stream.
  Bytes PrintJob() const {
    const Bytes devmode = DriverDevmode();
    EXPECT_FALSE(devmode.empty());
    return PrintOnePage(devmode, u"Owner", [](HDC dc) { return Rectangle(dc, 200, 200, 1200, 800) != FALSE; });
  }
  // Every line of the job's PJL header that sets the owner attribute.
  static std::vector<std::string> OwnerLines(const Bytes& stream) {
    const std::string text(stream.begin(), stream.end());
    std::vector<std::string> lines;
    for (std::size_t at = text.find("@JOOW="); at != std::string::npos; at = text.find("@JOOW=", at + 1)) {
      const std::size_t start = text.rfind('\n', at) + 1;
      const std::size_t end = text.find('\n', at);
      lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return lines;
  }
  // The job renders, its page kept as `name`, with the drawn box on it.
  void ExpectRenders(const Bytes& stream, const std::string& name) const {
    if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
    vplat::DibPicture page;
    const std::string failure = RenderOnePage(stream, name, page);
    ASSERT_TRUE(failure.empty()) << failure;
    const Box box = DarkBox(page);
    EXPECT_GT(box.right - box.left, 0);
    EXPECT_GT(box.bottom - box.top, 0);
  }
  // Prints one page and checks that its header has exactly `owner_line` for
  // the owner; with a picture name the job must also render. Answers the job.
  Bytes ExpectOwnerJob(const std::string& owner_line, const char* picture = nullptr) {
    const Bytes stream = PrintJob();
    EXPECT_FALSE(stream.empty());
    EXPECT_EQ(OwnerLines(stream), std::vector<std::string>{owner_line});
    if (picture && !stream.empty()) ExpectRenders(stream, picture);
    return stream;
  }
};

bool ReadOnly(HWND page, int id) { return (GetWindowLongW(GetDlgItem(page, id), GWL_STYLE) & ES_READONLY) != 0; }

TEST_F(OwnerNameTest, ATypedOwnerNameIsStoredAndOwnsTheNextJob) {
  const std::u16string account_owner = StoredOwner(DDMID::AccountOwnerName);
  bool read_only_before = false, read_only_after = true;
  OnDevicePage([&](HWND frame, HWND page) {
    read_only_before = ReadOnly(page, kOwnerName);
    EXPECT_TRUE(ui::choose(GetDlgItem(page, kOwnerKind), u"Specified"));
    read_only_after = ReadOnly(page, kOwnerName);
    EXPECT_TRUE(ui::type(GetDlgItem(page, kOwnerName), u"Ada Lovelace"));
    SavePicture(frame, "device_owner_name_typed.png");
  });
  EXPECT_TRUE(read_only_before);  // the automatic name is never typed over
  EXPECT_FALSE(read_only_after);
  EXPECT_EQ(StoredOwner(DDMID::OwnerName), u"Ada Lovelace");
  EXPECT_EQ(StoredOwner(DDMID::AccountOwnerName), account_owner);  // the other mode's name stays

  // Kind 5 (the model's host-name line follows), N-up code 0, tray 0.
  ExpectOwnerJob("@PJL SET JOBATTR=\"@JOOW=5:0:0:Ada Lovelace\"", "owner_name_typed_job.png");
}

// In the account mode the box edits the account's owner name, and the job
// is that name's.
TEST_F(OwnerNameTest, TheAccountModeHasAnOwnerNameOfItsOwn) {
  const std::u16string user_owner = StoredOwner(DDMID::OwnerName);
  OnDevicePage([&](HWND frame, HWND page) {
    EXPECT_TRUE(ui::choose(GetDlgItem(page, kOwnerMode), u"Account"));
    EXPECT_TRUE(ui::choose(GetDlgItem(page, kOwnerKind), u"Specified"));
    EXPECT_FALSE(ReadOnly(page, kOwnerName));
    EXPECT_TRUE(ui::type(GetDlgItem(page, kOwnerName), u"Accounts-2"));
    SavePicture(frame, "device_owner_name_account.png");
  });
  // The account's name is the user's own setting, kept apart from the
  // printer's record; the job shows where it went.
  EXPECT_EQ(StoredOwner(DDMID::OwnerName), user_owner);

  ExpectOwnerJob("@PJL SET JOBATTR=\"@JOOW=5:0:0:Accounts-2\"");
}

// The automatic name is the user's and the computer's; a name with
// characters the box refuses stands in as "UnknownUser" or "UnknownHost".
TEST_F(OwnerNameTest, TheAutomaticNameComesFromTheUserAndTheComputer) {
  struct Case {
    const char* user;
    const char* host;
    const char16_t* shown;
  };
  const Case cases[] = {
      {"ada", "LAB-7", u"ada\\LAB-7"},
      {"o'brien", "LAB-7", u"UnknownUser\\LAB-7"},
      {"ada", "LAB\"7", u"ada\\UnknownHost"},
      {"a.very_long-user name", "WORKSTATION-012", u"a.very_long-user name\\WORKSTATIO"},  // cut to 32 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kUserName, c.user));
    ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kComputerName, c.host));
    std::u16string shown;
    bool read_only = false;
    OnDevicePage([&](HWND frame, HWND page) {
      shown = window_text(GetDlgItem(page, kOwnerName));
      read_only = ReadOnly(page, kOwnerName);
      if (c.shown == cases[0].shown) SavePicture(frame, "device_owner_name_automatic.png");
    });
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(read_only);
    // Shown only: nothing is stored as a typed name.
    EXPECT_EQ(StoredOwner(DDMID::OwnerName), u"");
  }

  // The job of the automatic owner carries the user's and computer's names.
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kUserName, "ada"));
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kComputerName, "LAB-7"));
  ExpectOwnerJob("@PJL SET JOBATTR=\"@JOOW=5:0:0:ada\\LAB-7\"", "owner_name_automatic_job.png");
}

TEST_F(OwnerNameTest, ANameWithCharactersAPrinterDoesNotTakeIsRefused) {
  vplat::clear_message_boxes();
  std::u16string after;
  OnDevicePage([&](HWND frame, HWND page) {
    EXPECT_TRUE(ui::choose(GetDlgItem(page, kOwnerKind), u"Specified"));
    HWND box = GetDlgItem(page, kOwnerName);
    EXPECT_TRUE(ui::type(box, u"Ada \"Admin\" L"));
    // Leaving the box checks it.
    EXPECT_TRUE(ui::press(VK_TAB));
    after = window_text(box);
    SavePicture(frame, "device_owner_name_refused.png");
  });
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Enter an owner name of 0 to 32 characters: letters, digits, blanks, '-', '.' and '_', or at most "
            u"half as many double-byte characters.");
  EXPECT_EQ(after, u"");
  EXPECT_EQ(StoredOwner(DDMID::OwnerName), u"");
}

// A name that got into the printer's record by other means (an older
// driver, a tool) cannot end the header's line or its quoted string.
TEST_F(OwnerNameTest, AStoredNameWithQuotesAndLineBreaksStaysInItsLine) {
  Bytes record = Record();
  ASSERT_EQ(record.size(), kPrinterDataRecordBytes);
  const SettingsView view = SettingsView::OfBlock(nullptr, record.data());
  ASSERT_EQ(view.SetNumber(DDMID::OwnerKind, 7), SettingStatus::Ok);
  ASSERT_EQ(view.SetText(DDMID::OwnerName, u"Ada\"\r\n@PJL RESET"), SettingStatus::Ok);
  StoreRecord(record);

  const Bytes stream =
      ExpectOwnerJob("@PJL SET JOBATTR=\"@JOOW=5:0:0:Ada'  @PJL RESET\"", "owner_name_neutralised_job.png");
  const std::string text(stream.begin(), stream.end());
  EXPECT_EQ(text.find("\n@PJL RESET"), std::string::npos);
}

// A typed name is none of the model's choices for the setting: the checks
// of a sheet opened over it still repair what the model does not allow.
TEST_F(OwnerNameTest, ATypedNameLeavesTheChecksAtSheetOpenWorking) {
  Bytes record = Record();
  ASSERT_EQ(record.size(), kPrinterDataRecordBytes);
  const SettingsView view = SettingsView::OfBlock(nullptr, record.data());
  ASSERT_EQ(view.SetNumber(DDMID::OwnerKind, 7), SettingStatus::Ok);
  ASSERT_EQ(view.SetText(DDMID::OwnerName, u"Ada"), SettingStatus::Ok);
  ASSERT_EQ(view.SetText(DDMID::AccountOwnerName, u"Accounts"), SettingStatus::Ok);
  StoreRecord(record);

  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  Bytes dm = DriverDevmode(printer);
  ASSERT_EQ(dm.size(), 1532u);
  auto* devmode = reinterpret_cast<PDEVMODEW>(dm.data());
  devmode->dmPaperSize = 20;  // an envelope, which the model prints on one side only
  devmode->dmDuplex = DMDUP_VERTICAL;
  devmode->dmFields |= DM_PAPERSIZE | DM_DUPLEX;
  vplat::clear_message_boxes();
  SheetSteps steps({click_button(u"OK")});
  EXPECT_EQ(ApplicationSheet(printer, nullptr, dm), IDOK);
  ClosePrinter(printer);
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"These settings were changed to suit your choice.\nBefore the change:\nDuplex Printing: Long Edge\n"
                           u"After the change:\nDuplex Printing: Off\n");
  EXPECT_EQ(reinterpret_cast<PDEVMODEW>(dm.data())->dmDuplex, DMDUP_SIMPLEX);
  EXPECT_EQ(StoredOwner(DDMID::OwnerName), u"Ada");
}


// The static text that reads `text` among the page's controls.
HWND StaticReading(HWND page, const std::u16string& text) {
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (window_text(child) == text) return child;
  return nullptr;
}

// The darkest grey level of the pixels under `control` in a picture of
// `page` (255 when there are none).
int DarkestUnder(const vplat::DibPicture& picture, HWND page, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, page, reinterpret_cast<LPPOINT>(&r), 2);
  int darkest = 255;
  const int top = std::max(0, static_cast<int>(r.top)), bottom = std::min(picture.height(), static_cast<int>(r.bottom));
  const int left = std::max(0, static_cast<int>(r.left)), right = std::min(picture.width(), static_cast<int>(r.right));
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const std::uint8_t* p = &picture.bits[(static_cast<std::size_t>(y) * picture.width() + x) * 4];
      darkest = std::min(darkest, (p[0] + p[1] + p[2]) / 3);
    }
  return darkest;
}

// On a sheet the user may not edit, in the user's owner mode, the owner
// name cannot be changed: its box and its label are shown disabled, as the
// owner kind and the defaults button are; the labels of the other controls
// stay black.
TEST_F(OwnerNameTest, AReadOnlySheetGreysTheOwnerNameWithItsLabel) {
  UseWithoutAdministering();
  vplat::DibPicture picture;
  bool box_enabled = true, kind_enabled = true, defaults_enabled = true;
  int name_label = 0, mode_label = 255;
  OnDevicePage([&](HWND, HWND page) {
    box_enabled = IsWindowEnabled(GetDlgItem(page, kOwnerName)) != FALSE;
    kind_enabled = IsWindowEnabled(GetDlgItem(page, kOwnerKind)) != FALSE;
    defaults_enabled = IsWindowEnabled(GetDlgItem(page, kPageDefaults)) != FALSE;
    SavePicture(page, "device_owner_label_read_only.png");
    std::string error;
    ASSERT_TRUE(vplat::read_png(Picture("device_owner_label_read_only.png"), picture, &error)) << error;
    HWND label = StaticReading(page, u"Owner Name:");
    HWND other = StaticReading(page, u"Owner Mode:");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(other, nullptr);
    name_label = DarkestUnder(picture, page, label);
    mode_label = DarkestUnder(picture, page, other);
  });
  EXPECT_FALSE(box_enabled);
  EXPECT_FALSE(kind_enabled);
  EXPECT_FALSE(defaults_enabled);
  // Grey text is drawn at 109; black text well below.
  EXPECT_LT(mode_label, 60);
  EXPECT_GE(name_label, 100);
  EXPECT_LT(name_label, 200);  // drawn at all
}

// The model of the printer keeps the owner in a dialog of the device page,
// opened from the page's "Job Owner..." button, and takes the owner from
// the owner settings.
class OwnerDialogTest : public OwnerNameTest {
 protected:
  void SetUp() override {
    SheetFixture::SetUp();
    std::string error;
    const std::u16string dir(vplat::kDriverDirectory);
    for (const auto& [from, to] :
         {std::pair{"VORLC35O.DDD", u"VORLC35.DDD"}, std::pair{"VORLOWNB.DDD", u"VORLOWNB.DDD"}})
      ASSERT_TRUE(vplat::install_module(std::filesystem::path(VORLUI_TEST_MODEL_DIR) / from, dir + u"\\" + to, &error))
          << error;
    LoadDriverSettings();
  }
  // On the device sheet's first page: `on_page` runs, then the owner
  // button is clicked and `in_dialog` runs each time the owner dialog
  // waits for the user. The number of times it ran.
  int WithOwnerDialog(const std::function<void(HWND frame, HWND page)>& on_page,
                      const std::function<bool(HWND dialog, int round)>& in_dialog) {
    int rounds = 0;
    OnDevicePage([&](HWND frame, HWND page) {
      on_page(frame, page);
      ui::ScopedModalScript script([&](HWND dialog) {
        if (ui::dialog_template_id(dialog) != kOwnerDialog) return false;
        return in_dialog(dialog, rounds++);
      });
      EXPECT_TRUE(ui::click(GetDlgItem(page, kOwnerButton)));
    });
    return rounds;
  }
  std::int32_t StoredNumber(DDMID id) const {
    Bytes record = Record();
    if (record.size() != kPrinterDataRecordBytes) return -1;
    return SettingsView::OfBlock(nullptr, record.data()).Int(id).value_or(-1);
  }
};

TEST_F(OwnerDialogTest, TheOwnerChosenInTheDialogOwnsTheNextJob) {
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kUserName, "ada"));
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kComputerName, "LAB-7"));
  bool kind_on_page = true, button_on_page = false;
  std::u16string automatic;
  bool automatic_read_only = false, typed_read_only = true;
  const int rounds = WithOwnerDialog(
      [&](HWND frame, HWND page) {
        kind_on_page = GetDlgItem(page, kOwnerKind) != nullptr;
        button_on_page = IsWindowEnabled(GetDlgItem(page, kOwnerButton)) != FALSE;
        SavePicture(frame, "device_owner_button_page.png");
      },
      [&](HWND dialog, int) {
        // The automatic name of these models is the user's alone.
        automatic = window_text(GetDlgItem(dialog, kOwnerName));
        automatic_read_only = ReadOnly(dialog, kOwnerName);
        SavePicture(dialog, "owner_dialog_automatic.png");
        EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kOwnerKind), u"Specified"));
        EXPECT_TRUE(ui::type(GetDlgItem(dialog, kOwnerName), u"Ada Lovelace"));
        typed_read_only = ReadOnly(dialog, kOwnerName);
        SavePicture(dialog, "owner_dialog_typed.png");
        return ui::click(GetDlgItem(dialog, kDialogOk));
      });
  EXPECT_EQ(rounds, 1);
  EXPECT_FALSE(kind_on_page);
  EXPECT_TRUE(button_on_page);
  EXPECT_EQ(automatic, u"ada");
  EXPECT_TRUE(automatic_read_only);
  EXPECT_FALSE(typed_read_only);
  EXPECT_EQ(StoredNumber(DDMID::OwnerKind), 7);
  EXPECT_EQ(StoredOwner(DDMID::OwnerName), u"Ada Lovelace");

  ExpectOwnerJob("@PJL SET JOBATTR=\"@JOOW=5:0:0:Ada Lovelace\"", "owner_dialog_job.png");
}

// A printer that does not ask for the owner at print time needs a name:
// the dialog's OK with an empty one is refused with a message and the
// dialog stays open; when the printer asks, an empty name is taken.
TEST_F(OwnerDialogTest, AnEmptyNameIsRefusedUnlessThePrinterAsksForTheOwner) {
  struct Case {
    std::int32_t asks;
    bool refused;
  };
  for (const Case c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.asks);
    Bytes record = Record();
    ASSERT_EQ(record.size(), kPrinterDataRecordBytes);
    const SettingsView view = SettingsView::OfBlock(nullptr, record.data());
    ASSERT_EQ(view.SetNumber(DDMID::OwnerKind, 0), SettingStatus::Ok);
    ASSERT_EQ(view.SetNumber(DDMID::OwnerPrompt, c.asks), SettingStatus::Ok);
    StoreRecord(record);
    vplat::clear_message_boxes();
    std::u16string name_after_refusal = u"(not refused)";
    const int rounds = WithOwnerDialog([](HWND, HWND) {},
                                       [&](HWND dialog, int round) {
                                         if (round == 0) {
                                           EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kOwnerKind), u"Specified"));
                                           return ui::click(GetDlgItem(dialog, kDialogOk));
                                         }
                                         name_after_refusal = window_text(GetDlgItem(dialog, kOwnerName));
                                         SavePicture(dialog, "owner_dialog_refused.png");
                                         return ui::click(GetDlgItem(dialog, kDialogCancel));
                                       });
    const auto boxes = vplat::message_boxes();
    if (c.refused) {
      EXPECT_EQ(rounds, 2);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, u"Enter the job owner's name.");
      EXPECT_EQ(boxes[0].caption, u"Vorl Printer Driver");
      EXPECT_EQ(boxes[0].type & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
      EXPECT_EQ(name_after_refusal, u"");
      // Cancel after the refusal keeps the automatic owner.
      EXPECT_EQ(StoredNumber(DDMID::OwnerKind), 0);
    } else {
      EXPECT_EQ(rounds, 1);
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(StoredNumber(DDMID::OwnerKind), 7);
    }
  }
}

// A user who may not change the printer's settings still owns the
// account's identity: in the account mode the owner dialog takes the
// account's owner, and the page's defaults button gives it back its
// defaults, so that the next job is the automatic owner's again. In the
// user's mode the button and the dialog's controls are disabled.
TEST_F(OwnerDialogTest, OnAReadOnlySheetTheDefaultsButtonResetsTheAccountsOwner) {
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kUserName, "ada"));
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kComputerName, "LAB-7"));
  UseWithoutAdministering();
  bool user_defaults_enabled = true;
  std::vector<int> enabled_in_user_mode;
  WithOwnerDialog(
      [&](HWND, HWND page) { user_defaults_enabled = IsWindowEnabled(GetDlgItem(page, kPageDefaults)) != FALSE; },
      [&](HWND dialog, int) {
        for (int id : {kOwnerKind, kOwnerName, 3533, kDialogOk})
          if (IsWindowEnabled(GetDlgItem(dialog, id))) enabled_in_user_mode.push_back(id);
        SavePicture(dialog, "owner_dialog_read_only.png");
        return ui::click(GetDlgItem(dialog, kDialogOk));
      });
  EXPECT_FALSE(user_defaults_enabled);
  EXPECT_EQ(enabled_in_user_mode, std::vector<int>{kDialogOk});

  // The owner mode is the printer's: the administrator sets the account's.
  vplat::clear_printer_access(printer_, vplat::current_user_name());
  OnDevicePage([&](HWND, HWND page) { EXPECT_TRUE(ui::choose(GetDlgItem(page, kOwnerMode), u"Account")); });
  UseWithoutAdministering();

  struct Case {
    bool defaults;
    const char* owner_line;
  };
  for (const Case c : {Case{false, "@PJL SET JOBATTR=\"@JOOW=5:0:0:Accounts-2\""},
                       Case{true, "@PJL SET JOBATTR=\"@JOOW=5:0:0:ada\\LAB-7\""}}) {
    SCOPED_TRACE(c.defaults);
    bool defaults_enabled = false, focus_kept = false;
    std::u16string kind_after, name_after;
    OnDevicePage([&](HWND frame, HWND page) {
      // Dialog `round` 0 names the owner, round 1 shows what the page has.
      int round = 0;
      ui::ScopedModalScript script([&](HWND dialog) {
        if (ui::dialog_template_id(dialog) != kOwnerDialog) return false;
        if (round == 0) {
          EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kOwnerKind), u"Specified"));
          EXPECT_TRUE(ui::type(GetDlgItem(dialog, kOwnerName), u"Accounts-2"));
        } else {
          kind_after = window_text(GetDlgItem(dialog, kOwnerKind));
          name_after = window_text(GetDlgItem(dialog, kOwnerName));
          if (c.defaults) SavePicture(dialog, "owner_dialog_after_defaults.png");
        }
        return ui::click(GetDlgItem(dialog, kDialogOk));
      });
      EXPECT_TRUE(ui::click(GetDlgItem(page, kOwnerButton)));
      round = 1;
      HWND defaults = GetDlgItem(page, kPageDefaults);
      defaults_enabled = IsWindowEnabled(defaults) != FALSE;
      if (c.defaults) {
        EXPECT_TRUE(ui::click(defaults));
        focus_kept = GetFocus() == defaults;
        SavePicture(frame, "device_owner_defaults_read_only.png");
      }
      EXPECT_TRUE(ui::click(GetDlgItem(page, kOwnerButton)));
    });
    EXPECT_TRUE(defaults_enabled);
    EXPECT_EQ(focus_kept, c.defaults);
    EXPECT_EQ(kind_after, c.defaults ? u"Automatic" : u"Specified");
    EXPECT_EQ(name_after, c.defaults ? u"ada" : u"Accounts-2");

    ExpectOwnerJob(c.owner_line, c.defaults ? "owner_dialog_defaults_job.png" : nullptr);
  }
}

// A typed owner comes back when the device sheet is opened again, in either
// owner mode, for the administrator and on the read-only sheet of a user
// who may only print; OK on the reopened sheet keeps it, and the next job is
// that owner's.
TEST_F(OwnerNameTest, ATypedOwnerComesBackWhenTheSheetIsReopened) {
  struct Case {
    const char* what;
    const char16_t* mode;
    const char16_t* name;
    const char* owner_line;
    bool user_reopens;  // else the administrator reopens the sheet
    const char* picture;  // of the reopened sheet
    const char* job_picture;
  };
  const Case cases[] = {
      {"account mode", u"Account", u"Accounts-2", "@PJL SET JOBATTR=\"@JOOW=5:0:0:Accounts-2\"", false,
       "device_owner_reopened_account.png", "owner_reopened_account_job.png"},
      {"user mode", u"User", u"Ada Lovelace", "@PJL SET JOBATTR=\"@JOOW=5:0:0:Ada Lovelace\"", false, nullptr,
       nullptr},
      {"account mode, read-only reopen", u"Account", u"Accounts-3", "@PJL SET JOBATTR=\"@JOOW=5:0:0:Accounts-3\"",
       true, "device_owner_reopened_read_only.png", "owner_reopened_read_only_job.png"},
      {"user mode, read-only reopen", u"User", u"Grace Hopper", "@PJL SET JOBATTR=\"@JOOW=5:0:0:Grace Hopper\"",
       true, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(vplat::clear_printer_access(printer_, vplat::current_user_name()));
    OnDevicePage([&](HWND, HWND page) {
      EXPECT_TRUE(ui::choose(GetDlgItem(page, kOwnerMode), c.mode));
      EXPECT_TRUE(ui::choose(GetDlgItem(page, kOwnerKind), u"Specified"));
      EXPECT_TRUE(ui::type(GetDlgItem(page, kOwnerName), c.name));
    });
    if (c.user_reopens) UseWithoutAdministering();
    std::u16string kind, name;
    OnDevicePage([&](HWND frame, HWND page) {
      kind = window_text(GetDlgItem(page, kOwnerKind));
      name = window_text(GetDlgItem(page, kOwnerName));
      if (c.picture) SavePicture(frame, c.picture);
    });
    EXPECT_EQ(kind, u"Specified");
    EXPECT_EQ(name, c.name);

    // The OK on the reopened sheet kept what it showed.
    ExpectOwnerJob(c.owner_line, c.job_picture);
  }
}

}  // namespace
}  // namespace vorlui_test
