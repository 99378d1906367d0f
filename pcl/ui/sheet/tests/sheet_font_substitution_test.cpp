// The font substitution dialog as an administrator meets it on the first
// device page: each TrueType font once with the printer font that replaces
// it; a choice in the combo and a double click change the table, OK stores
// it as the printer's chunked "FontSubTable" data, the dialog shows it again
// when it opens next, and a job that substitutes device fonts prints the
// TrueType font with the printer font the table names.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pclcommon/settings/settings_view.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/fault.h"
#include "vplat/message_box_services.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kFontSubstitutionButton = 1064;
constexpr int kFontSubstitutionDialog = 513;
constexpr int kFontList = 1223;
constexpr int kPrinterFontCombo = 1268;
constexpr int kSubstitutionOk = 1307;
constexpr int kSubstitutionDefaults = 1309;

std::vector<std::u16string> Items(HWND combo) {
  std::vector<std::u16string> items;
  const auto n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(n > 0 ? n : 0); ++i) {
    char16_t text[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

// The bytes of a pair list as the printer keeps it: each text in UTF-16
// with its zero, the list ended by a second zero.
Bytes PairListBytes(std::initializer_list<const char*> texts) {
  Bytes out;
  for (const char* text : texts) {
    for (const char* c = text; *c; ++c) out.insert(out.end(), {static_cast<std::uint8_t>(*c), 0});
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 0});
  return out;
}

std::vector<std::u16string> Rows(HWND list) {
  std::vector<std::u16string> rows;
  const auto n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(n > 0 ? n : 0); ++i) {
    char16_t text[256] = {};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    rows.emplace_back(text);
  }
  return rows;
}

// The row of a font, empty when the list has none.
std::u16string RowOf(const std::vector<std::u16string>& rows, std::u16string_view font) {
  for (const auto& row : rows)
    if (row.size() > font.size() && row.compare(0, font.size(), font) == 0 && row[font.size()] == u'\t') return row;
  return {};
}

class FontSubstitutionTest : public SheetFixture {
 protected:
  void InDialog(const std::function<bool(HWND)>& script) {
    EXPECT_GE(InDeviceDialog(kFontSubstitutionButton, kFontSubstitutionDialog, script), 1);
  }
};

TEST_F(FontSubstitutionTest, TheTableChosenIsStoredInChunksShownAgainAndPrinted) {
  std::vector<std::u16string> before, after, reopened;
  InDialog([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, kFontList);
    before = Rows(list);
    // DejaVu Serif gets CG Times; Arial, on the last printer font, steps
    // back to none.
    const std::u16string serif = RowOf(before, u"DejaVu Serif");
    EXPECT_TRUE(ui::choose(list, serif)) << "no row " << before.size();
    EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kPrinterFontCombo), u"CG Times"));
    EXPECT_TRUE(ui::choose(list, RowOf(before, u"Arial")));
    const auto at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    RECT row{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&row));
    EXPECT_TRUE(ui::double_click(list, POINT{row.left + 5, (row.top + row.bottom) / 2}));
    after = Rows(list);
    SavePicture(dialog, "font_substitution_dialog.png");
    return ui::click(GetDlgItem(dialog, kSubstitutionOk));
  });
  // Each font once, with the model's table where nothing is stored.
  EXPECT_EQ(RowOf(before, u"Times New Roman"), u"Times New Roman\tCG Times");
  EXPECT_EQ(RowOf(before, u"Courier New"), u"Courier New\tCourier");
  EXPECT_EQ(RowOf(before, u"Arial"), u"Arial\tUnivers");
  EXPECT_EQ(RowOf(before, u"DejaVu Serif"), u"DejaVu Serif\tDownload as Soft Font");
  EXPECT_EQ(std::count_if(before.begin(), before.end(),
                          [](const std::u16string& r) { return r.starts_with(u"DejaVu Serif\t"); }),
            1);
  EXPECT_EQ(RowOf(after, u"DejaVu Serif"), u"DejaVu Serif\tCG Times");
  EXPECT_EQ(RowOf(after, u"Arial"), u"Arial\tDownload as Soft Font");

  // The table as the printer keeps it: its size, then one chunk of the
  // pairs, each text ended by a zero, the list by a second one.
  const Bytes size = PrinterData(u"FontSubTableSize");
  EXPECT_EQ(size, (Bytes{136, 0, 0, 0}));
  const Bytes chunk = PrinterData(u"FontSubTable1");
  Bytes expected;
  for (const char* text : {"Courier New", "Courier", "Times New Roman", "CG Times", "DejaVu Serif", "CG Times", ""}) {
    for (const char* c = text; *c; ++c) expected.insert(expected.end(), {static_cast<std::uint8_t>(*c), 0});
    expected.insert(expected.end(), {0, 0});
  }
  EXPECT_EQ(chunk, expected);
  EXPECT_TRUE(PrinterData(u"FontSubTable2").empty());

  InDialog([&](HWND dialog) {
    reopened = Rows(GetDlgItem(dialog, kFontList));
    return ui::click(GetDlgItem(dialog, kSubstitutionOk));
  });
  EXPECT_EQ(reopened, after);

  // A job that substitutes device fonts by the table prints DejaVu Serif
  // with the printer's CG Times.
  LoadDriverSettings();
  Bytes devmode = DriverDevmode();
  ASSERT_FALSE(devmode.empty());
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  dm->dmFields |= DM_TTOPTION;
  dm->dmTTOption = DMTT_SUBDEV;
  ASSERT_EQ(SettingsView::OfDevmode(devmode.data(), nullptr).SetNumber(vorl::DDMID::FontSubstitution, 2),
            SettingStatus::Ok);
  const Bytes stream = PrintOnePage(devmode, u"Substituted", [](HDC dc) {
    HFONT font = CreateFontW(-120, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, u"DejaVu Serif");
    HGDIOBJ old = SelectObject(dc, font);
    const bool drawn = TextOutW(dc, 300, 300, u"Substituted", 11);
    SelectObject(dc, old);
    DeleteObject(font);
    return drawn;
  });
  ASSERT_FALSE(stream.empty());
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  std::string fonts;
  for (const auto& op : decoded.job.ops)
    if (op.op() == vorlgfx::XLOperator::SetFont) fonts += op.str() + "\n";
  EXPECT_NE(fonts.find("CG Times"), std::string::npos) << fonts;
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  const std::string failure = Render(stream, 50, 1, out);
  EXPECT_TRUE(failure.empty()) << failure;
}

// Fonts that cannot be listed leave the dialog nothing to show: the user is
// told, and OK closes it (as Cancel does) without storing a table.
TEST_F(FontSubstitutionTest, ADialogThatCannotListTheFontsSaysSoAndOkClosesIt) {
  vplat::clear_message_boxes();
  const Bytes size_before = PrinterData(u"FontSubTableSize");
  const Bytes table_before = PrinterData(u"FontSubTable1");
  int waits = 0;
  bool ok_enabled = false, list_enabled = true;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        ui::ScopedModalScript in_dialog([&](HWND dialog) {
          if (ui::dialog_template_id(dialog) != kFontSubstitutionDialog) return false;
          vplat::clear_failure("EnumFontFamiliesW");
          // A dialog still open after OK is left to be cancelled.
          if (++waits > 1) return false;
          ok_enabled = IsWindowEnabled(GetDlgItem(dialog, kSubstitutionOk));
          list_enabled = IsWindowEnabled(GetDlgItem(dialog, kFontList));
          SavePicture(dialog, "font_substitution_not_loaded.png");
          return ui::click(GetDlgItem(dialog, kSubstitutionOk));
        });
        vplat::inject_failure("EnumFontFamiliesW");
        EXPECT_TRUE(ui::click(GetDlgItem(page, kFontSubstitutionButton)));
        vplat::clear_failure("EnumFontFamiliesW");
      },
      click_button(u"OK"),
  });
  HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(printer, nullptr);
  EXPECT_TRUE(PrinterPropertiesW(nullptr, printer));
  ClosePrinter(printer);
  EXPECT_EQ(steps.done(), 2u);
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(ok_enabled);
  EXPECT_FALSE(list_enabled);
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            u"The settings of this dialog cannot be read. Close it and open it again; nothing has been changed.");
  EXPECT_EQ(boxes[0].caption, u"Vorl Printer Driver");
  EXPECT_EQ(boxes[0].type & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(PrinterData(u"FontSubTableSize"), size_before);
  EXPECT_EQ(PrinterData(u"FontSubTable1"), table_before);
}

// A printer font whose name is longer than a face name field keeps its whole
// name: the model's default pair for it (the defaults button; the printer
// keeps the table it was installed with) is found, it is offered and stored
// whole, and a table naming it shows it again.
TEST_F(FontSubstitutionTest, APrinterFontWithALongNameIsMatchedOfferedAndStoredWhole) {
  std::string error;
  const std::u16string dir(vplat::kDriverDirectory);
  // The printer's model becomes the one with the long-named font.
  for (const auto& [from, to] : {std::pair{"VORLC35L.DDD", u"VORLC35.DDD"}, std::pair{"VORLLNGB.DDD", u"VORLLNGB.DDD"}})
    ASSERT_TRUE(vplat::install_module(std::filesystem::path(VORLUI_TEST_MODEL_DIR) / from, dir + u"\\" + to, &error))
        << error;
  const std::u16string long_name = u"Courier Typewriter Extended Width Edition";
  std::vector<std::u16string> rows, offered, after, reopened;
  InDialog([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, kFontList);
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kSubstitutionDefaults)));
    rows = Rows(list);
    offered = Items(GetDlgItem(dialog, kPrinterFontCombo));
    EXPECT_TRUE(ui::choose(list, RowOf(rows, u"DejaVu Serif")));
    EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kPrinterFontCombo), long_name));
    after = Rows(list);
    SavePicture(dialog, "font_substitution_long_name.png");
    return ui::click(GetDlgItem(dialog, kSubstitutionOk));
  });
  EXPECT_EQ(RowOf(rows, u"DejaVu Sans Mono"), u"DejaVu Sans Mono\t" + long_name);
  EXPECT_EQ(offered, (std::vector<std::u16string>{u"Download as Soft Font", u"Courier", u"CG Times", u"Univers",
                                                   long_name}));
  EXPECT_EQ(RowOf(after, u"DejaVu Serif"), u"DejaVu Serif\t" + long_name);
  EXPECT_EQ(PrinterData(u"FontSubTable1"),
            PairListBytes({"Courier New", "Courier", "Times New Roman", "CG Times", "Arial", "Univers",
                           "DejaVu Sans Mono", "Courier Typewriter Extended Width Edition", "DejaVu Serif",
                           "Courier Typewriter Extended Width Edition"}));

  InDialog([&](HWND dialog) {
    reopened = Rows(GetDlgItem(dialog, kFontList));
    return ui::click(GetDlgItem(dialog, kSubstitutionOk));
  });
  EXPECT_EQ(reopened, after);
}

}  // namespace
}  // namespace vorlui_test
