// The colour page and its colour sheet as a user meets them in "Printing
// Preferences": the adjustments typed on the adjustment page reach the next
// job, whose colours come out changed in the stream and on the rendered
// page; the levels set on the balance page reach the job's header, where
// the printer takes them.
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "pclcommon/settings/settings_view.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/common_dialog_services.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kColourManagement = 1093;
constexpr int kAdjustmentButton = 1087;
constexpr int kBrightnessBox = 1094, kSaturationBox = 1099, kContrastBox = 1103;
constexpr int kObjectKindList = 1098;
constexpr int kProfileButton = 1088;
constexpr int kFirstProfileBrowse = 1000, kFirstProfileCombo = 1081;
constexpr int kBalanceButton = 1091;
constexpr int kBalanceOn = 1226, kBalanceColourList = 1228;
constexpr int kLightLevel = 2600, kMiddleLevel = 2601;
constexpr int kLevelBoxes = 2607;
// The boxes of the middle row, first box first.
constexpr int kMiddleRowBoxes[] = {1249, 1248, 1247, 1246, 1245, 1244, 1243};

void WriteFile(const std::u16string& path, const Bytes& bytes) {
  const auto host = vplat::map_path(path);
  ASSERT_TRUE(host);
  std::filesystem::create_directories(host->parent_path());
  std::ofstream(*host, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The swatch the job prints: a mid grey over the upper half of a square, an
// orange below it.
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kOrange = RGB(200, 100, 50);

void TypeAndLeave(HWND page, int box, const char16_t* text) {
  SetFocus(GetDlgItem(page, box));
  SendDlgItemMessageW(page, box, EM_SETSEL, 0, -1);
  ui::type(GetDlgItem(page, box), text);
  SetFocus(GetDlgItem(page, kObjectKindList));
}

class ColourPageTest : public SheetFixture {
 protected:
  // Opens the colour sheet on its profile page from the colour page of
  // "Printing Preferences" (with the driver's colour matching chosen), runs
  // `on_page` there (saving a picture of the sheet when `picture` names
  // one) and leaves both sheets with `leave_with`: the sheet's answer and
  // the steps done.
  std::pair<LONG, std::size_t> RunProfilePage(const std::function<void(HWND page)>& on_page,
                                              const char16_t* leave_with = u"OK", const char* picture = nullptr) {
    SheetSteps steps({
        choose_tab(u"Color"),
        [&](HWND frame) {
          HWND page = current_page(frame);
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kColourManagement), u"Driver Color Matching"));
          EXPECT_TRUE(ui::click(GetDlgItem(page, kProfileButton)));
        },
        [&](HWND frame) {
          on_page(current_page(frame));
          if (picture) SavePicture(frame, picture);
        },
        click_button(leave_with),
        click_button(leave_with),
    });
    const LONG answer = vplat::open_printing_preferences(nullptr, printer_);
    return {answer, steps.done()};
  }

  // The swatch printed on one page with the DEVMODE: the job's stream.
  Bytes PrintSwatch(const Bytes& devmode) const {
    return PrintOnePage(devmode, u"Swatch", [](HDC dc) {
      bool ok = true;
      for (const auto& [colour, top] : {std::pair{kGrey, 600}, std::pair{kOrange, 1200}}) {
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT r{600, top, 1800, top + 600};
        ok = ok && FillRect(dc, &r, brush);
        DeleteObject(brush);
      }
      return ok;
    });
  }

  // The RGB brush colours the stream sets, in order.
  static std::vector<std::vector<std::int64_t>> BrushColours(const Bytes& stream) {
    const auto decoded = vtest::xl::DecodeJob(stream);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    std::vector<std::vector<std::int64_t>> colours;
    const vtest::xl::Operation* last_colour = nullptr;
    for (const auto& op : decoded.job.ops) {
      if (op.has(vorlgfx::XLAttribute::RGBColor)) last_colour = &op;
      if (op.op() == vorlgfx::XLOperator::SetBrushSource && last_colour)
        colours.push_back(last_colour->get(vorlgfx::XLAttribute::RGBColor)->ints);
    }
    return colours;
  }

  // The job header's colour-balance lines ("@CB" attributes), in order.
  static std::vector<std::string> BalanceLines(const Bytes& stream) {
    const std::string text(stream.begin(), stream.end());
    const std::size_t end = text.find("@PJL ENTER LANGUAGE");
    std::vector<std::string> lines;
    for (std::size_t at = text.find("\"@CB"); at < end; at = text.find("\"@CB", at + 1))
      lines.push_back(text.substr(at + 1, text.find('"', at + 1) - at - 1));
    return lines;
  }

  // The mean of the three channels at a point of the rendered page.
  static int Level(const vplat::DibPicture& page, int x, int y) {
    const std::uint8_t* p = &page.bits[(static_cast<std::size_t>(y) * page.width() + x) * 4];
    return (p[0] + p[1] + p[2]) / 3;
  }
};

TEST_F(ColourPageTest, AdjustmentsTypedOnTheColourSheetReachTheNextJob) {
  // The same swatch before the sheet was opened.
  const Bytes plain = PrintSwatch(DriverDevmode());
  ASSERT_FALSE(plain.empty());

  std::u16string brightness_before, contrast_after, saturation_after;
  bool nested_seen = false;
  SheetSteps steps({
      choose_tab(u"Color"),
      [&](HWND frame) {
        EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kColourManagement), u"Adjustments Only"));
        SavePicture(frame, "colour_page.png");
        EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kAdjustmentButton)));
      },
      [&](HWND frame) {
        HWND page = current_page(frame);
        nested_seen = GetDlgItem(page, kContrastBox) != nullptr;
        brightness_before = window_text(GetDlgItem(page, kBrightnessBox));
        TypeAndLeave(page, kContrastBox, u"80");
        TypeAndLeave(page, kSaturationBox, u"-50");
        contrast_after = window_text(GetDlgItem(page, kContrastBox));
        saturation_after = window_text(GetDlgItem(page, kSaturationBox));
        SavePicture(frame, "colour_adjustment_page.png");
      },
      click_button(u"OK"),
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 5u);
  EXPECT_TRUE(nested_seen);
  EXPECT_EQ(brightness_before, u"0");
  EXPECT_EQ(contrast_after, u"80");
  EXPECT_EQ(saturation_after, u"-50");

  const Bytes adjusted = PrintSwatch(StoredDevmode());
  ASSERT_FALSE(adjusted.empty());

  // Without adjustments the colours go out as drawn. Contrast 80 and
  // saturation -50 through the matrix: a grey stays grey, 1.24 x 128 less
  // 0.24 x 255; the orange loses half its distance from its grey and is
  // stretched the same way.
  using Colours = std::vector<std::vector<std::int64_t>>;
  EXPECT_EQ(BrushColours(plain), (Colours{{128, 128, 128}, {200, 100, 50}}));
  EXPECT_EQ(BrushColours(adjusted), (Colours{{97, 97, 97}, {149, 74, 36}}));

  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  vplat::DibPicture before, after;
  ASSERT_EQ(RenderOnePage(plain, "colour_plain_job_page-1.png", before), "");
  ASSERT_EQ(RenderOnePage(adjusted, "colour_adjusted_job_page-1.png", after), "");
  // The swatch's middle of each half, 600 dpi drawing at 50 dpi; the
  // paper beside it stays white.
  const int x = 100, grey_y = 75, orange_y = 125;
  EXPECT_NEAR(Level(before, x, grey_y), 128, 3);
  EXPECT_LT(Level(after, x, grey_y), Level(before, x, grey_y) - 15);
  EXPECT_LT(Level(after, x, orange_y), Level(before, x, orange_y) - 10);
  EXPECT_EQ(Level(after, 10, 10), 255);
}

// The colours of the middle row's boxes as the picture shows them, by the
// centre of each box (0x00BBGGRR).
std::vector<COLORREF> MiddleRowColours(HWND page) {
  HWND picture = GetDlgItem(page, kLevelBoxes);
  HBITMAP shot = ui::snapshot(picture);
  std::vector<COLORREF> colours;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  for (int box : kMiddleRowBoxes) {
    RECT r{};
    GetWindowRect(GetDlgItem(page, box), &r);
    MapWindowPoints(nullptr, picture, reinterpret_cast<POINT*>(&r), 2);
    colours.push_back(GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(shot);
  return colours;
}

// The balance page from the colour page's "Balance..." button: switched on,
// cyan's middle tones two steps up and magenta's light tones three down.
// The boxes light up to each level in the colour's own shade; OK takes the
// levels to the next job's header as the bits the printer reads, and the
// colours the job draws go out unchanged, the printer balancing them.
// Cancel on the colour sheet keeps the job as it was.
TEST_F(ColourPageTest, BalanceLevelsSetOnTheBalancePageReachTheJobHeader) {
  const Bytes plain = PrintSwatch(DriverDevmode());
  ASSERT_FALSE(plain.empty());
  EXPECT_TRUE(BalanceLines(plain).empty());

  for (const char16_t* leave_with : {u"Cancel", u"OK"}) {
    SCOPED_TRACE(vplat::to_utf8(leave_with));
    std::u16string light_before, middle_shown, level_after_colour;
    std::vector<COLORREF> boxes_off, boxes_two_up;
    SheetSteps steps({
        choose_tab(u"Color"),
        [&](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kBalanceButton))); },
        [&](HWND frame) {
          HWND page = current_page(frame);
          ASSERT_NE(GetDlgItem(page, kLevelBoxes), nullptr);
          light_before = window_text(GetDlgItem(page, kLightLevel));
          boxes_off = MiddleRowColours(page);
          EXPECT_TRUE(ui::click(GetDlgItem(page, kBalanceOn)));
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kBalanceColourList), u"Cyan"));
          TypeAndLeave(page, kMiddleLevel, u"2");
          middle_shown = window_text(GetDlgItem(page, kMiddleLevel));
          boxes_two_up = MiddleRowColours(page);
          SavePicture(frame, "colour_balance_page.png");
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kBalanceColourList), u"Magenta"));
          level_after_colour = window_text(GetDlgItem(page, kMiddleLevel));
          TypeAndLeave(page, kLightLevel, u"-3");
        },
        click_button(leave_with),
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    EXPECT_EQ(steps.done(), 5u);
    EXPECT_EQ(light_before, u"0");
    EXPECT_EQ(middle_shown, u"2");
    EXPECT_EQ(level_after_colour, u"0");  // magenta's own middle level
    // Off, every box is white; cyan two steps up lights six boxes of seven.
    const COLORREF white = 0xFFFFFF, cyan = 0xFFFF00;
    EXPECT_EQ(boxes_off, std::vector<COLORREF>(7, white));
    EXPECT_EQ(boxes_two_up, (std::vector<COLORREF>{cyan, cyan, cyan, cyan, cyan, cyan, white}));

    const Bytes job = PrintSwatch(StoredDevmode());
    ASSERT_FALSE(job.empty());
    using Colours = std::vector<std::vector<std::int64_t>>;
    EXPECT_EQ(BrushColours(job), (Colours{{128, 128, 128}, {200, 100, 50}}));
    if (std::u16string_view(leave_with) == u"Cancel") {
      EXPECT_TRUE(BalanceLines(job).empty());
      continue;
    }
    // A level L of a tone is the bit L + 3 of the tone's byte: the light
    // byte is bits 0-7, the middle 8-15, the dark 16-23; level 0 is the
    // default. Cyan middle +2: 1 << 13; magenta light -3: 1 << 0.
    EXPECT_EQ(BalanceLines(job), (std::vector<std::string>{
                                     "@CBCL=8", "@CBCM=8192", "@CBCD=524288",    // cyan
                                     "@CBML=1", "@CBMM=2048", "@CBMD=524288",    // magenta
                                     "@CBYL=8", "@CBYM=2048", "@CBYD=524288",    // yellow
                                     "@CBKL=8", "@CBKM=2048", "@CBKD=524288"}));  // black

    if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
    vplat::DibPicture page;
    ASSERT_EQ(RenderOnePage(job, "colour_balance_job_page-1.png", page), "");
  }
}

// The profile for text and graphics chosen with the file button: each file
// the profile may not come from is refused with its message and the dialog
// comes again, until a display profile in the colour folder is taken.
TEST_F(ColourPageTest, AProfileIsTakenOnlyWhenItsHeaderAndFolderAllowIt) {
  const std::u16string good = kColourFolder + u"vivid.icm";
  const std::u16string long_name = kColourFolder + std::u16string(100, u'p') + u".icm";
  WriteFile(good, ProfileHeader("mntr", "RGB "));
  WriteFile(long_name, ProfileHeader("mntr", "RGB "));
  WriteFile(kColourFolder + u"cut.icm", ProfileHeader("mntr", "RGB ", 100));
  WriteFile(kColourFolder + u"press.icm", ProfileHeader("prtr", "RGB "));
  WriteFile(kColourFolder + u"cmyk.icm", ProfileHeader("mntr", "CMYK"));
  WriteFile(u"c:\\profiles\\vivid.icm", ProfileHeader("mntr", "RGB "));
  vplat::clear_common_dialogs();
  vplat::clear_message_boxes();
  vplat::answer_common_dialogs({vplat::CommonDialogAnswer::choose_file(long_name),
                                vplat::CommonDialogAnswer::choose_file(kColourFolder + u"cut.icm"),
                                vplat::CommonDialogAnswer::choose_file(kColourFolder + u"press.icm"),
                                vplat::CommonDialogAnswer::choose_file(kColourFolder + u"cmyk.icm"),
                                vplat::CommonDialogAnswer::choose_file(u"c:\\profiles\\vivid.icm"),
                                vplat::CommonDialogAnswer::choose_file(kColourFolder + u"..\\..\\color\\vivid.icm"),
                                vplat::CommonDialogAnswer::choose_file(good)});
  std::u16string shown;
  const auto [answer, done] = RunProfilePage([&](HWND page) {
    EXPECT_TRUE(ui::click(GetDlgItem(page, kFirstProfileBrowse)));
    shown = window_text(GetDlgItem(page, kFirstProfileCombo));
  }, u"OK", "colour_profile_page.png");
  EXPECT_EQ(answer, CPSUI_OK);
  EXPECT_EQ(done, 5u);

  const auto dialogs = vplat::common_dialogs();
  ASSERT_EQ(dialogs.size(), 7u);
  EXPECT_TRUE(dialogs[0].initial_dir.ends_with(u"\\Spool\\Drivers\\Color")) << vplat::to_utf8(dialogs[0].initial_dir);
  std::vector<std::u16string> texts;
  for (const auto& box : vplat::message_boxes()) texts.push_back(box.text);
  const std::u16string not_rgb = u"The file is not a display or scanner color profile in an RGB color space.";
  EXPECT_EQ(texts, (std::vector<std::u16string>{
                       u"The path of the profile may be at most 128 characters long.", not_rgb, not_rgb, not_rgb,
                       u"Color profiles can be used only from the system's color folder or from the printer "
                       u"driver's folder:\nc:\\profiles\\vivid.icm"}));
  EXPECT_EQ(shown, u"vivid.icm");

  LoadDriverSettings();
  Bytes devmode = StoredDevmode();
  ASSERT_FALSE(devmode.empty());
  const SettingsView settings = SettingsView::OfDevmode(devmode.data(), nullptr);
  EXPECT_EQ(settings.Int(vorl::DDMID::ProfileForTextGraphics).value_or(-1), 1);

  // The sheet opened again shows the kept profile chosen.
  std::u16string shown_again;
  const auto [answer_again, done_again] = RunProfilePage(
      [&](HWND page) { shown_again = window_text(GetDlgItem(page, kFirstProfileCombo)); }, u"Cancel");
  EXPECT_EQ(answer_again, CPSUI_CANCEL);
  EXPECT_EQ(done_again, 5u);
  EXPECT_EQ(shown_again, u"vivid.icm");
}

// A profile that went away since it was chosen is dropped when the page is
// built again, with the user told which file is missing.
TEST_F(ColourPageTest, AProfileThatWentAwayIsDroppedWhenThePageIsBuilt) {
  const std::u16string good = kColourFolder + u"vivid.icm";
  WriteFile(good, ProfileHeader("mntr", "RGB "));
  vplat::answer_common_dialogs({vplat::CommonDialogAnswer::choose_file(good)});
  EXPECT_EQ(RunProfilePage([](HWND page) { EXPECT_TRUE(ui::click(GetDlgItem(page, kFirstProfileBrowse))); }).second,
            5u);
  ASSERT_TRUE(std::filesystem::remove(*vplat::map_path(good)));
  vplat::clear_message_boxes();
  LRESULT entries = 0;
  std::u16string shown;
  EXPECT_EQ(RunProfilePage([&](HWND page) {
              entries = SendDlgItemMessageW(page, kFirstProfileCombo, CB_GETCOUNT, 0, 0);
              shown = window_text(GetDlgItem(page, kFirstProfileCombo));
            }).second,
            5u);
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The color profile cannot be opened:\nvivid.icm");
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(shown, u"None");
  LoadDriverSettings();
  Bytes devmode = StoredDevmode();
  const SettingsView settings = SettingsView::OfDevmode(devmode.data(), nullptr);
  EXPECT_EQ(settings.Int(vorl::DDMID::ProfileForTextGraphics).value_or(-1), 0);
}

// Defaults pressed on the colour page while the colour settings were the
// choice that brings its own resolution: the resolution goes back to its
// default, and the box says what it is now.
TEST_F(ColourPageTest, DefaultsAfterAChoiceWithItsOwnResolutionSayWhatTheResolutionIsNow) {
  LoadDriverSettings();
  HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(printer, nullptr);
  Bytes devmode = DriverDevmode(printer);
  ASSERT_FALSE(devmode.empty());
  const SettingsView view = SettingsView::OfBlock(devmode.data(), nullptr);
  ASSERT_EQ(view.SetNumber(vorl::DDMID::ColorSettingsChoice, 1032), SettingStatus::Ok);
  ASSERT_EQ(view.SetNumber(vorl::DDMID::ResolutionPair, 0x04B004B0), SettingStatus::Ok);
  vplat::clear_message_boxes();
  SheetSteps steps({
      choose_tab(u"Color"),
      [&](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), 1090))); },
      click_button(u"OK"),
  });
  EXPECT_EQ(ApplicationSheet(printer, nullptr, devmode), IDOK);
  ClosePrinter(printer);
  EXPECT_EQ(steps.done(), 3u);
  std::vector<std::u16string> told;
  for (const auto& box : vplat::message_boxes()) told.push_back(box.text);
  EXPECT_EQ(told, std::vector<std::u16string>{u"Resolution was set back to 600 dpi."});
}

}  // namespace
}  // namespace vorlui_test
