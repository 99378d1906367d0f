// The page-number dialogs and the choice dialog over a sheet's settings and
// the sample model: the page list shown from the twenty settings, a list
// typed by the user checked when the dialog is left, with its message shown
// once, and written back; the choice dialog's buttons following the setting
// its selector names.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/control_event.h"
#include "controls/page_data.h"
#include "pages/pagelist/page_number_list.h"
#include "pages/pagelist/setting_choice_dialog.h"
#include "sheet/page_assembly.h"
#include "vplat/message_box_services.h"
#include "vplat/user/driver.h"
#include "watermark_fixture.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using namespace vorlui;

constexpr int kListEdit = 1632;
constexpr int kOk = 1092;
constexpr int kUseThesePages = 1340;

class PageNumberDialogTest : public WatermarkFixture {
 protected:
  void SetPages(const std::vector<std::uint16_t>& pages) const {
    for (unsigned i = 0; i < kPageListCapacity; ++i)
      Set(vorl::insert_page(i), i < pages.size() ? pages[i] : 0);
  }
  std::vector<std::uint16_t> Pages(const SettingsBuffers& buffers) const {
    const SettingsView view = SettingsView::OfBlock(buffers.settings, buffers.priv);
    std::vector<std::uint16_t> out;
    for (unsigned i = 0; i < kPageListCapacity; ++i)
      out.push_back(static_cast<std::uint16_t>(view.Int(vorl::insert_page(i)).value_or(-1)));
    return out;
  }
  // Opens the dialog of the template over a copy of the sheet's settings,
  // as a push button opens it, runs `act` on it and answers the dialog's
  // result; `pages` receives the twenty settings it left, and `left` sees
  // all the settings it left.
  INT_PTR Open(int template_id, DLGPROC procedure, const std::function<void(HWND)>& act,
               std::vector<std::uint16_t>& pages, const std::function<void(const SettingsView&)>& left = {}) {
    // The document sheet's pages and sub-dialogs, for a user who may change
    // the settings.
    data_->sheet->may_edit = 1;
    if (!data_->sheet->feature_table)
      data_->sheet->feature_table = CreateFeatureTable(CollectSheetPages(PageListKind::kDocument, data_->sheet));
    PageData* nested = CreatePageData(nullptr, data_->sheet, data_->current, nullptr);
    EXPECT_NE(nested, nullptr);
    if (!nested) return -1;
    bool acted = false;
    ui::ScopedModalScript script([&](HWND dialog) {
      if (acted || ui::dialog_template_id(dialog) != template_id) return false;
      acted = true;
      act(dialog);
      return true;
    });
    const INT_PTR result = DialogBoxParamW(GetResourceInstance(), MAKEINTRESOURCEW(template_id), nullptr, procedure,
                                           reinterpret_cast<LPARAM>(nested));
    EXPECT_TRUE(acted);
    pages = Pages(nested->current);
    if (left) left(SettingsView::OfBlock(nested->current.settings, nested->current.priv));
    FreePageData(&nested);
    return result;
  }
  static void Retype(HWND dialog, std::u16string_view text) {
    SetDlgItemTextW(dialog, kListEdit, u"");
    EXPECT_TRUE(ui::type(GetDlgItem(dialog, kListEdit), text));
  }
};

std::vector<std::uint16_t> Twenty(std::vector<std::uint16_t> pages) {
  pages.resize(kPageListCapacity, 0);
  return pages;
}

TEST_F(PageNumberDialogTest, AWrongListIsRefusedWithItsMessageShownOnceAndARightOneIsWritten) {
  struct Case {
    const char* what;
    std::u16string_view wrong;
    const char16_t* message;
  } cases[] = {
      {"a letter", u"1,5,x", u"Type page numbers from the allowed range, separated by commas (for example 1,5,10)."},
      {"page 0 is outside the range", u"2,0", u"Type page numbers from the allowed range, separated by commas (for example 1,5,10)."},
      {"ten digits", u"1234567890", u"Type page numbers from the allowed range, separated by commas (for example 1,5,10)."},
      {"twenty-one pages", u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21",
       u"At most 20 page numbers can be given."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zeros before the first page are not shown.
    SetPages({0, 4, 7});
    vplat::clear_message_boxes();
    std::u16string shown;
    std::vector<vplat::MessageBoxRecord> after_wrong;
    bool kept_open = false, focus_back = false;
    std::vector<std::uint16_t> pages;
    const INT_PTR result = Open(
        867, &PageNumberDialogProc,
        [&](HWND dialog) {
          shown = window_text(GetDlgItem(dialog, kListEdit));
          // Enter while typing: the dialog's OK checks the list, and the
          // box that says why takes the focus from the list, which checks
          // it again as it is left.
          Retype(dialog, c.wrong);
          EXPECT_TRUE(ui::press(VK_RETURN));
          after_wrong = vplat::message_boxes();
          kept_open = IsWindow(dialog) != FALSE;
          focus_back = GetFocus() == GetDlgItem(dialog, kListEdit);
          Retype(dialog, u",,3,,12");
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kOk)));
        },
        pages);
    EXPECT_EQ(shown, u"4,7");
    ASSERT_EQ(after_wrong.size(), 1u);
    EXPECT_EQ(after_wrong[0].text, c.message);
    EXPECT_EQ(after_wrong[0].type & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_TRUE(kept_open);
    EXPECT_TRUE(focus_back);
    EXPECT_EQ(result, 1);
    // Nothing more was said once the list was right.
    EXPECT_EQ(vplat::message_boxes().size(), 1u);
    EXPECT_EQ(pages, Twenty({3, 12}));
  }
}

TEST_F(PageNumberDialogTest, TheReducedDialogRefusesAnEmptyListAndKeepsTheSettingsOnCancel) {
  SetPages({2, 9});
  vplat::clear_message_boxes();
  std::u16string shown;
  std::vector<std::uint16_t> pages;
  std::size_t boxes_after_empty = 0;
  const INT_PTR result = Open(
      3670, &ReducedPageNumberDialogProc,
      [&](HWND dialog) {
        shown = window_text(GetDlgItem(dialog, kListEdit));
        EXPECT_NE(GetDlgItem(dialog, kUseThesePages), nullptr);
        SetDlgItemTextW(dialog, kListEdit, u"");
        EXPECT_TRUE(ui::click(GetDlgItem(dialog, kOk)));
        boxes_after_empty = vplat::message_boxes().size();
        Retype(dialog, u"5");
        EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1091)));
      },
      pages);
  EXPECT_EQ(shown, u"2,9");
  EXPECT_EQ(boxes_after_empty, 1u);
  // Cancel ends the dialog with 2 and puts back what it started with.
  EXPECT_EQ(result, 2);
  EXPECT_EQ(pages, Twenty({2, 9}));
}

// OK in the reduced dialog writes the list typed, in the order typed, over
// all twenty settings, and leaves the check box's setting as it was.
TEST_F(PageNumberDialogTest, TheReducedDialogsOkWritesTheListTyped) {
  struct Case {
    std::u16string_view typed;
    std::vector<std::uint16_t> written;
  } cases[] = {
      {u"7,1,,4", {7, 1, 4}},
      {u",5,", {5}},
      {u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.typed));
    SetPages({2, 9, 11});
    Set(vorl::DDMID::CoverSheetsPrinted, 1);
    vplat::clear_message_boxes();
    std::vector<std::uint16_t> pages;
    std::int64_t cover = -1;
    const INT_PTR result = Open(
        3670, &ReducedPageNumberDialogProc,
        [&](HWND dialog) {
          Retype(dialog, c.typed);
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kOk)));
        },
        pages, [&](const SettingsView& left) { cover = left.Int(vorl::DDMID::CoverSheetsPrinted).value_or(-1); });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(vplat::message_boxes().empty());
    EXPECT_EQ(pages, Twenty(c.written));
    EXPECT_EQ(cover, 1);
  }
}

// The reduced dialog's check box shows whether the cover sheet carries the
// first page; a click turns it over and OK keeps the user's choice.
TEST_F(PageNumberDialogTest, TheReducedDialogsCheckBoxTurnsTheCoverSheetPageOnAndOff) {
  struct Case {
    std::int64_t before;
    std::int64_t after;
  } cases[] = {{0, 1}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    SetPages({3});
    Set(vorl::DDMID::CoverSheetsPrinted, c.before);
    bool enabled = false;
    UINT shown = 99, clicked = 99;
    std::vector<std::uint16_t> pages;
    std::int64_t cover = -1;
    const INT_PTR result = Open(
        3670, &ReducedPageNumberDialogProc,
        [&](HWND dialog) {
          HWND box = GetDlgItem(dialog, kUseThesePages);
          ASSERT_NE(box, nullptr);
          enabled = IsWindowEnabled(box) != FALSE;
          shown = IsDlgButtonChecked(dialog, kUseThesePages);
          EXPECT_TRUE(ui::click(box));
          clicked = IsDlgButtonChecked(dialog, kUseThesePages);
          SavePicture(dialog, "reduced_page_numbers_cover_" + std::to_string(c.after) + ".png");
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kOk)));
        },
        pages, [&](const SettingsView& left) { cover = left.Int(vorl::DDMID::CoverSheetsPrinted).value_or(-1); });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(shown, c.before ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(clicked, c.after ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(cover, c.after);
    EXPECT_EQ(pages, Twenty({3}));
  }
}

TEST_F(PageNumberDialogTest, TheChoiceDialogShowsTheSettingItsSelectorNames) {
  constexpr int kIndicator = 1772;
  constexpr int kFirstButton = 1773;
  constexpr int kSecondButton = 1774;
  struct Case {
    std::uint8_t selector;
    const char16_t* indicator;
    const char16_t* first;
    const char16_t* second;
    vorl::DDMID chosen;  // what the second button sets to its second value
  } cases[] = {
      {0, u"First Setting", u"Off (1)", u"On (2)", vorl::DDMID::ChoiceA},
      {1, u"First Setting", u"Off (1)", u"On (2)", vorl::DDMID::ChoiceA},
      {3, u"Second Setting", u"Left (A)", u"Right (B)", vorl::DDMID::ChoiceB},
      // Above 4 neither is shown: the buttons keep their template's text.
      {5, u"", u"", u"", vorl::DDMID::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.selector));
    Set(vorl::DDMID::ChoiceSelector, c.selector);
    Set(vorl::DDMID::ChoiceA, 0);
    Set(vorl::DDMID::ChoiceB, 0);
    std::u16string indicator, first, second;
    std::vector<std::uint16_t> pages;
    std::map<vorl::DDMID, std::int64_t> chosen;
    const INT_PTR result = Open(
        934, &SettingChoiceDialogProc,
        [&](HWND dialog) {
          indicator = window_text(GetDlgItem(dialog, kIndicator));
          first = window_text(GetDlgItem(dialog, kFirstButton));
          second = window_text(GetDlgItem(dialog, kSecondButton));
          if (c.chosen != vorl::DDMID::None) EXPECT_TRUE(ui::click(GetDlgItem(dialog, kSecondButton)));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kOk)));
        },
        pages, [&](const SettingsView& left) {
          for (vorl::DDMID id : {vorl::DDMID::ChoiceA, vorl::DDMID::ChoiceB}) chosen[id] = left.Int(id).value_or(-1);
        });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(indicator, c.indicator);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    for (vorl::DDMID id : {vorl::DDMID::ChoiceA, vorl::DDMID::ChoiceB})
      EXPECT_EQ(chosen[id], id == c.chosen ? 1 : 0) << static_cast<int>(id);
  }
}

}  // namespace
}  // namespace vorlui_test
