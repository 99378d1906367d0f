// Dialogs beyond the order of their messages: the result rule, subclassed
// controls, modeless dialogs and their queue, child dialogs in the tab
// order, dialog units, the default button, and failure injection on window
// creation.
#include "user_fixture.h"
#include "vplat/machine.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

class Dialogs : public UserTest {};

// ---------------------------------------------------------------- subclassing

WNDPROC g_edit_proc = nullptr;

// Keeps digits out of the edit box; everything else goes on to it.
LRESULT CALLBACK digit_filter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged before the filtering, so a digit that is held back still shows in the log.
  log().add(hwnd, message, wParam, lParam);
  // Answering here without passing the character on means the edit box does not learn of it, so it
  // sends no EN_UPDATE or EN_CHANGE.
  if (message == WM_CHAR && wParam >= u'0' && wParam <= u'9') return 0;
  // CallWindowProcW is needed instead of a direct call, because the value SetWindowLongPtrW gives
  // back may be a handle and not a plain function address.
  return CallWindowProcW(g_edit_proc, hwnd, message, wParam, lParam);
}

INT_PTR CALLBACK subclassing_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    log().name(dialog, "dlg");
    log().name(GetDlgItem(dialog, 1001), "edit");
    log().name(GetDlgItem(dialog, IDCANCEL), "cancel");
    // Done during WM_INITDIALOG, before the dialog manager sets the focus, so the filter sees the
    // first WM_SETFOCUS. The previous procedure must be kept: digit_filter passes on to it, and
    // the test puts it back later.
    g_edit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(GetDlgItem(dialog, 1001), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(digit_filter)));
  }
  if (message == WM_INITDIALOG || message == WM_COMMAND) log().add(dialog, message, wParam, lParam);
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

TEST_F(Dialogs, ASubclassedControlSeesItsMessagesFirstAndPassesThemOn) {
  // WM_SETFONT, WM_SHOWWINDOW and WM_DESTROY are left out of the watched set, so they are missing
  // from the expected lines although the dialog gets them.
  log().watch({WM_INITDIALOG, WM_COMMAND, WM_CHAR, WM_SETFOCUS, WM_KILLFOCUS});
  std::u16string text;
  int turn = 0;
  // One case per turn of the user. After the third turn the callback answers false, which leaves
  // the dialog to the loop.
  ui::ScopedModalScript script([&](HWND dialog) {
    HWND edit = GetDlgItem(dialog, 1001);
    switch (turn++) {
      case 0:
        EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(digit_filter));
        // Leaves "ab" in the box: the filter takes the 1, and the a replaces the text that was
        // selected when the box got the focus.
        ui::type(edit, u"a1b");
        return true;
      case 1: {
        // SetWindowLongPtrW gives back the procedure it replaces, so the same call that removes
        // the filter also proves that it was still in place.
        const LONG_PTR removed = SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_edit_proc));
        log().note(removed == reinterpret_cast<LONG_PTR>(digit_filter) ? "filter removed" : "another procedure");
        ui::type(edit, u"2");
        WCHAR buffer[32];
        GetWindowTextW(edit, buffer, 32);
        // Copied out now, since the edit box no longer exists when the text is compared after
        // DialogBoxParamW.
        text = buffer;
        return true;
      }
      case 2:
        ui::press(VK_ESCAPE);
        return true;
    }
    return false;
  });
  EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(100), nullptr, subclassing_proc, 0), IDCANCEL);
  // With the filter gone, the 2 leaves no WM_CHAR line and the end no WM_KILLFOCUS line for edit,
  // because digit_filter was what logged them. The notifications to the dialog go on as before.
  expect_lines(
      {
          "dlg WM_INITDIALOG focus=edit",
          "edit WM_SETFOCUS from=null",
          "dlg WM_COMMAND edit EN_SETFOCUS focus=edit",
          "edit WM_CHAR 'a'",
          "dlg WM_COMMAND edit EN_UPDATE",
          "dlg WM_COMMAND edit EN_CHANGE",
          "edit WM_CHAR '1'",  // kept by the filter: no change told
          "edit WM_CHAR 'b'",
          "dlg WM_COMMAND edit EN_UPDATE",
          "dlg WM_COMMAND edit EN_CHANGE",
          "note filter removed",
          "dlg WM_COMMAND edit EN_UPDATE",  // the digit goes straight to the edit box now
          "dlg WM_COMMAND edit EN_CHANGE",
          "dlg WM_COMMAND cancel BN_CLICKED",
          "dlg WM_COMMAND edit EN_KILLFOCUS focus=dlg",
      },
      log().lines());
  // The dialog selected the edit box's text when it gave it the focus, so
  // the first character replaced it.
  EXPECT_EQ(text, u"ab2");
}

// ---------------------------------------------------------------- the result rule

struct RuleRow {
  const char* why;
  UINT message;
  INT_PTR answer;            // what the dialog procedure answers
  // With nullopt the procedure stores nothing, which lets a row see what the dialog manager itself
  // left in DWLP_MSGRESULT.
  std::optional<LONG_PTR> result_set;  // what it stores in DWLP_MSGRESULT first
  LONG_PTR preset;           // DWLP_MSGRESULT before the message is sent
  // What SendMessageW must return to the sender.
  LRESULT expected;
};
// The row being tried. It is null while the dialog is created and after the loop, and rule_proc
// then answers as a plain dialog procedure would.
const RuleRow* g_row = nullptr;

// Plays the row's answer for the row's message. Other messages get TRUE for WM_INITDIALOG and
// FALSE otherwise, so traffic between the rows does not disturb the test.
INT_PTR CALLBACK rule_proc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (!g_row || message != g_row->message) return message == WM_INITDIALOG;
  // Stored before the answer is returned, because the dialog manager reads DWLP_MSGRESULT after
  // the procedure has come back.
  if (g_row->result_set) SetWindowLongPtrW(dialog, DWLP_MSGRESULT, *g_row->result_set);
  return g_row->answer;
}

TEST_F(Dialogs, TheDialogProceduresAnswerAndMsgResultGiveTheMessagesResult) {
  // Where a row answers directly, the stored 9 is a decoy: getting 9 back would mean
  // DWLP_MSGRESULT was used. In the third row the preset 5 must become 0, since nothing is stored
  // and the answer is TRUE.
  const RuleRow rows[] = {
      {"handled notification: DWLP_MSGRESULT", WM_NOTIFY, TRUE, 1, 0, 1},
      {"unhandled notification: the default result, not DWLP_MSGRESULT", WM_NOTIFY, FALSE, 1, 0, 0},
      {"DWLP_MSGRESULT is cleared before each message", WM_NOTIFY, TRUE, std::nullopt, 5, 0},
      {"handled command", WM_COMMAND, TRUE, 7, 0, 7},
      {"handled private message", WM_APP + 5, TRUE, 3, 0, 3},
      {"WM_VKEYTOITEM answers directly", WM_VKEYTOITEM, -2, 9, 0, -2},
      {"WM_CTLCOLORDLG answers directly", WM_CTLCOLORDLG, 0x1234, 9, 0, 0x1234},
      {"WM_INITDIALOG answers directly (FALSE)", WM_INITDIALOG, FALSE, 9, 0, 0},
      {"WM_INITDIALOG answers directly (TRUE)", WM_INITDIALOG, TRUE, 9, 0, 1},
      {"unhandled DM_GETDEFID: the dialog manager's answer, the push button shown as default (the focused one)",
       DM_GETDEFID, FALSE, 9, 0, MAKELONG(1201, DC_HASDEFID)},
  };
  // g_row is still null, so WM_INITDIALOG is answered TRUE and the first tab stop gets the focus.
  // The DM_GETDEFID row relies on this: it expects 1201, the push button with the focus.
  HWND dialog = CreateDialogParamW(module(), MAKEINTRESOURCEW(102), nullptr, rule_proc, 0);
  ASSERT_NE(dialog, nullptr);
  // WM_NOTIFY carries a pointer to an NMHDR in lParam, so a real one is supplied. The other rows
  // get the same pointer, which rule_proc ignores.
  NMHDR header{GetDlgItem(dialog, 1201), 1201, static_cast<UINT>(-201)};
  for (const RuleRow& row : rows) {
    SCOPED_TRACE(row.why);
    g_row = &row;
    // Set anew for each row, so that a result left by the row before cannot decide this one.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, row.preset);
    EXPECT_EQ(SendMessageW(dialog, row.message, 0, reinterpret_cast<LPARAM>(&header)), row.expected);
  }
  // The rows live in this function; clearing the pointer keeps rule_proc from using them once the
  // test has returned.
  g_row = nullptr;
  // DWLP_DLGPROC holds the dialog procedure: replacing it routes the next messages.
  const LONG_PTR old = SetWindowLongPtrW(
      dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(+[](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
        // The new procedure handles a message that rule_proc would answer FALSE, so the 70 below
        // can only come from here.
        if (m != WM_APP + 7) return FALSE;
        SetWindowLongPtrW(d, DWLP_MSGRESULT, 70);
        return TRUE;
      }));
  EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(rule_proc));
  EXPECT_EQ(SendMessageW(dialog, WM_APP + 7, 0, 0), 70);
}

// ---------------------------------------------------------------- modeless dialogs

INT_PTR CALLBACK logging_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Named at WM_SETFONT and not at WM_INITDIALOG, or the first logged line would have no label for
  // the dialog.
  if (message == WM_SETFONT) log().name(dialog, "dlg");
  if (message == WM_INITDIALOG) {
    log().name(GetDlgItem(dialog, 1201), "refresh");
    log().name(GetDlgItem(dialog, IDCANCEL), "close");
  }
  log().add(dialog, message, wParam, lParam);
  return message == WM_INITDIALOG;
}

TEST_F(Dialogs, AModelessDialogShowsAtOnceAndItsPostedMessagesWaitForThePump) {
  // A copy of the shared set, extended by the private message this test posts; kDialogMessages
  // itself stays as it is for the other tests.
  std::set<UINT> watched = kDialogMessages;
  watched.insert(WM_APP + 1);
  log().watch(watched);
  HWND dialog = CreateDialogParamW(module(), MAKEINTRESOURCEW(102), nullptr, logging_proc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetActiveWindow(), dialog);
  // Posting just queues the message. The note written next must therefore stand before WM_APP+1 in
  // the log, which the pump delivers.
  PostMessageW(dialog, WM_APP + 1, 0, 0);
  log().note("posted");
  ui::pump();
  ui::click(GetDlgItem(dialog, 1201));
  // A modeless dialog is ended by DestroyWindow and not by EndDialog. It is done before the
  // comparison, so that WM_DESTROY is part of the log.
  DestroyWindow(dialog);
  expect_lines(
      {
          "dlg WM_SETFONT",
          "dlg WM_INITDIALOG focus=refresh",
          "dlg WM_SHOWWINDOW 1",
          "note posted",
          "dlg WM_APP+1",
          "dlg WM_COMMAND refresh BN_CLICKED",
          "dlg WM_DESTROY",
      },
      log().lines());
}

TEST_F(Dialogs, TabReachesTheControlsOfAChildDialogInItsPlace) {
  HWND dialog = CreateDialogParamW(module(), MAKEINTRESOURCEW(102), nullptr, logging_proc, 0);
  HWND page = CreateDialogParamW(module(), MAKEINTRESOURCEW(104), dialog, logging_proc, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(GetParent(page), dialog);
  // This style makes the search for tab stops go into the page's controls instead of treating the
  // page as a single control.
  EXPECT_TRUE(GetWindowLongPtrW(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  // Hidden controls are passed over by Tab, so the page must be visible for its control to be
  // reached.
  ShowWindow(page, SW_SHOW);
  // logging_proc has run for both dialogs and gave out the same labels each time. They are set
  // again here, with each control looked up in the dialog that owns it.
  log().name(GetDlgItem(dialog, 1201), "refresh");
  log().name(GetDlgItem(dialog, IDCANCEL), "close");
  log().name(GetDlgItem(page, 1401), "inside");
  SetFocus(GetDlgItem(dialog, 1201));
  std::vector<std::string> order;
  // Three stops make the round, so the fourth Tab is back at close: close, inside, refresh, close.
  // The Shift+Tab after the loop then goes back from close to refresh.
  for (int i = 0; i < 4; ++i) {
    ui::press(VK_TAB);
    order.push_back(log().label(GetFocus()));
  }
  ui::press(VK_TAB, true);
  order.push_back(log().label(GetFocus()));
  expect_lines({"close", "inside", "refresh", "close", "refresh"}, order);
}

// ---------------------------------------------------------------- units and buttons

INT_PTR CALLBACK quiet_proc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST_F(Dialogs, TemplateUnitsBecomePixelsByTheDialogFont) {
  HWND dialog = CreateDialogParamW(module(), MAKEINTRESOURCEW(100), nullptr, quiet_proc, 0);
  ASSERT_NE(dialog, nullptr);
  // One base unit is 4 horizontal and 8 vertical dialog units, so mapping this rectangle yields
  // the width and height of the base unit itself, in pixels.
  RECT unit{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(dialog, &unit));
  // The dialog font's base units: about 6 x 13 pixels for 8 points at 96 dpi.
  EXPECT_GE(unit.right, 5);
  // A range and not one value, because the base units come from the metrics of the font in use.
  EXPECT_LE(unit.right, 8);
  EXPECT_GE(unit.bottom, 12);
  EXPECT_LE(unit.bottom, 15);
  RECT client, expected_client{0, 0, 200, 122};
  GetClientRect(dialog, &client);
  // Compared through MapDialogRect and not with fixed pixels, so the check holds for whatever base
  // units the font gives. With 6 x 13, the 200 x 122 units are 300 x 198 pixels.
  MapDialogRect(dialog, &expected_client);
  EXPECT_EQ(client.right, expected_client.right);
  EXPECT_EQ(client.bottom, expected_client.bottom);
  RECT more;
  GetWindowRect(GetDlgItem(dialog, 1005), &more);
  // GetWindowRect answers in screen coordinates. Both corners are converted, hence the count of 2,
  // to compare with the place inside the dialog.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&more), 2);
  // Place and size are each mapped from the template's units.
  RECT expected_more{105, 50, 50, 14};
  // MapDialogRect scales each of the four members on its own, so the last two can carry a width
  // and a height. With a base width of 6, the 50 units of width become 75 pixels.
  MapDialogRect(dialog, &expected_more);
  EXPECT_EQ(more.left, expected_more.left);
  EXPECT_EQ(more.top, expected_more.top);
  EXPECT_EQ(more.right - more.left, expected_more.right);
  EXPECT_EQ(more.bottom - more.top, expected_more.bottom);
  // The caption and the dialog frame lie around the client area.
  RECT window;
  GetWindowRect(dialog, &window);
  EXPECT_EQ(window.right - window.left, client.right + 2 * GetSystemMetrics(SM_CXDLGFRAME));
  EXPECT_EQ(window.bottom - window.top,
            client.bottom + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));
}

TEST_F(Dialogs, ThePushButtonWithTheFocusShowsAsTheDefaultOne) {
  HWND dialog = CreateDialogParamW(module(), MAKEINTRESOURCEW(100), nullptr, quiet_proc, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  // The mask strips the other style bits, leaving the button type to compare.
  auto type = [&](int id) { return GetWindowLongPtrW(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK; };
  // The focus is on the edit box at this point, not on a push button, so the answer is the
  // template's default. The id is in the low word and DC_HASDEFID in the high word.
  EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  struct Row {
    int focus;
    // The button types expected while the control named by focus has the focus. In each row
    // exactly one of the three shows as the default.
    DWORD ok, more, cancel;
  } rows[] = {
      {1005, BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_PUSHBUTTON},  // a push button with the focus
      {1004, BS_DEFPUSHBUTTON, BS_PUSHBUTTON, BS_PUSHBUTTON},  // elsewhere: the dialog's default again
      {IDCANCEL, BS_PUSHBUTTON, BS_PUSHBUTTON, BS_DEFPUSHBUTTON},
      {1001, BS_DEFPUSHBUTTON, BS_PUSHBUTTON, BS_PUSHBUTTON},
  };
  // The order matters: the last row returns the focus to the edit box, so the DM_SETDEFID that
  // follows starts with no push button holding the default look for itself.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.focus);
    SetFocus(GetDlgItem(dialog, r.focus));
    EXPECT_EQ(type(IDOK), r.ok);
    EXPECT_EQ(type(1005), r.more);
    EXPECT_EQ(type(IDCANCEL), r.cancel);
  }
  // DM_SETDEFID moves the default: Enter from the check box now presses Cancel.
  SendMessageW(dialog, DM_SETDEFID, IDCANCEL, 0);
  // Both the stored id and the look must change: Cancel takes on the default style and OK loses
  // it.
  EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
  EXPECT_EQ(type(IDCANCEL), BS_DEFPUSHBUTTON);
  EXPECT_EQ(type(IDOK), BS_PUSHBUTTON);
}

TEST_F(Dialogs, ItemsAreFoundByIdAndTheirTextsAndChecksSet) {
  HWND dialog = CreateDialogParamW(module(), MAKEINTRESOURCEW(100), nullptr, quiet_proc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, 1004)), 1004);
  // Cleared first, so that the code read below is known to come from the failing GetDlgItem.
  SetLastError(0);
  EXPECT_EQ(GetDlgItem(dialog, 4711), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
  // The ANSI text goes through the machine's code page (1252: 0xE9 is e acute).
  EXPECT_TRUE(SetDlgItemTextA(dialog, 1001, "Caf\xE9"));
  WCHAR text[8];
  // The count leaves out the terminator. With room for 3 below, 2 characters are copied and the
  // text still ends properly.
  EXPECT_EQ(GetDlgItemTextW(dialog, 1001, text, 8), 4u);
  EXPECT_EQ(std::u16string(text), u"Caf\u00E9");
  EXPECT_EQ(GetDlgItemTextW(dialog, 1001, text, 3), 2u);
  EXPECT_EQ(std::u16string(text), u"Ca");
  // Clears the whole range from 1002 to 1003 and then checks the last argument, 1003.
  CheckRadioButton(dialog, 1002, 1003, 1003);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 1002), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 1003), BST_CHECKED);
  CheckDlgButton(dialog, 1004, BST_CHECKED);
  // Read back by message to the control, so the check does not rest on IsDlgButtonChecked alone.
  EXPECT_EQ(SendDlgItemMessageW(dialog, 1004, BM_GETCHECK, 0, 0), BST_CHECKED);
  // Push buttons have no check.
  CheckDlgButton(dialog, 1005, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 1005), BST_UNCHECKED);
}

// ---------------------------------------------------------------- failure injection

INT_PTR CALLBACK counting_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Creation may fail before WM_INITDIALOG, so the label has to be given here for the WM_DESTROY
  // line to carry it.
  if (message == WM_SETFONT) log().name(dialog, "dlg");
  log().add(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) return TRUE;
  return FALSE;
}

TEST_F(Dialogs, AFailedWindowCreationFailsTheDialogAndLeavesNoWindow) {
  struct Row {
    const char* why;
    const char* function;
    // Calls of the function let through before one fails. With 3, the dialog window and two
    // controls are made, and the fourth CreateWindowExW, for the third control, fails.
    int skip;
    std::vector<std::string> lines;
  } rows[] = {
      {"the call itself", "DialogBoxParamW", 0, {}},
      {"the dialog window", "CreateWindowExW", 0, {}},
      {"the third control: the dialog is destroyed before WM_INITDIALOG", "CreateWindowExW", 3,
       {"dlg WM_SETFONT", "dlg WM_DESTROY"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    log().clear();
    // Armed for one failure and bound to this pass of the loop, so no row inherits the failure of
    // another.
    vplat::ScopedFailure failure(r.function, ERROR_NOT_ENOUGH_MEMORY, 1, r.skip);
    SetLastError(0);
    // A modal dialog that cannot be made gives -1, which is none of the ids that counting_proc's
    // dialog could end with.
    EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(100), nullptr, counting_proc, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    expect_lines(r.lines, log().lines());
    // Also covers the third row, where the dialog window and two controls already existed and had
    // to be taken down again.
    EXPECT_TRUE(ui::top_level_windows().empty());
  }
  {
    // A modeless creation reports the same failure as a null handle instead of -1. The block ends
    // the failure before the check of the missing template below.
    vplat::ScopedFailure failure("CreateDialogParamW", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(CreateDialogParamW(module(), MAKEINTRESOURCEW(102), nullptr, counting_proc, 0), nullptr);
  }
  SetLastError(0);
  // Nothing is injected here: the error comes from looking for template 999, and no dialog window
  // is made.
  EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(999), nullptr, counting_proc, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

// A failure armed for one template fails its dialogs as a missing template
// does, modal or not, and no other template's.
TEST_F(Dialogs, AFailureOfOneTemplateLeavesTheOthersAlone) {
  // Given just the template's name, it stays in force for more than one call: both the modal and
  // the modeless attempt below must fail.
  vplat::ScopedFailure failure("DialogTemplate/100");
  SetLastError(0);
  EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(100), nullptr, counting_proc, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(CreateDialogParamW(module(), MAKEINTRESOURCEW(100), nullptr, counting_proc, 0), nullptr);
  EXPECT_TRUE(ui::top_level_windows().empty());
  // Made while the failure is still armed, which shows that it is tied to template 100 and not to
  // dialog creation as a whole.
  HWND other = CreateDialogParamW(module(), MAKEINTRESOURCEW(102), nullptr, quiet_proc, 0);
  EXPECT_NE(other, nullptr);
  DestroyWindow(other);
}

TEST_F(Dialogs, DsNoFailCreateKeepsTheDialogWithoutTheControlThatFailed) {
  // Lets two creations through, the dialog window and control 1301, and fails the third, control
  // 1302. Without DS_NOFAILCREATE the whole dialog would fail, as it does for template 100 above.
  vplat::ScopedFailure failure("CreateWindowExW", ERROR_NOT_ENOUGH_MEMORY, 1, 2);
  HWND dialog = CreateDialogParamW(module(), MAKEINTRESOURCEW(103), nullptr, quiet_proc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(GetDlgItem(dialog, 1301), nullptr);
  EXPECT_EQ(GetDlgItem(dialog, 1302), nullptr);
}

// ---------------------------------------------------------------- ending

// Cancel ends the dialog by EndDialog, or by destroying it when the dialog
// was made with 1.
INT_PTR CALLBACK ending_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Keeps the creation parameter with the window, so the later WM_COMMAND can tell which way of
  // ending was asked for.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    // The window is gone when this returns, while the modal loop is still running further up the
    // stack. The loop has to notice this and give the owner back its state.
    if (GetWindowLongPtrW(dialog, DWLP_USER) == 1) DestroyWindow(dialog);
    else EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

TEST_F(Dialogs, AModalDialogGoneByEitherWayGivesItsOwnerTheActivationAndTheFocus) {
  // Visible and active from the start, so that there is an activation and a focus to give back.
  const HWND owner = make_window("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 0, {0, 0, 400, 300});
  ASSERT_EQ(GetActiveWindow(), owner);
  struct Case {
    const char* way;
    LPARAM destroy;
  } cases[] = {{"EndDialog", 0}, {"DestroyWindow in its own handler", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    ui::ScopedModalScript script([](HWND dialog) { return ui::click(GetDlgItem(dialog, IDCANCEL)); });
    // The return value is left unchecked, as the two ways need not give the same one; the state of
    // the owner is what both must share.
    DialogBoxParamW(module(), MAKEINTRESOURCEW(100), owner, ending_proc, c.destroy);
    // The owner is disabled while the modal dialog runs. It must be enabled again after the first
    // case, or the second would start from a different state.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), owner);
  }
}

TEST_F(Dialogs, EndDialogRefusesAWindowThatIsNoDialog) {
  const HWND plain = make_window("plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 0, {0, 0, 200, 100});
  SetLastError(0);
  // A refused call must have no side effect: the checks below make sure the window was neither
  // hidden nor deactivated.
  EXPECT_FALSE(EndDialog(plain, 1));
  EXPECT_EQ(GetLastError(), ERROR_WINDOW_NOT_DIALOG);
  EXPECT_TRUE(IsWindowVisible(plain));
  EXPECT_EQ(GetActiveWindow(), plain);
}

// ---------------------------------------------------------------- keyboard cues

TEST_F(Dialogs, TheFirstNavigationKeyShowsTheFocusCueThroughTheWholeDialog) {
  // The last input is the mouse's.
  ui::click(make_window("clicked", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 0, {0, 0, 100, 100}));
  log().watch({WM_CHANGEUISTATE, WM_UPDATEUISTATE});
  // The cues are settled at creation from the kind of the last input, which is why the mouse click
  // has to come before this call.
  HWND dialog = CreateDialogParamW(module(), MAKEINTRESOURCEW(102), nullptr, logging_proc, 0);
  ASSERT_NE(dialog, nullptr);
  HWND refresh = GetDlgItem(dialog, 1201);
  // Made after the mouse (no key yet): both cues hidden, the controls as their dialog.
  EXPECT_EQ(SendMessageW(dialog, WM_QUERYUISTATE, 0, 0), UISF_HIDEFOCUS | UISF_HIDEACCEL);
  EXPECT_EQ(SendMessageW(refresh, WM_QUERYUISTATE, 0, 0), UISF_HIDEFOCUS | UISF_HIDEACCEL);
  // Drops the lines but keeps the labels: logging_proc named the dialog during creation, and the
  // expected lines still call it dlg.
  log().clear_lines();
  // The first Tab causes a change and an update. The second causes a change alone, because the
  // focus cue is already shown and nothing is left to pass on to the controls.
  ui::press(VK_TAB);
  ui::press(VK_TAB);
  // The procedure sees the change and the update; the controls the update.
  expect_lines({"dlg WM_CHANGEUISTATE", "dlg WM_UPDATEUISTATE", "dlg WM_CHANGEUISTATE"}, log().lines());
  // Tab reveals the focus cue and leaves the underlined access keys hidden, so one of the two
  // flags remains.
  EXPECT_EQ(SendMessageW(dialog, WM_QUERYUISTATE, 0, 0), UISF_HIDEACCEL);
  EXPECT_EQ(SendMessageW(refresh, WM_QUERYUISTATE, 0, 0), UISF_HIDEACCEL);
  // A child made later starts with its parent's cues.
  HWND later = CreateWindowExW(0, u"Button", u"Later", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, dialog, nullptr,
                               nullptr, nullptr);
  EXPECT_EQ(SendMessageW(later, WM_QUERYUISTATE, 0, 0), UISF_HIDEACCEL);
  DestroyWindow(dialog);

  // A dialog made after a key shows its cues from the start.
  HWND again = CreateDialogParamW(module(), MAKEINTRESOURCEW(102), nullptr, quiet_proc, 0);
  // Zero means that neither cue is hidden. The presses of Tab above were the last input before
  // this dialog was made.
  EXPECT_EQ(SendMessageW(again, WM_QUERYUISTATE, 0, 0), 0);
  DestroyWindow(again);
}

// ---------------------------------------------------------------- calls of a dialog's own loop

TEST_F(Dialogs, IsDialogMessageHandlesTheKeysOfItsDialogAndDeliversTheRest) {
  HWND dialog = CreateDialogParamW(module(), MAKEINTRESOURCEW(102), nullptr, logging_proc, 0);
  // A window that does not belong to the dialog, used as the target of the message that
  // IsDialogMessageW must leave alone.
  HWND other = make_window("other", WS_OVERLAPPEDWINDOW, nullptr, 0, {0, 0, 100, 100});
  HWND refresh = GetDlgItem(dialog, 1201), close = GetDlgItem(dialog, IDCANCEL);
  SetFocus(refresh);
  // Built by hand in place of a message from the queue. It is addressed to the control with the
  // focus, as a real key press would be.
  MSG tab{refresh, WM_KEYDOWN, VK_TAB, 1, 0, {}, 0};
  EXPECT_TRUE(IsDialogMessageW(dialog, &tab));
  EXPECT_EQ(GetFocus(), close);
  std::set<UINT> watched = kDialogMessages;
  watched.insert(WM_APP + 2);
  log().watch(watched);
  log().clear_lines();
  MSG app{dialog, WM_APP + 2, 0, 0, 0, {}, 0};
  // TRUE says the message has been dealt with, here by delivering it to the dialog. A loop must
  // not dispatch it a second time.
  EXPECT_TRUE(IsDialogMessageW(dialog, &app));
  MSG elsewhere{other, WM_APP + 2, 0, 0, 0, {}, 0};
  // FALSE leaves the message to the caller's loop; it is not delivered by this call, so the log
  // below holds a single line.
  EXPECT_FALSE(IsDialogMessageW(dialog, &elsewhere));
  EXPECT_FALSE(IsDialogMessageW(dialog, nullptr));
  expect_lines({"dlg WM_APP+2"}, log().lines());
}

TEST_F(Dialogs, TheNextTabStopAndGroupItemAreThoseTheKeysReach) {
  HWND dialog = CreateDialogParamW(module(), MAKEINTRESOURCEW(100), nullptr, quiet_proc, 0);
  ASSERT_NE(dialog, nullptr);
  auto item = [&](int id) { return GetDlgItem(dialog, id); };
  // The calls are made while the array is filled, not in the loop, so all the answers belong to
  // one state of the dialog. The last row finds its expected window by its place after 1006 in the
  // window order, not by an id.
  struct Case {
    const char* what;
    HWND answer;
    HWND expected;
  } cases[] = {
      {"the first tab stop", GetNextDlgTabItem(dialog, nullptr, FALSE), item(1001)},
      {"after the edit box", GetNextDlgTabItem(dialog, item(1001), FALSE), item(1002)},
      {"before the edit box, round to the end", GetNextDlgTabItem(dialog, item(1001), TRUE), item(IDCANCEL)},
      {"the radio group onwards", GetNextDlgGroupItem(dialog, item(1002), FALSE), item(1003)},
      {"the radio group round to its start", GetNextDlgGroupItem(dialog, item(1003), FALSE), item(1002)},
      {"a group's next control, a tab stop or not", GetNextDlgGroupItem(dialog, item(1004), FALSE), item(1005)},
      // The etched line after the disabled text ends the group.
      {"back round to the group's last usable control", GetNextDlgGroupItem(dialog, item(1004), TRUE),
       GetWindow(item(1006), GW_HWNDNEXT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.answer, c.expected);
  }
  SetLastError(0);
  // A null dialog is an error with a code of its own, unlike the null control in the first row,
  // which asks for the search to start at the beginning.
  EXPECT_EQ(GetNextDlgTabItem(nullptr, nullptr, FALSE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Dialogs, ItemNumbersAreReadAndWrittenAsText) {
  HWND dialog = CreateDialogParamW(module(), MAKEINTRESOURCEW(100), nullptr, quiet_proc, 0);
  ASSERT_NE(dialog, nullptr);
  // The rows test the edges of both readings. Unsigned, 4294967295 is the largest UINT and one
  // more fails; signed, 2147483648 is one too many while -2147483648 still fits and comes back as
  // 0x80000000. A failed row gives 0.
  struct Case {
    const char16_t* text;
    BOOL is_signed;
    BOOL translated;
    UINT value;
  } cases[] = {
      {u"42", FALSE, TRUE, 42},
      {u"  7 ", FALSE, TRUE, 7},
      {u"-12", TRUE, TRUE, static_cast<UINT>(-12)},
      {u"-12", FALSE, FALSE, 0},
      {u"4294967295", FALSE, TRUE, 4294967295u},
      {u"4294967296", FALSE, FALSE, 0},
      {u"2147483648", TRUE, FALSE, 0},
      {u"-2147483648", TRUE, TRUE, 0x80000000u},
      {u"12ab", FALSE, FALSE, 0},
      {u"", FALSE, FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.text));
    SetDlgItemTextW(dialog, 1001, c.text);
    // Starts as 2, neither TRUE nor FALSE, so the comparison fails if GetDlgItemInt does not write
    // to it. The flag is needed because a value of 0 alone does not tell a failure from the text
    // 0.
    BOOL translated = 2;
    EXPECT_EQ(GetDlgItemInt(dialog, 1001, &translated, c.is_signed), c.value);
    EXPECT_EQ(translated, c.translated);
  }
  WCHAR text[16] = {};
  // The same 32 bits are written twice, and the last argument alone decides the text: -5 when
  // signed, and 4294967296 - 5 = 4294967291 when not.
  EXPECT_TRUE(SetDlgItemInt(dialog, 1001, static_cast<UINT>(-5), TRUE));
  GetDlgItemTextW(dialog, 1001, text, 16);
  EXPECT_EQ(std::u16string(text), u"-5");
  EXPECT_TRUE(SetDlgItemInt(dialog, 1001, static_cast<UINT>(-5), FALSE));
  GetDlgItemTextW(dialog, 1001, text, 16);
  EXPECT_EQ(std::u16string(text), u"4294967291");
  // Starts as TRUE, so that the FALSE expected below must have been written by the call for the
  // missing control.
  BOOL translated = TRUE;
  SetLastError(0);
  EXPECT_EQ(GetDlgItemInt(dialog, 4242, &translated, FALSE), 0u);
  EXPECT_FALSE(translated);
  EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
}

}  // namespace
