// The About dialog as a user opens it: the last page's "About..." button in
// "Printing Preferences" and in the printers folder's printing defaults.
// Its texts, the fonts they are drawn in, and the point that marks the
// printing defaults.
#include <string>

#include "pages/about/about_page.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kAboutButton = 3312, kAboutTemplate = 510;
constexpr int kTitle = 1215, kBody = 1213, kVersionLabel = 1761, kOk = 1092;

struct Seen {
  std::u16string title, body, label;
  std::u16string title_at_open, body_at_open;  // before the dialog was painted
  std::u16string title_repainted;               // a text put in the title, after a repaint
  LOGFONTW title_font{}, body_font{};
  int dpi = 0;
};

LOGFONTW FontOf(HWND control) {
  LOGFONTW font{};
  const auto handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  EXPECT_NE(handle, nullptr);
  if (handle) EXPECT_NE(GetObjectW(handle, sizeof font, &font), 0);
  return font;
}

LRESULT CALLBACK PlainWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

class AboutTest : public SheetFixture {
 protected:
  void SetUp() override {
    SheetFixture::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainWindow;
    wc.lpszClassName = u"AboutTestWindow";
    RegisterClassW(&wc);
    // The printers folder the sheets are opened over.
    folder_ = CreateWindowExW(0, u"AboutTestWindow", u"Printers", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    if (folder_) DestroyWindow(folder_);
    SheetFixture::TearDown();
  }

  // Opens the About dialog from the last page of the sheet that `open`
  // shows, and notes what it shows once painted.
  Seen OpenAbout(LONG (*open)(HWND, std::u16string_view), const std::string& picture) {
    Seen seen;
    bool opened = false;
    SheetSteps steps({
        choose_tab(u"Other Settings"),
        [&](HWND frame) {
          HWND page = current_page(frame);
          ui::ScopedModalScript script([&](HWND dialog) {
            if (ui::dialog_template_id(dialog) != kAboutTemplate) return false;
            opened = true;
            seen.title_at_open = window_text(GetDlgItem(dialog, kTitle));
            seen.body_at_open = window_text(GetDlgItem(dialog, kBody));
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            seen.title = window_text(GetDlgItem(dialog, kTitle));
            seen.body = window_text(GetDlgItem(dialog, kBody));
            seen.label = window_text(GetDlgItem(dialog, kVersionLabel));
            seen.title_font = FontOf(GetDlgItem(dialog, kTitle));
            seen.body_font = FontOf(GetDlgItem(dialog, kBody));
            HDC dc = GetDC(dialog);
            seen.dpi = GetDeviceCaps(dc, LOGPIXELSY);
            ReleaseDC(dialog, dc);
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            SavePicture(dialog, picture);
            // Painting shows the controls as they are; it does not set them again.
            SetDlgItemTextW(dialog, kTitle, u"Repainted");
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            seen.title_repainted = window_text(GetDlgItem(dialog, kTitle));
            return ui::click(GetDlgItem(dialog, kOk));
          });
          EXPECT_TRUE(ui::click(GetDlgItem(page, kAboutButton)));
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(open(folder_, printer_), CPSUI_OK);
    EXPECT_EQ(steps.done(), 3u);
    EXPECT_TRUE(opened);
    return seen;
  }

  HWND folder_ = nullptr;
};

TEST_F(AboutTest, TheAboutDialogShowsTheModelInItsFontsAndMarksThePrintingDefaults) {
  struct Case {
    LONG (*open)(HWND, std::u16string_view);
    const char* picture;
    const char16_t* version_end;
  };
  for (const Case c : {Case{&vplat::open_printing_preferences, "about_dialog.png", u"model data 3\n"},
                       Case{&vplat::open_printing_defaults, "about_dialog_defaults.png", u"model data 3.\n"}}) {
    SCOPED_TRACE(c.picture);
    const Seen seen = OpenAbout(c.open, c.picture);
    EXPECT_EQ(seen.title, u"KV-C3550");
    // The texts are there as the dialog opens, not made by its painting.
    EXPECT_EQ(seen.title_at_open, seen.title);
    EXPECT_EQ(seen.body_at_open, seen.body);
    EXPECT_EQ(seen.title_repainted, u"Repainted");
    EXPECT_EQ(seen.label, u"Driver and model data:");
    EXPECT_EQ(seen.body, std::u16string(u"KV-C3550 PCL6 driver Version 1.0.16.0, ") + c.version_end +
                             u"This driver prints to the printers of this model only.\n\nCopyright Hako Vimla");
    // The faces and sizes the resource file gives: 20-point bold Times New
    // Roman over 8-point Arial.
    EXPECT_EQ(std::u16string(seen.title_font.lfFaceName), u"Times New Roman");
    EXPECT_EQ(seen.title_font.lfWeight, FW_BOLD);
    EXPECT_EQ(seen.title_font.lfHeight, -MulDiv(20, seen.dpi, 72));
    EXPECT_EQ(std::u16string(seen.body_font.lfFaceName), u"Arial");
    EXPECT_EQ(seen.body_font.lfWeight, FW_NORMAL);
    EXPECT_EQ(seen.body_font.lfHeight, -MulDiv(8, seen.dpi, 72));
  }
}

TEST(AboutFontTest, ADoubleByteDialogFontKeepsTheWesternCharacterSet) {
  struct Case {
    BYTE dialog;
    BYTE kept;
  };
  for (const Case c : {Case{ANSI_CHARSET, ANSI_CHARSET}, Case{SHIFTJIS_CHARSET, ANSI_CHARSET},
                       Case{HANGUL_CHARSET, ANSI_CHARSET}, Case{GB2312_CHARSET, ANSI_CHARSET},
                       Case{CHINESEBIG5_CHARSET, ANSI_CHARSET}, Case{GREEK_CHARSET, GREEK_CHARSET},
                       Case{RUSSIAN_CHARSET, RUSSIAN_CHARSET}}) {
    const LOGFONTW font = vorlui::AboutBaseFont(c.dialog);
    EXPECT_EQ(font.lfCharSet, c.kept) << int{c.dialog};
    EXPECT_EQ(font.lfHeight, 12);
    EXPECT_EQ(std::u16string(font.lfFaceName), u"Arial");
  }
}

}  // namespace
}  // namespace vorlui_test
