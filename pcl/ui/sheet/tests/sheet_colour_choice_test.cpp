// Grey chosen as a user chooses it in "Printing Preferences": the colour
// mode on the Basic page, the same on the Color page, the print colour of
// the Other Settings list, or the "Draft" favourite. Wherever it is made,
// every place that shows the colour mode shows grey, and the next job is a
// grey job: its header asks for grey and its stream holds grey levels only,
// so a red square prints grey. Colour chosen again undoes it everywhere.
// The black-and-white printer of the family offers no colour at all.
#include <string>
#include <vector>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/module_services.h"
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

constexpr int kBasicColourCombo = 1615, kBasicColourLabel = 1616, kFavourites = 1013;
constexpr int kColourPageCombo = 1079;
constexpr int kSettingRows = 3300, kRowValue = 3303, kDefaultsButton = 1090;

// The value the settings list shows behind `name`, "" when no row has it.
std::u16string RowValue(HWND list, std::u16string_view name) {
  const auto n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(n > 0 ? n : 0); ++i) {
    char16_t text[128] = {};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    const std::u16string_view row(text);
    if (row.substr(0, name.size()) != name) continue;
    const std::size_t tab = row.find(u'\t');
    return std::u16string(tab == std::u16string_view::npos ? row : row.substr(tab + 1));
  }
  return {};
}

// The texts a combo box offers.
std::vector<std::u16string> ComboItems(HWND combo) {
  std::vector<std::u16string> items;
  const auto n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(n > 0 ? n : 0); ++i) {
    char16_t text[80] = {};
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

// What the colour mode reads in each place that shows it.
struct Shown {
  std::u16string basic, colour_page, print_colour;
};

// How a job came out: its header's render mode, whether its stream sets any
// RGB colour and any grey level.
struct Printed {
  std::string render_mode;
  bool rgb = false, grey = false;
};

constexpr COLORREF kRed = RGB(255, 0, 0);

class ColourChoiceTest : public SheetFixture {
 protected:
  // The one page of a job: a red square in its middle.
  Bytes PrintRedSquare(const Bytes& devmode) const {
    return PrintOnePage(devmode, u"Red square", [](HDC dc) {
      HBRUSH red = CreateSolidBrush(kRed);
      const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
      const RECT r{w / 4, h / 4, 3 * w / 4, 3 * h / 4};
      const bool filled = FillRect(dc, &r, red) != 0;
      DeleteObject(red);
      return filled;
    });
  }

  static Printed Decode(const Bytes& stream) {
    Printed p;
    const auto decoded = vtest::xl::DecodeJob(stream);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    for (const auto& line : decoded.job.header)
      if (line.text.starts_with("@PJL SET RENDERMODE=")) p.render_mode = line.text.substr(20);
    for (const auto& op : decoded.job.ops) {
      p.rgb = p.rgb || op.has(vorlgfx::XLAttribute::RGBColor);
      p.grey = p.grey || op.has(vorlgfx::XLAttribute::GrayLevel);
    }
    return p;
  }

  // Reads the colour mode off the three pages that show it.
  static std::vector<SheetSteps::Step> LookEverywhere(Shown& shown) {
    return {
        choose_tab(u"Basic"),
        [&](HWND frame) { shown.basic = window_text(GetDlgItem(current_page(frame), kBasicColourCombo)); },
        choose_tab(u"Color"),
        [&](HWND frame) { shown.colour_page = window_text(GetDlgItem(current_page(frame), kColourPageCombo)); },
        choose_tab(u"Other Settings"),
        [&](HWND frame) { shown.print_colour = RowValue(GetDlgItem(current_page(frame), kSettingRows), u"Print Color"); },
    };
  }
};

// Each place where a user chooses grey, then every page looked at, OK, and
// a red square printed with what the sheet stored; then colour chosen again
// in another place.
TEST_F(ColourChoiceTest, GreyChosenAnywhereShowsEverywhereAndPrintsAGreyJob) {
  struct Place {
    const char* what;
    const char16_t* tab;
    std::function<void(HWND page)> choose;
  };
  const Place grey[] = {
      {"the Basic page's colour mode", u"Basic",
       [](HWND page) { EXPECT_TRUE(ui::choose(GetDlgItem(page, kBasicColourCombo), u"Grayscale")); }},
      {"the Color page's colour mode", u"Color",
       [](HWND page) { EXPECT_TRUE(ui::choose(GetDlgItem(page, kColourPageCombo), u"Grayscale")); }},
      {"the print colour of Other Settings", u"Other Settings",
       [](HWND page) {
         EXPECT_TRUE(ChooseRow(GetDlgItem(page, kSettingRows), u"Print Color"));
         EXPECT_TRUE(ui::choose(GetDlgItem(page, kRowValue), u"Black and White"));
       }},
      {"the Draft favourite", u"Basic",
       [](HWND page) { EXPECT_TRUE(ui::choose(GetDlgItem(page, kFavourites), u"Draft")); }},
  };
  const Shown all_grey{u"Grayscale", u"Grayscale", u"Black and White"};
  const Shown all_colour{u"Color", u"Color", u"Color"};
  bool rendered = false;
  for (const Place& place : grey) {
    SCOPED_TRACE(place.what);
    // Each place starts from the printer's colour defaults.
    HANDLE admin = OpenPrinter(PRINTER_ALL_ACCESS);
    ASSERT_NE(admin, nullptr);
    Bytes defaults = DriverDevmode(admin);
    ClosePrinter(admin);
    ASSERT_FALSE(defaults.empty());
    Shown shown;
    std::vector<SheetSteps::Step> steps = {choose_tab(place.tab),
                                           [&](HWND frame) { place.choose(current_page(frame)); }};
    for (auto& step : LookEverywhere(shown)) steps.push_back(step);
    steps.push_back(click_button(u"OK"));
    SheetSteps run(steps);
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    ASSERT_NE(printer, nullptr);
    Bytes devmode = defaults;
    EXPECT_EQ(ApplicationSheet(printer, nullptr, devmode), IDOK);
    ClosePrinter(printer);
    EXPECT_EQ(run.done(), steps.size());
    EXPECT_EQ(shown.basic, all_grey.basic);
    EXPECT_EQ(shown.colour_page, all_grey.colour_page);
    EXPECT_EQ(shown.print_colour, all_grey.print_colour);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode.data())->dmColor, DMCOLOR_MONOCHROME);

    const Bytes stream = PrintRedSquare(devmode);
    ASSERT_FALSE(stream.empty());
    const Printed printed = Decode(stream);
    EXPECT_EQ(printed.render_mode, "GRAYSCALE");
    EXPECT_FALSE(printed.rgb) << "a grey job sets no RGB colour";
    EXPECT_TRUE(printed.grey);
    // One rendering shows the red square grey.
    if (rendered || !std::filesystem::exists(RenderTool())) continue;
    rendered = true;
    vplat::DibPicture page;
    ASSERT_EQ(RenderOnePage(stream, "colour_choice_grey_red_square.png", page), "");
    const std::uint8_t* p = &page.bits[(static_cast<std::size_t>(page.height() / 2) * page.width() + page.width() / 2) * 4];
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_LT(p[0], 200) << "the square is printed, as a grey";
  }

  // Colour chosen again on Other Settings after grey on the Basic page:
  // every place shows colour and the job is a colour job.
  Shown shown;
  std::vector<SheetSteps::Step> steps = {
      [](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kBasicColourCombo), u"Grayscale")); },
      choose_tab(u"Other Settings"),
      [](HWND frame) {
        HWND page = current_page(frame);
        EXPECT_TRUE(ChooseRow(GetDlgItem(page, kSettingRows), u"Print Color"));
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kRowValue), u"Color"));
      }};
  for (auto& step : LookEverywhere(shown)) steps.push_back(step);
  steps.push_back(click_button(u"OK"));
  SheetSteps run(steps);
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(run.done(), steps.size());
  EXPECT_EQ(shown.basic, all_colour.basic);
  EXPECT_EQ(shown.colour_page, all_colour.colour_page);
  EXPECT_EQ(shown.print_colour, all_colour.print_colour);
  const Printed printed = Decode(PrintRedSquare(StoredDevmode()));
  EXPECT_EQ(printed.render_mode, "COLOR");
  EXPECT_TRUE(printed.rgb);

  // Grey on the Basic page, then Defaults on Other Settings: the print
  // colour goes back to colour, and the colour mode with it, once the user
  // agrees to the repair the page does not show.
  vplat::clear_message_boxes();
  vplat::answer_message_boxes({IDOK});
  Shown after_defaults;
  std::vector<SheetSteps::Step> defaults = {
      [](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kBasicColourCombo), u"Grayscale")); },
      choose_tab(u"Other Settings"),
      [](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kDefaultsButton))); }};
  for (auto& step : LookEverywhere(after_defaults)) defaults.push_back(step);
  defaults.push_back(click_button(u"OK"));
  SheetSteps run_defaults(defaults);
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(run_defaults.done(), defaults.size());
  EXPECT_EQ(after_defaults.basic, all_colour.basic);
  EXPECT_EQ(after_defaults.print_colour, all_colour.print_colour);
  std::vector<std::u16string> told;
  for (const auto& box : vplat::message_boxes()) told.push_back(box.text);
  EXPECT_EQ(told, std::vector<std::u16string>{u"These settings go back to values the other settings allow.\n"
                                              u"Before the change:\nColor Mode: Grayscale\n"
                                              u"After the change:\nColor Mode: Color\nDo you want to keep these changes?"});
}

// The black-and-white printer: its Basic page shows no colour mode, its
// Other Settings list no print colour, its watermark and annotation colours
// are black and grey; its job is grey.
TEST_F(ColourChoiceTest, TheBlackAndWhitePrinterOffersNoColourAndPrintsGrey) {
  UseMonochromeModel();
  // The watermarks page's buttons, the watermark editor's colour box and
  // the annotation dialog's.
  constexpr int kNewWatermark = 1358, kEditor = 525, kEditorColour = 1372;
  constexpr int kAnnotationButton = 1091, kAnnotationDialog = 536, kAnnotationColour = 1587, kCancel = 1091;
  bool mode_shown = true, label_shown = true;
  std::u16string print_colour = u"?";
  std::vector<std::u16string> watermark_colours, annotation_colours;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        mode_shown = IsWindowVisible(GetDlgItem(page, kBasicColourCombo)) != FALSE;
        label_shown = IsWindowVisible(GetDlgItem(page, kBasicColourLabel)) != FALSE;
        SavePicture(frame, "colour_choice_monochrome_basic.png");
      },
      choose_tab(u"Other Settings"),
      [&](HWND frame) { print_colour = RowValue(GetDlgItem(current_page(frame), kSettingRows), u"Print Color"); },
      choose_tab(u"Watermarks"),
      [&](HWND frame) {
        HWND page = current_page(frame);
        ui::ScopedModalScript script([&](HWND dialog) {
          const int id = ui::dialog_template_id(dialog);
          if (id == kEditor) watermark_colours = ComboItems(GetDlgItem(dialog, kEditorColour));
          if (id == kAnnotationDialog) annotation_colours = ComboItems(GetDlgItem(dialog, kAnnotationColour));
          return (id == kEditor || id == kAnnotationDialog) && ui::click(GetDlgItem(dialog, kCancel));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kNewWatermark)));
        EXPECT_TRUE(ui::click(GetDlgItem(page, kAnnotationButton)));
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 6u);
  EXPECT_EQ(watermark_colours, std::vector<std::u16string>{u"Black"});
  EXPECT_EQ(annotation_colours, (std::vector<std::u16string>{u"Black", u"Grey"}));
  EXPECT_FALSE(mode_shown);
  EXPECT_FALSE(label_shown);
  EXPECT_EQ(print_colour, u"") << "no row offers a print colour";
  const Bytes devmode = StoredDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode.data())->dmColor, DMCOLOR_MONOCHROME);
  const Printed printed = Decode(PrintRedSquare(devmode));
  EXPECT_EQ(printed.render_mode, "GRAYSCALE");
  EXPECT_FALSE(printed.rgb);
  EXPECT_TRUE(printed.grey);
}

}  // namespace
}  // namespace vorlui_test
