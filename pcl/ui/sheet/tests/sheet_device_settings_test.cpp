// The administrator switch of the first device page as a user meets it:
// the settings password is asked after the click; a wrong one keeps the
// dialog with its message, Cancel takes the click back, the right one keeps
// it, and OK stores it in the printer's record. The password is kept only in
// its stored, inverted form and never shows.
#include <string>
#include <vector>

#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/message_box_services.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kAdministratorSwitch = 3476;
constexpr int kPasswordDialog = 538;
constexpr int kPasswordBox = 3501;
constexpr int kPasswordOk = 1092;
constexpr int kPasswordCancel = 1091;

class DeviceSettingsTest : public SheetFixture {
 protected:
  void StoreRecord(const Bytes& record) const {
    HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
    EXPECT_TRUE(WriteChunkedPrinterData(printer, record.data(), static_cast<std::int32_t>(record.size()),
                                        static_cast<std::int32_t>(PrinterDataBlob::kPrinterData)));
    ClosePrinter(printer);
  }
  static int Switch(Bytes& record) {
    return SettingsView::OfBlock(nullptr, record.data()).Int(vorl::DDMID::UserBlackAndWhiteOnly).value_or(-1);
  }
};

TEST_F(DeviceSettingsTest, TheAdministratorSwitchChangesOnlyWithTheSettingsPassword) {
  LoadDriverSettings();
  // The printer's password "Secret-1", each byte of its 13 characters
  // inverted as the record keeps it.
  Bytes record = Record();
  ASSERT_EQ(record.size(), kPrinterDataRecordBytes);
  const Bytes stored_password = {0xAC, 0xFF, 0x9A, 0xFF, 0x9C, 0xFF, 0x8D, 0xFF, 0x9A, 0xFF, 0x8B, 0xFF, 0xD2,
                                 0xFF, 0xCE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::copy(stored_password.begin(), stored_password.end(), record.begin() + 4440);
  ASSERT_EQ(Switch(record), 0);
  StoreRecord(record);

  vplat::clear_message_boxes();
  int asked = 0;
  HWND page = nullptr;
  bool checked_while_asked = false, checked_after_cancel = true, checked_after_password = false;
  const auto answer_password = [&](HWND dialog) {
    if (ui::dialog_template_id(dialog) != kPasswordDialog) return false;
    HWND box = GetDlgItem(dialog, kPasswordBox);
    ++asked;
    if (asked == 1) {
      checked_while_asked = Checked(page, kAdministratorSwitch);
      EXPECT_TRUE(ui::type(box, u"secret-1"));  // the case counts
      return ui::click(GetDlgItem(dialog, kPasswordOk));
    }
    if (asked == 2) {
      // Still open after the message; the box hides what is typed.
      SavePicture(dialog, "settings_password_dialog.png");
      EXPECT_EQ(GetWindowLongW(box, GWL_STYLE) & ES_PASSWORD, ES_PASSWORD);
      return ui::click(GetDlgItem(dialog, kPasswordCancel));
    }
    SetWindowTextW(box, u"");
    EXPECT_TRUE(ui::type(box, u"Secret-1"));
    return ui::click(GetDlgItem(dialog, kPasswordOk));
  };
  SheetSteps steps({
      [&](HWND frame) {
        page = current_page(frame);
        ui::ScopedModalScript script(answer_password);
        EXPECT_TRUE(ui::click(GetDlgItem(page, kAdministratorSwitch)));
        checked_after_cancel = Checked(page, kAdministratorSwitch);
        EXPECT_TRUE(ui::click(GetDlgItem(page, kAdministratorSwitch)));
        checked_after_password = Checked(page, kAdministratorSwitch);
        SavePicture(frame, "device_settings_switch_on.png");
      },
      click_button(u"OK"),
  });
  HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(printer, nullptr);
  EXPECT_TRUE(PrinterPropertiesW(nullptr, printer));
  ClosePrinter(printer);
  EXPECT_EQ(steps.done(), 2u);
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(checked_while_asked);
  EXPECT_FALSE(checked_after_cancel);
  EXPECT_TRUE(checked_after_password);

  // One message, for the wrong password, naming no password.
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The password is not correct.");

  Bytes after = Record();
  ASSERT_EQ(after.size(), kPrinterDataRecordBytes);
  EXPECT_EQ(Switch(after), 1);
  // The password stays as it was stored: inverted, never in the clear.
  EXPECT_EQ(Bytes(after.begin() + 4440, after.begin() + 4466), stored_password);
}

}  // namespace
}  // namespace vorlui_test
