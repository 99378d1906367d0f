// The other-settings page and its font options dialog as a user meets them
// in "Printing Preferences": blank pages skipped, a row of the settings list
// chosen and changed with its value combo, the dialog opened and left with
// OK, and the next job printed without its blank page.
#include <filesystem>
#include <string>
#include <vector>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kSkipBlankPages = 3290;
constexpr int kRows = 3300;
constexpr int kRowValue = 3303;
constexpr int kScaleBox = 1010;
constexpr int kFontOptions = 3311;
constexpr int kTrueTypeAsGraphics = 3140;

std::u16string RowText(HWND list, std::u16string_view name) {
  const auto n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(n > 0 ? n : 0); ++i) {
    char16_t text[128] = {};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    if (std::u16string_view(text).substr(0, name.size()) == name) return text;
  }
  return {};
}

class OtherSettingsTest : public SheetFixture {};

TEST_F(OtherSettingsTest, SkippedBlankPagesAndAChangedRowReachTheNextJob) {
  bool scale_disabled = false, scale_hidden = false, scale_enabled_after = false;
  bool dialog_seen = false, tt_checked = false;
  std::u16string row_after;
  SheetSteps steps({
      choose_tab(u"Other Settings"),
      [&](HWND frame) {
        HWND page = current_page(frame);
        if (!Checked(page, kSkipBlankPages)) EXPECT_TRUE(ui::click(GetDlgItem(page, kSkipBlankPages)));
        // The scale box belongs to the scaling row alone, usable while
        // scaling is on.
        HWND scale = GetDlgItem(page, kScaleBox);
        scale_disabled = IsWindowVisible(scale) && !IsWindowEnabled(scale);
        EXPECT_TRUE(ChooseRow(GetDlgItem(page, kRows), u"Print Color"));
        scale_hidden = !IsWindowVisible(scale);
        EXPECT_TRUE(ChooseRow(GetDlgItem(page, kRows), u"Scaling"));
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kRowValue), u"On"));
        scale_enabled_after = IsWindowVisible(scale) && IsWindowEnabled(scale);
        row_after = RowText(GetDlgItem(page, kRows), u"Scaling");
        SavePicture(frame, "other_settings_page.png");
        ui::ScopedModalScript script([&](HWND dialog) {
          if (ui::dialog_template_id(dialog) != 869) return false;
          dialog_seen = true;
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kTrueTypeAsGraphics)));
          tt_checked = Checked(dialog, kTrueTypeAsGraphics);
          SavePicture(dialog, "font_options_dialog.png");
          return ui::click(GetDlgItem(dialog, 1092));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kFontOptions)));
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 3u);
  EXPECT_TRUE(scale_disabled);
  EXPECT_TRUE(scale_hidden);
  EXPECT_TRUE(scale_enabled_after);
  EXPECT_EQ(row_after, u"Scaling\tOn");
  EXPECT_TRUE(dialog_seen);
  EXPECT_TRUE(tt_checked);

  // The second of the three pages is blank: the job holds two.
  SIZE printable{};
  const Bytes stream = PrintThreePages(StoredDevmode(), printable);
  ASSERT_FALSE(stream.empty());
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  const std::string failure = Render(stream, 50, 2, out);
  ASSERT_TRUE(failure.empty()) << failure;
  std::filesystem::copy_file(out / "page-2.png", Picture("other_settings_job_page-2.png"),
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace vorlui_test
