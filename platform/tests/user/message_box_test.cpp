// Message boxes as modal dialogs: their buttons and what closes them, the
// answers a test queues or its script gives, and the focus leaving the
// owner while a box is up and coming back afterwards.
#include <filesystem>

#include "user_fixture.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

// Runs MessageBoxW to its end without a user. An answer comes from the queue filled by
// answer_message_boxes, from a ScopedModalScript called while the box is open, or from the default
// button when neither settles it. MessageBoxW returns only once the box has closed, so a queue or
// script must be set up before the call, and what a script saw is checked after it.
// vplat::message_boxes keeps a record of the boxes shown, which the tests read back.
class MessageBoxes : public UserTest {};

TEST_F(MessageBoxes, AnswersComeFromTheQueueOrTheDefaultButton) {
  struct Row {
    const char* what;
    UINT type;
    std::vector<int> queued;
    int expected;
  } rows[] = {
      {"OK alone", MB_OK | MB_ICONINFORMATION, {}, IDOK},
      {"OK and Cancel, nothing queued: the default, first button", MB_OKCANCEL, {}, IDOK},
      {"OK and Cancel, Cancel queued", MB_OKCANCEL | MB_ICONWARNING, {IDCANCEL}, IDCANCEL},
      {"Yes and No, No queued", MB_YESNO, {IDNO}, IDNO},
      {"Yes and No, an answer that is no button: the default button", MB_YESNO, {IDCANCEL}, IDYES},
      {"Yes and No with No the default, nothing queued: No", MB_YESNO | MB_DEFBUTTON2, {}, IDNO},
      {"Yes and No with No the default, Yes queued: Yes", MB_YESNO | MB_DEFBUTTON2, {IDYES}, IDYES},
      {"OK and Cancel with Cancel the default, nothing queued: Cancel", MB_OKCANCEL | MB_DEFBUTTON2, {}, IDCANCEL},
      {"an answer that is no button: the second default button", MB_YESNO | MB_DEFBUTTON2, {IDOK}, IDNO},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Emptying the record first keeps each row to exactly one box, so that shown[0] is the one
    // just answered.
    vplat::clear_message_boxes();
    vplat::answer_message_boxes(r.queued);
    EXPECT_EQ(MessageBoxW(nullptr, u"Continue?", u"Printer", r.type), r.expected);
    const auto shown = vplat::message_boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].type, r.type);
    // The record holds the answer given, not the one queued: IDCANCEL queued for a Yes and No box
    // is recorded as IDYES.
    EXPECT_EQ(shown[0].answer, r.expected);
  }
  EXPECT_TRUE(ui::unscripted_dialogs().empty());
}

TEST_F(MessageBoxes, TheKeysAUserPressesCloseTheBoxAsThePlatformDoes) {
  struct Row {
    const char* what;
    UINT type;
    UINT key;
    int expected;
    bool closed_by_key;
  } rows[] = {
      {"Enter presses the default button", MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO, true},
      {"Escape is Cancel", MB_OKCANCEL, VK_ESCAPE, IDCANCEL, true},
      {"Escape closes a box with only OK as OK", MB_OK, VK_ESCAPE, IDOK, true},
      {"Escape does nothing to Yes and No", MB_YESNO, VK_ESCAPE, IDYES, false},
      {"Escape leaves Yes and No to their default, No", MB_YESNO | MB_DEFBUTTON2, VK_ESCAPE, IDNO, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    bool open_after_key = false;
    int turn = 0;
    // The first turn presses the key and returns true to keep the script going. If the box
    // survives, the next turn notes that it is still visible and returns false, which leaves it to
    // its default button. Escape on a Yes and No box goes this way and ends in IDYES.
    ui::ScopedModalScript script([&](HWND box) {
      if (turn++ > 0) {
        open_after_key = IsWindowVisible(box) != FALSE;
        return false;  // the box answers itself
      }
      ui::press(r.key);
      return true;
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"Replace the file?", u"Export", r.type), r.expected);
    // The result alone cannot tell a key that did nothing from one that pressed the default
    // button, so whether the box outlived the key is checked separately.
    EXPECT_EQ(open_after_key, !r.closed_by_key);
  }
}

TEST_F(MessageBoxes, TheBoxIsADialogWithTheTextAndTheButtons) {
  std::vector<std::u16string> seen;
  ui::ScopedModalScript script([&](HWND box) {
    WCHAR text[64];
    GetWindowTextW(box, text, 64);
    seen.push_back(text);
    // Each text found adds its control's window class to the list, and a text not found adds a
    // line naming it, so a failed comparison shows which one was absent.
    for (const char16_t* item : {u"The stored job is gone.", u"Yes", u"No"}) {
      HWND h = ui::find_text(box, item);
      if (!h) {
        seen.push_back(std::u16string(u"missing: ") + item);
        continue;
      }
      WCHAR cls[16];
      GetClassNameW(h, cls, 16);
      seen.push_back(cls);
    }
    // The default button has the focus.
    EXPECT_EQ(GetFocus(), GetDlgItem(box, IDNO));
    std::string error;
    // The picture has to be taken before the click on No, which closes the box.
    EXPECT_TRUE(ui::save_png(box, picture_file("message_box.png"), &error)) << error;
    ui::click(GetDlgItem(box, IDNO));
    return true;
  });
  EXPECT_EQ(MessageBoxW(nullptr, u"The stored job is gone.", u"Stored jobs", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"Stored jobs", u"Static", u"Button", u"Button"}));
}

INT_PTR CALLBACK owner_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    log().name(dialog, "dlg");
    log().name(GetDlgItem(dialog, 1001), "edit");
    // TRUE lets the dialog manager set the focus to the first control that can take it; the test
    // expects that to be the edit control.
    return TRUE;
  }
  if (message == WM_COMMAND) log().add(dialog, message, wParam, lParam);
  return FALSE;
}

TEST_F(MessageBoxes, WhileABoxIsUpTheFocusLeavesItsOwnerAndComesBackAfterwards) {
  HWND dialog = CreateDialogParamW(module(), MAKEINTRESOURCEW(100), nullptr, owner_proc, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  HWND edit = GetDlgItem(dialog, 1001);
  ASSERT_EQ(GetFocus(), edit);
  log().clear_lines();
  ui::ScopedModalScript script([&](HWND box) {
    // The button gets its label only now, after the focus has reached it. The edit control's
    // EN_KILLFOCUS was logged earlier and so names it Button:OK, while the note below says box.ok.
    log().name(GetDlgItem(box, IDOK), "box.ok");
    log().note("owner enabled=" + std::to_string(IsWindowEnabled(dialog)) + " focus=" + log().label(GetFocus()));
    return false;  // answered by its default button
  });
  // The box is owned by the dialog, the top-level window of the control given.
  EXPECT_EQ(MessageBoxW(edit, u"The value is out of range.", u"Printer", MB_ICONWARNING), IDOK);
  // The order matters: the edit control loses the focus first, the script then finds the owner
  // disabled, and EN_SETFOCUS comes once the box is done. A disabled owner could not take the
  // focus back, so it must be enabled again before that.
  expect_lines(
      {
          "dlg WM_COMMAND edit EN_KILLFOCUS focus=Button:OK",
          "note owner enabled=0 focus=box.ok",
          "dlg WM_COMMAND edit EN_SETFOCUS focus=edit",
      },
      log().lines());
  EXPECT_TRUE(IsWindowEnabled(dialog));
  EXPECT_EQ(GetActiveWindow(), dialog);
  // The record keeps the handle that was passed in, here the edit control, even though the dialog
  // is the box's actual owner.
  EXPECT_EQ(vplat::message_boxes().at(0).owner, edit);
}

TEST_F(MessageBoxes, AnOwnerThatIsNoWindowLeavesTheBoxWithoutOne) {
  // This value is expected to belong to no window; the box is still shown and answered, and the
  // record keeps the handle as given.
  HWND stale = reinterpret_cast<HWND>(0x5A5A);
  EXPECT_EQ(MessageBoxW(stale, u"Settings were reset.", u"Printer", MB_OK), IDOK);
  EXPECT_EQ(vplat::message_boxes().at(0).owner, stale);
}

}  // namespace
