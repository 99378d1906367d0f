// The custom paper sizes dialog as an administrator meets it on the first
// device page: a size and a name given to a user-defined paper are saved as
// its form and in the printer's record, the paper is chosen in Printing
// Preferences and the printed job carries its size; sizes outside the
// model's range, a width above the length and a length below the width are
// refused with their messages, and Cancel keeps the forms as they were.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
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

constexpr int kCustomPaperButton = 1065;
constexpr int kCustomPaperDialog = 514;
constexpr int kSlotList = 1286;
constexpr int kWidthBox = 1010;
constexpr int kLengthBox = 1011;
constexpr int kWidthLabel = 1275;
constexpr int kLengthLabel = 1276;
constexpr int kNameCheck = 1014;
constexpr int kNameBox = 1204;
constexpr int kInches = 1566;
constexpr int kSlotOk = 1306;
constexpr int kSlotCancel = 1305;
constexpr int kPaperSize = 1006;

std::u16string Row(HWND list, int at) {
  char16_t text[256] = {};
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  return text;
}

std::u16string Items(HWND combo) {
  std::u16string all;
  const auto n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(n > 0 ? n : 0); ++i) {
    char16_t text[128] = {};
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    all += std::u16string(text) + u"|";
  }
  return all;
}

class CustomPaperTest : public SheetFixture {
 protected:
  // The size of a form in micrometres and its printable area, {0,0,0,0,0,0}
  // when it cannot be read.
  std::vector<LONG> Form(const char16_t* name) const {
    HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
    std::u16string n = name;
    DWORD needed = 0;
    GetFormW(printer, n.data(), 1, nullptr, 0, &needed);
    std::vector<std::uint64_t> buffer(needed / 8 + 2);
    std::vector<LONG> out(6, 0);
    if (needed && GetFormW(printer, n.data(), 1, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed)) {
      const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
      out = {form->Size.cx,
             form->Size.cy,
             form->ImageableArea.left,
             form->ImageableArea.top,
             form->ImageableArea.right,
             form->ImageableArea.bottom};
    }
    ClosePrinter(printer);
    return out;
  }
  std::vector<LONG> Size(const char16_t* name) const {
    const std::vector<LONG> form = Form(name);
    return {form[0], form[1]};
  }
  // The forms of all user-defined papers, in slot order.
  std::vector<std::vector<LONG>> UserForms() const {
    std::vector<std::vector<LONG>> forms;
    for (int slot = 1; slot <= 20; ++slot)
      forms.push_back(Form((u"User Defined " + vplat::from_utf8(std::to_string(slot))).c_str()));
    return forms;
  }
  void InDialog(const std::function<bool(HWND)>& script) {
    EXPECT_GE(InDeviceDialog(kCustomPaperButton, kCustomPaperDialog, script), 1);
  }
};

TEST_F(CustomPaperTest, ASizeGivenToAUserPaperIsSavedAsItsFormAndPrinted) {
  LoadDriverSettings();
  vplat::clear_message_boxes();
  std::u16string first_row, label;
  InDialog([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, kSlotList);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 20);
    // Each paper starts with its form's name as its own.
    EXPECT_EQ(Row(list, 0), u"User Defined 1\t210 x 297 mm\tUser Defined 1");
    EXPECT_TRUE(Checked(dialog, kNameCheck));
    label = window_text(GetDlgItem(dialog, kWidthLabel));
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, kWidthBox), u"100"));
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, kLengthBox), u"148.5"));
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, kNameBox), u"Postcard"));
    first_row = Row(list, 0);
    SavePicture(dialog, "custom_paper_dialog.png");
    return ui::click(GetDlgItem(dialog, kSlotOk));
  });
  for (const auto& b : vplat::message_boxes()) ADD_FAILURE() << std::string(b.text.begin(), b.text.end());
  EXPECT_EQ(label, u"Width (90.0 - 320.0 mm):");
  EXPECT_EQ(first_row, u"User Defined 1\t100 x 148 mm\tPostcard");

  // The form has the size, all of it printable; the other slots kept theirs.
  EXPECT_EQ(Form(u"User Defined 1"), (std::vector<LONG>{100000, 148500, 0, 0, 100000, 148500}));
  EXPECT_EQ(Size(u"User Defined 2"), (std::vector<LONG>{210000, 297000}));
  Bytes record = Record();
  ASSERT_EQ(record.size(), kPrinterDataRecordBytes);
  const SettingsView stored = SettingsView::OfBlock(nullptr, record.data());
  EXPECT_EQ(stored.Int(vorl::custom_paper_width(0)).value_or(-1), 1000);
  EXPECT_EQ(stored.Int(vorl::custom_paper_height(0)).value_or(-1), 1485);
  EXPECT_EQ(stored.Text(vorl::custom_paper_name(0)).value_or(u"?"), u"Postcard");

  // Chosen in an application's document sheet, the paper reaches the job
  // with its size.
  HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(printer, nullptr);
  Bytes devmode = DriverDevmode(printer);
  ASSERT_FALSE(devmode.empty());
  std::u16string papers;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        papers = Items(GetDlgItem(page, kPaperSize));
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kPaperSize), u"Postcard 100 x 148 mm"))
            << std::string(papers.begin(), papers.end());
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(ApplicationSheet(printer, nullptr, devmode), IDOK);
  ClosePrinter(printer);
  EXPECT_EQ(steps.done(), 2u);
  SIZE printable{};
  const Bytes stream = PrintThreePages(devmode, printable);
  ASSERT_FALSE(stream.empty());
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  std::vector<std::string> begins;
  for (const auto& op : decoded.job.ops)
    if (op.op() == vorlgfx::XLOperator::BeginPage) begins.push_back(op.str());
  ASSERT_EQ(begins.size(), 3u);
  EXPECT_NE(begins[0].find("CustomMediaSize=real32_xy(100,148.5) CustomMediaSizeUnits=ubyte(1)"), std::string::npos)
      << begins[0];

  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  const std::string failure = Render(stream, 50, 3, out);
  ASSERT_TRUE(failure.empty()) << failure;
  vplat::DibPicture page;
  ASSERT_TRUE(vplat::read_png(out / "page-1.png", page));
  // 100 by 148.5 mm at 50 dots an inch.
  EXPECT_NEAR(page.width(), 197, 1);
  EXPECT_NEAR(page.height(), 292, 1);
}

TEST_F(CustomPaperTest, SizesTheRulesRefuseAreToldAndPutBackAndCancelKeepsTheForms) {
  vplat::clear_message_boxes();
  struct Case {
    int box;
    const char16_t* typed;
    const char16_t* message;
    const char16_t* shown_after;
  };
  const Case cases[] = {
      {kWidthBox, u"abc", u"The width must lie between 90.0 and 320.0.", u"210.0"},
      {kWidthBox, u"89.9", u"The width must lie between 90.0 and 320.0.", u"210.0"},
      {kWidthBox, u"12.34", u"The width must lie between 90.0 and 320.0.", u"210.0"},
      {kWidthBox, u"1.2.3", u"The width must lie between 90.0 and 320.0.", u"210.0"},
      {kLengthBox, u"457.3", u"The length must lie between 140.0 and 457.2.", u"297.0"},
      {kWidthBox, u"297.1", u"The width cannot be larger than the length.", u"210.0"},
      {kLengthBox, u"209.9", u"The length cannot be smaller than the width.", u"297.0"},
  };
  std::vector<std::u16string> shown;
  std::vector<std::u16string> inch_labels;
  std::u16string name_kept, unnamed;
  BOOL name_enabled = TRUE;
  InDialog([&](HWND dialog) {
    for (const Case& c : cases) {
      EXPECT_TRUE(ui::type(GetDlgItem(dialog, c.box), c.typed));
      // Leaving the box commits it.
      EXPECT_TRUE(ui::click(GetDlgItem(dialog, kSlotList)));
      shown.push_back(window_text(GetDlgItem(dialog, c.box)));
    }
    // A name of 15 single-byte characters does not fit.
    HWND list = GetDlgItem(dialog, kSlotList);
    EXPECT_TRUE(ui::choose(list, Row(list, 0)));
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, kNameBox), u"ABCDEFGHIJKLMNO"));
    name_kept = window_text(GetDlgItem(dialog, kNameBox));
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kInches)));
    inch_labels = {window_text(GetDlgItem(dialog, kWidthLabel)), window_text(GetDlgItem(dialog, kLengthLabel)),
                   window_text(GetDlgItem(dialog, kWidthBox)), Row(GetDlgItem(dialog, kSlotList), 0)};
    // Unchecked, the paper has no name of its own.
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kNameCheck)));
    unnamed = Row(GetDlgItem(dialog, kSlotList), 0);
    name_enabled = IsWindowEnabled(GetDlgItem(dialog, kNameBox));
    return ui::click(GetDlgItem(dialog, kSlotCancel));
  });
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::string(cases[i].typed, cases[i].typed + std::char_traits<char16_t>::length(cases[i].typed)));
    EXPECT_EQ(boxes[i].text, cases[i].message);
    EXPECT_EQ(boxes[i].caption, u"Vorl Printer Driver");
    EXPECT_EQ(boxes[i].type & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(shown[i], cases[i].shown_after);
  }
  EXPECT_EQ(name_kept, u"ABCDEFGHIJKLMN");
  EXPECT_EQ(inch_labels, (std::vector<std::u16string>{u"Width (3.54 - 12.60 in):", u"Length (5.51 - 18.00 in):",
                                                      u"8.27", u"User Defined 1\t 8.27 x 11.69 in\tABCDEFGHIJKLMN"}));
  EXPECT_EQ(unnamed, u"User Defined 1\t 8.27 x 11.69 in\t");
  EXPECT_FALSE(name_enabled);
  // Nothing was written.
  EXPECT_EQ(Size(u"User Defined 1"), (std::vector<LONG>{210000, 297000}));
}

// Sizes and names changed in the dialog and shown in its list, then
// cancelled: no form and no byte of the printer's record changes.
TEST_F(CustomPaperTest, CancelAfterRealEditsKeepsTheFormsAndTheRecord) {
  vplat::clear_message_boxes();
  // The sheet left with OK around an untouched dialog, for what it writes
  // by itself.
  InDialog([](HWND dialog) { return ui::click(GetDlgItem(dialog, kSlotCancel)); });
  const Bytes record_before = Record();
  const std::vector<std::vector<LONG>> forms_before = UserForms();
  ASSERT_EQ(record_before.size(), kPrinterDataRecordBytes);
  ASSERT_EQ(Size(u"User Defined 1"), (std::vector<LONG>{210000, 297000}));

  std::vector<std::u16string> rows;
  InDialog([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, kSlotList);
    EXPECT_TRUE(ui::choose(list, Row(list, 0)));
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, kWidthBox), u"100"));
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, kLengthBox), u"148.5"));
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, kNameBox), u"Postcard"));
    EXPECT_TRUE(ui::choose(list, Row(list, 2)));
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, kLengthBox), u"400"));
    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kNameCheck)));
    EXPECT_TRUE(ui::choose(list, Row(list, 0)));
    rows = {Row(list, 0), Row(list, 2)};
    SavePicture(dialog, "custom_paper_dialog_edited_before_cancel.png");
    return ui::click(GetDlgItem(dialog, kSlotCancel));
  });
  for (const auto& b : vplat::message_boxes()) ADD_FAILURE() << vplat::to_utf8(b.text);
  // The edits took in the dialog...
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"User Defined 1\t100 x 148 mm\tPostcard",
                                               u"User Defined 3\t210 x 400 mm\t"}));
  // ...and none of them reached the printer.
  EXPECT_EQ(UserForms(), forms_before);
  EXPECT_BYTES_EQ(record_before, Record());
}

}  // namespace
}  // namespace vorlui_test
