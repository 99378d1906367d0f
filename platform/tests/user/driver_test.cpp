// The test driver: finding windows, and acting only where a user could.
#include "user_fixture.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

class Driver : public UserTest {};

// IDCANCEL is the one command that ends the dialog, and it is also the value the dialog returns.
// Escape arrives as that command, so the modal test can close its dialog with a key.
INT_PTR CALLBACK plain_dialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

TEST_F(Driver, FindsWindowsByIdClassOrTextWithoutMnemonicMarks) {
  HWND dialog = CreateDialogParamW(module(), MAKEINTRESOURCEW(100), nullptr, plain_dialog, 0);
  ASSERT_NE(dialog, nullptr);
  ui::Match by_class;
  by_class.class_name = u"eDiT";
  ui::Match radio;
  radio.class_name = u"Button";
  radio.text = u"large";
  ui::Match none;
  // The id and the text are meant not to meet in one control. A finder content with either field
  // alone would return a window here instead of null.
  none.id = 1002;
  none.text = u"Large";
  struct Row {
    const char* what;
    HWND found;
    HWND expected;
  } rows[] = {
      {"by id", ui::find_id(dialog, 1004), GetDlgItem(dialog, 1004)},
      {"by class, without case", ui::find(dialog, by_class), GetDlgItem(dialog, 1001)},
      {"by text without its '&'", ui::find_text(dialog, u"Collate copies"), GetDlgItem(dialog, 1004)},
      {"by text with its '&'", ui::find_text(dialog, u"&More..."), GetDlgItem(dialog, 1005)},
      {"by class and text", ui::find(dialog, radio), GetDlgItem(dialog, 1003)},
      {"every field must match", ui::find(dialog, none), nullptr},
      {"the dialog itself, among all top-level windows", ui::find_text(nullptr, u"Print options"), dialog},
  };
  for (const Row& r : rows) EXPECT_EQ(r.found, r.expected) << r.what;
  // This compares the whole list, so any other top-level window still open would fail it.
  EXPECT_EQ(ui::top_level_windows(), std::vector<HWND>{dialog});
}

TEST_F(Driver, ActsOnlyWhereAUserCould) {
  HWND dialog = CreateDialogParamW(module(), MAKEINTRESOURCEW(100), nullptr, plain_dialog, 0);
  ShowWindow(dialog, SW_SHOW);
  HWND collate = GetDlgItem(dialog, 1004);
  EnableWindow(collate, FALSE);
  EXPECT_FALSE(ui::click(collate));
  EXPECT_FALSE(ui::choose(GetDlgItem(dialog, 1002), u"Medium"));  // no such option
  EXPECT_EQ(IsDlgButtonChecked(dialog, 1004), BST_UNCHECKED);
  // Enabled again before it is hidden, so the next refusals can only come from the hiding.
  EnableWindow(collate, TRUE);
  ShowWindow(collate, SW_HIDE);
  EXPECT_FALSE(ui::click(collate));
  EXPECT_FALSE(ui::type(collate, u"x"));
  ShowWindow(collate, SW_SHOW);
  EXPECT_TRUE(ui::click(collate));
  EXPECT_EQ(IsDlgButtonChecked(dialog, 1004), BST_CHECKED);

  // Behind a modal dialog its owner cannot be reached.
  bool reached = true;
  // The script has to be in place before DialogBoxParamW, which does not return until the inner
  // dialog ends. `reached` starts as true, so a script that never ran fails the test too.
  ui::ScopedModalScript script([&](HWND inner) {
    reached = ui::click(collate);
    // Without this the inner dialog would stay open and DialogBoxParamW would not return.
    ui::press(VK_ESCAPE);
    return inner != nullptr;
  });
  EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(101), dialog, plain_dialog, 0), IDCANCEL);
  EXPECT_FALSE(reached);
  // The earlier click checked the box, so one that got through from behind the modal dialog would
  // have cleared it again.
  EXPECT_EQ(IsDlgButtonChecked(dialog, 1004), BST_CHECKED);
}

}  // namespace
