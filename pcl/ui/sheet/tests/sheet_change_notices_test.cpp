// The notices that tell a user which settings were changed for them say,
// for each setting, what it was and what it becomes, in the blocks the
// questions use: a sheet opened on settings the rules repair, Defaults
// whose repairs the page does not show, a job mode's dialog cancelled
// without the entries it needs. Each is met as a user meets it, in
// "Printing Preferences" or an application's sheet.
#include <functional>
#include <string>
#include <vector>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kBasicColourCombo = 1615, kDefaultsButton = 1090;
constexpr int kJobType = 1699, kJobModeSettings = 3833, kSecureDialog = 533, kDialogOk = 1092, kDialogCancel = 1091;
constexpr short kEnvelope10 = 20;

class ChangeNoticesTest : public SheetFixture {
 protected:
  void SetUp() override {
    SheetFixture::SetUp();
    if (!HasFatalFailure()) LoadDriverSettings();
  }
  void TearDown() override {
    vplat::clear_message_boxes();
    SheetFixture::TearDown();
  }
};

// The notice string with its two blocks.
std::u16string Changed(const std::u16string& before, const std::u16string& after) {
  return u"These settings were changed to suit your choice.\nBefore the change:\n" + before + u"After the change:\n" +
         after;
}

TEST_F(ChangeNoticesTest, ANoticeOfChangedSettingsSaysWhatEachWasAndWhatItBecomes) {
  const struct {
    const char* what;
    bool application_sheet;  // else "Printing Preferences"
    std::function<std::vector<SheetSteps::Step>()> steps;
    std::u16string notice;  // the last box shown
  } cases[] = {
      {"a sheet opened on an envelope printed on both sides", true, [] { return std::vector<SheetSteps::Step>{}; },
       Changed(u"Duplex Printing: Long Edge\n", u"Duplex Printing: Off\n")},
      {"Defaults on Other Settings after Grayscale on Basic", false,
       [] {
         return std::vector<SheetSteps::Step>{
             [](HWND frame) {
               EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kBasicColourCombo), u"Grayscale"));
             },
             choose_tab(u"Other Settings"),
             [](HWND frame) {
               HWND page = current_page(frame);
               ui::ScopedModalScript notice([](HWND box) {
                 if (ui::dialog_template_id(box) == 0) SavePicture(box, "change_notice_defaults.png");
                 return false;
               });
               EXPECT_TRUE(ui::click(GetDlgItem(page, kDefaultsButton)));
             }};
       },
       u"These settings go back to values the other settings allow.\nBefore the change:\nColor Mode: Grayscale\n"
       u"After the change:\nColor Mode: Color\nDo you want to keep these changes?"},
      {"the secure print dialog cancelled without a user", false,
       [] {
         return std::vector<SheetSteps::Step>{[](HWND frame) {
           HWND page = current_page(frame);
           EXPECT_TRUE(ui::choose(GetDlgItem(page, kJobType), u"Secure Print"));
           ui::ScopedModalScript script([](HWND dialog) {
             if (ui::dialog_template_id(dialog) != kSecureDialog) return false;
             // OK is refused without a user; Cancel sets the job mode back.
             EXPECT_TRUE(ui::click(GetDlgItem(dialog, kDialogOk)));
             return ui::click(GetDlgItem(dialog, kDialogCancel));
           });
           EXPECT_TRUE(ui::click(GetDlgItem(page, kJobModeSettings)));
         }};
       },
       Changed(u"Job Type: Secure Print\n", u"Job Type: Normal, as the entries it needs were not given\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vplat::clear_message_boxes();
    vplat::answer_message_boxes({IDOK});
    std::vector<SheetSteps::Step> steps = c.steps();
    steps.push_back(click_button(u"OK"));
    SheetSteps run(steps);
    if (c.application_sheet) {
      HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
      ASSERT_NE(printer, nullptr);
      Bytes dm = DriverDevmode(printer);
      ASSERT_EQ(dm.size(), 1532u);
      auto* devmode = reinterpret_cast<PDEVMODEW>(dm.data());
      devmode->dmPaperSize = kEnvelope10;
      devmode->dmDuplex = DMDUP_VERTICAL;
      devmode->dmFields |= DM_PAPERSIZE | DM_DUPLEX;
      EXPECT_EQ(ApplicationSheet(printer, nullptr, dm), IDOK);
      ClosePrinter(printer);
    } else {
      EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    }
    EXPECT_EQ(run.done(), steps.size());
    const auto boxes = vplat::message_boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(vplat::to_utf8(boxes.back().text), vplat::to_utf8(c.notice));
  }
  EXPECT_TRUE(std::filesystem::exists(Picture("change_notice_defaults.png")));
}

}  // namespace
}  // namespace vorlui_test
