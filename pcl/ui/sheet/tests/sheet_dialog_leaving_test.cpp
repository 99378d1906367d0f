// Every dialog a button of the document sheet opens, left each way a user
// leaves a dialog: its OK and Cancel buttons, the title bar's close box,
// Escape, and the WM_CLOSE and IDCANCEL the system sends for them. Only OK
// keeps what the user changed in the dialog; every other way leaves the
// sheet's settings as they were, and none shows a message.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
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

constexpr int kOk = 1092, kCancel = 1091;

// The sanitizer build, several times slower, leaves two dialogs of the
// engine's two kinds (items of hooks alone, and the engine's own edit
// boxes) by the ways that cancel; the default build leaves every dialog by
// every way.
#ifdef VORL_SANITIZED_BUILD
constexpr bool kEveryDialog = false;
#else
constexpr bool kEveryDialog = true;
#endif

// The texts of a list box's or combo box's rows, one a line.
std::u16string Rows(HWND control, UINT count_message, UINT text_message) {
  std::u16string rows;
  const auto n = SendMessageW(control, count_message, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(std::max<LRESULT>(n, 0)); ++i) {
    char16_t text[160] = {};
    SendMessageW(control, text_message, i, reinterpret_cast<LPARAM>(text));
    rows += std::u16string(text) + u"\n";
  }
  return rows;
}
std::u16string ListRows(HWND list) { return Rows(list, LB_GETCOUNT, LB_GETTEXT); }
std::u16string ComboRows(HWND combo) { return Rows(combo, CB_GETCOUNT, CB_GETLBTEXT); }
std::u16string CheckText(HWND dialog, int id) { return Checked(dialog, id) ? u"checked" : u"clear"; }

// How a user leaves a dialog. `keeps` when the dialog's changes are kept.
struct Way {
  const char* name;
  std::function<void(HWND dialog, int ok)> leave;
  bool keeps;
  int button = 0;  // the button the way needs, when the dialog has one
};

const std::vector<Way>& Ways() {
  static const std::vector<Way> ways = {
      {"Cancel button", [](HWND dialog, int) { EXPECT_TRUE(ui::click(GetDlgItem(dialog, kCancel))); }, false, kCancel},
      // What a click on the close box of the title bar sends.
      {"title bar's close box",
       [](HWND dialog, int) {
         PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
         ui::pump();
       },
       false},
      {"Escape", [](HWND, int) { EXPECT_TRUE(ui::press(VK_ESCAPE)); }, false},
      {"WM_CLOSE",
       [](HWND dialog, int) {
         PostMessageW(dialog, WM_CLOSE, 0, 0);
         ui::pump();
       },
       false},
      {"WM_COMMAND IDCANCEL",
       [](HWND dialog, int) {
         PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
         ui::pump();
       },
       false},
      {"OK button", [](HWND dialog, int ok) { EXPECT_TRUE(ui::click(GetDlgItem(dialog, ok))); }, true},
  };
  return ways;
}

// A dialog of the sheet: where its button is, what the user changes in it
// and what shows the change (in the dialog, or on the page once it is
// closed); `in_devmode` when the change reaches the sheet's DEVMODE.
struct DialogCase {
  const char* name;
  const char16_t* tab;  // null: the first page
  int button;
  int dialog;
  int ok;
  std::function<void(HWND page)> prepare;  // on the page, before the dialog opens; may be null
  std::function<void(HWND dialog)> change;  // null: nothing to change
  std::function<std::u16string(HWND page, HWND dialog)> shown;
  bool in_devmode;
  bool sampled = false;  // left in the sanitizer build too
};

class DialogLeavingTest : public SheetFixture {
 protected:
  // One application sheet over `devmode`: on the case's page, `prepare`,
  // then each of `ways` in turn opens the dialog, notes what it shows, makes
  // the change and leaves. The sheet is left with OK. What the dialog
  // showed each time it opened, and after the last way once more.
  std::vector<std::u16string> LeaveEachWay(const DialogCase& c, const std::vector<const Way*>& ways, Bytes& devmode) {
    std::vector<std::u16string> shown;
    SheetSteps steps({
        [&](HWND frame) {
          if (c.tab) choose_tab(c.tab)(frame);
          HWND page = current_page(frame);
          if (c.prepare) c.prepare(page);
          const auto open = [&](const std::function<void(HWND)>& act) {
            int turns = 0;
            ui::ScopedModalScript script([&](HWND dialog) {
              if (ui::dialog_template_id(dialog) != c.dialog) return false;
              // A dialog that waits again was not left.
              if (++turns > 1) return false;
              if (c.shown) shown.push_back(c.shown(page, dialog));
              act(dialog);
              return true;
            });
            EXPECT_TRUE(ui::click(GetDlgItem(page, c.button)));
            EXPECT_EQ(turns, 1);
          };
          for (const Way* way : ways) {
            SCOPED_TRACE(way->name);
            vplat::clear_message_boxes();
            open([&](HWND dialog) {
              if (c.change) c.change(dialog);
              if (way->button && !GetDlgItem(dialog, way->button)) {
                // (About has no Cancel button.)
                EXPECT_TRUE(ui::press(VK_ESCAPE));
              } else {
                way->leave(dialog, c.ok);
              }
            });
            for (const auto& box : vplat::message_boxes()) ADD_FAILURE() << "message: " << vplat::to_utf8(box.text);
            EXPECT_TRUE(ui::unscripted_dialogs().empty());
            ui::clear_unscripted_dialogs();
          }
          if (c.shown) open([&](HWND) { EXPECT_TRUE(ui::press(VK_ESCAPE)); });
        },
        click_button(u"OK"),
    });
    HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
    EXPECT_EQ(ApplicationSheet(printer, nullptr, devmode), IDOK);
    ClosePrinter(printer);
    EXPECT_EQ(steps.done(), 2u);
    return shown;
  }
};

TEST_F(DialogLeavingTest, EveryDialogIsLeftEachWayAndOnlyOkKeepsItsChange) {
  const auto text_of = [](int id) {
    return [id](HWND, HWND dialog) { return window_text(GetDlgItem(dialog, id)); };
  };
  const auto check_of = [](int id) {
    return [id](HWND, HWND dialog) { return CheckText(dialog, id); };
  };
  const DialogCase cases[] = {
      {"Page Layout", nullptr, 1352, 529, kOk, nullptr,
       [](HWND dialog) { EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1514))); }, check_of(1514), true},
      {"Add Favorite", nullptr, 1355, 929, kOk, nullptr,
       [](HWND dialog) { EXPECT_TRUE(ui::type(GetDlgItem(dialog, 1698), u"Leaving")); },
       [](HWND page, HWND) { return ComboRows(GetDlgItem(page, 1013)); }, false},
      {"Organize Favorites", nullptr, 1356, 930, kOk, nullptr,
       [](HWND dialog) { EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1709))); },
       [](HWND page, HWND) { return ComboRows(GetDlgItem(page, 1013)); }, true, true},
      {"Manual Feed", u"Paper Source", 1006, 3460, kOk,
       [](HWND page) { EXPECT_TRUE(ui::choose(GetDlgItem(page, 1016), u"MP Tray")); },
       [](HWND dialog) { EXPECT_TRUE(ui::choose(GetDlgItem(dialog, 3464), u"Thick")); }, text_of(3464), true},
      {"Auto Select", u"Paper Source", 1008, 3490, kOk,
       [](HWND page) { EXPECT_TRUE(ui::choose(GetDlgItem(page, 1016), u"Auto Select")); },
       [](HWND dialog) { EXPECT_TRUE(ui::choose(GetDlgItem(dialog, 3492), u"Labels")); }, text_of(3492), true},
      {"Source Options", u"Paper Source", 1001, 509, kOk, nullptr,
       [](HWND dialog) { EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1211))); }, check_of(1211), true},
      {"New Watermark", u"Watermarks", 1358, 525, 1408, nullptr,
       [](HWND dialog) { EXPECT_TRUE(ui::type(GetDlgItem(dialog, 1388), u"Leaving")); },
       [](HWND page, HWND) { return ListRows(GetDlgItem(page, 1361)); }, true, true},
      {"Edit Watermark", u"Watermarks", 1359, 525, 1408,
       [](HWND page) { EXPECT_TRUE(ui::choose(GetDlgItem(page, 1361), u"Draft")); },
       [](HWND dialog) { EXPECT_TRUE(ui::type(GetDlgItem(dialog, 1388), u"LEAVING")); }, text_of(1388), true},
      {"Annotation", u"Watermarks", 1091, 536, kOk, nullptr,
       [](HWND dialog) {
         HWND list = GetDlgItem(dialog, 1578);
         EXPECT_TRUE(ui::choose(list, ListRows(list).substr(0, ListRows(list).find(u'\n'))));
         EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1369)));
       },
       [](HWND, HWND dialog) { return ListRows(GetDlgItem(dialog, 1578)); }, true},
      {"Font Options", u"Other Settings", 3311, 869, kOk, nullptr,
       [](HWND dialog) { EXPECT_TRUE(ui::click(GetDlgItem(dialog, 3140))); }, check_of(3140), true},
      {"About", u"Other Settings", 3312, 510, kOk, nullptr, nullptr, nullptr, false},
      {"Delayed Print", nullptr, 3833, 3377, kOk,
       [](HWND page) { EXPECT_TRUE(ui::choose(GetDlgItem(page, 1699), u"Delayed Print")); },
       [](HWND dialog) { EXPECT_TRUE(ui::type(GetDlgItem(dialog, 3371), u"7")); }, text_of(3371), true},
  };
  std::vector<const Way*> cancelling, keeping;
  for (const Way& way : Ways()) (way.keeps ? keeping : cancelling).push_back(&way);
  Bytes untouched = DriverDevmode();
  ASSERT_FALSE(untouched.empty());
  {
    SheetSteps steps({click_button(u"OK")});
    HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
    EXPECT_EQ(ApplicationSheet(printer, nullptr, untouched), IDOK);
    ClosePrinter(printer);
  }
  for (const DialogCase& c : cases) {
    if (!kEveryDialog && !c.sampled) continue;
    SCOPED_TRACE(c.name);
    // The sheet's settings after the steps on the page alone.
    Bytes before = untouched;
    if (c.prepare) LeaveEachWay(c, {}, before);
    Bytes devmode = untouched;
    const auto shown = LeaveEachWay(c, cancelling, devmode);
    // Each opening showed what the first did: nothing the user changed and
    // then left without OK stayed.
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(vplat::to_utf8(shown[i]), vplat::to_utf8(shown[0])) << i;
    EXPECT_BYTES_EQ(before, devmode);
    if (!c.change || !kEveryDialog) continue;
    Bytes kept = untouched;
    const auto after_ok = LeaveEachWay(c, keeping, kept);
    ASSERT_EQ(after_ok.size(), c.shown ? 2u : 0u);
    if (c.shown) EXPECT_NE(vplat::to_utf8(after_ok[1]), vplat::to_utf8(after_ok[0]));
    EXPECT_EQ(kept != before, c.in_devmode);
  }
}

}  // namespace
}  // namespace vorlui_test
