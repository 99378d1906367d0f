// Combo boxes: the notifications a user's actions make, in the platform's
// order; the edit part; the CB_ messages and their error answers; and the
// owner-drawn combo box, measured before WM_INITDIALOG and drawing its items
// through WM_DRAWITEM into pixels.
#include <variant>

#include "every_control.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

// SetUp opens a new dialog for each test, and item() looks controls up in whatever dialog_ holds
// now. A test may therefore destroy the dialog and put another in dialog_, and the helpers go on
// working.
class ComboBoxes : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    dialog_ = open_every_control(module());
    ASSERT_NE(dialog_, nullptr);
  }
  HWND item(int id) const { return GetDlgItem(dialog_, id); }
  // The open list of a combo box: its "ComboLBox" pop-up.
  static HWND open_list() {
    // A closed combo box can keep its list window hidden, so the class name alone isn't enough and
    // visibility is checked too. The names are compared without regard to case, as window classes
    // are. With no list open the answer is null, which the tests use to prove that a list has
    // closed.
    for (HWND h : ui::top_level_windows()) {
      WCHAR cls[32] = {};
      GetClassNameW(h, cls, 32);
      if (lstrcmpiW(cls, u"ComboLBox") == 0 && IsWindowVisible(h)) return h;
    }
    return nullptr;
  }
  HWND dialog_ = nullptr;
};

TEST_F(ComboBoxes, AUsersActionsTellTheParentInThePlatformsOrder) {
  HWND source = item(kSource);
  struct Row {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> lines;
    int selection_after;
  } rows[] = {
      {"a mouse pick: the click focuses and opens the list, the pick closes it",
       [&] { EXPECT_TRUE(ui::choose(source, u"Tray 2")); },
       {"dlg WM_COMMAND source CBN_SETFOCUS focus=source", "dlg WM_COMMAND source CBN_DROPDOWN",
        "dlg WM_COMMAND source CBN_SELENDOK", "dlg WM_COMMAND source CBN_CLOSEUP", "dlg WM_COMMAND source CBN_SELCHANGE"},
       2},
      {"picking the item that is already selected still tells the change",
       [&] {
         SetFocus(source);
         // The focus is set first and the log cleared after it, so CBN_SETFOCUS stays out of the
         // expected lines. The mouse pick above doesn't do this and therefore expects that notice.
         log().clear_lines();
         EXPECT_TRUE(ui::choose(source, u"Automatic"));
       },
       {"dlg WM_COMMAND source CBN_DROPDOWN", "dlg WM_COMMAND source CBN_SELENDOK",
        "dlg WM_COMMAND source CBN_CLOSEUP", "dlg WM_COMMAND source CBN_SELCHANGE"},
       0},
      {"the Down key on the closed box: the choice is final at once",
       [&] {
         SetFocus(source);
         log().clear_lines();
         // On the closed box CBN_SELENDOK comes before CBN_SELCHANGE, with no drop-down or
         // close-up around them. With the list open, in the F4 row, the change is told first and
         // the acceptance only at Enter.
         ui::press(VK_DOWN);
       },
       {"dlg WM_COMMAND source CBN_SELENDOK", "dlg WM_COMMAND source CBN_SELCHANGE"},
       1},
      {"the Up key on the first item changes nothing and tells nothing",
       [&] {
         SetFocus(source);
         log().clear_lines();
         // The loop has selected item 0, so there is nothing above to move to.
         ui::press(VK_UP);
       },
       {},
       0},
      {"F4 opens, Down moves within the open list, Enter takes the choice (not the dialog's OK)",
       [&] {
         SetFocus(source);
         log().clear_lines();
         ui::press(VK_F4);
         ui::press(VK_DOWN);
         // The dialog has a default action for Enter too. The visibility check at the end of the
         // loop would fail if the key closed the dialog instead of the list.
         ui::press(VK_RETURN);
       },
       {"dlg WM_COMMAND source CBN_DROPDOWN", "dlg WM_COMMAND source CBN_SELCHANGE",
        "dlg WM_COMMAND source CBN_SELENDOK", "dlg WM_COMMAND source CBN_CLOSEUP"},
       1},
      {"Escape cancels the open list: the selection it had comes back and is told",
       [&] {
         SetFocus(source);
         log().clear_lines();
         ui::press(VK_F4);
         // Each Down tells a change, 0 to 1 and then 1 to 2. Escape goes back to 0, which is why a
         // third CBN_SELCHANGE follows the close-up.
         ui::press(VK_DOWN);
         ui::press(VK_DOWN);
         ui::press(VK_ESCAPE);
       },
       {"dlg WM_COMMAND source CBN_DROPDOWN", "dlg WM_COMMAND source CBN_SELCHANGE", "dlg WM_COMMAND source CBN_SELCHANGE",
        "dlg WM_COMMAND source CBN_SELENDCANCEL", "dlg WM_COMMAND source CBN_CLOSEUP",
        "dlg WM_COMMAND source CBN_SELCHANGE"},
       0},
      {"the focus leaving the closed box: the kill-focus notice already sees the new focus",
       [&] {
         SetFocus(source);
         log().clear_lines();
         // The box was never opened, so CBN_SELENDCANCEL comes without a CBN_CLOSEUP.
         SetFocus(item(kName));
       },
       {"dlg WM_COMMAND source CBN_SELENDCANCEL", "dlg WM_COMMAND source CBN_KILLFOCUS focus=name"},
       0},
      {"the focus leaving while the list is open closes it as cancelled",
       [&] {
         SetFocus(source);
         ui::press(VK_F4);
         // Cleared only once the list is open, so the lines begin with what the click elsewhere
         // causes. CBN_SELCHANGE is expected although the selection stays at 0.
         log().clear_lines();
         ui::click(item(kName));
       },
       {"dlg WM_COMMAND source CBN_SELENDCANCEL", "dlg WM_COMMAND source CBN_CLOSEUP",
        "dlg WM_COMMAND source CBN_SELCHANGE", "dlg WM_COMMAND source CBN_KILLFOCUS focus=name"},
       0},
      {"the program's CB_SETCURSEL and WM_SETTEXT tell nothing",
       [&] {
         // Selecting item 3 first makes sure that the final 1 comes from the text: "tray 1" finds
         // the item "Tray 1" in spite of its case and selects it.
         SendMessageW(source, CB_SETCURSEL, 3, 0);
         EXPECT_TRUE(SetWindowTextW(source, u"tray 1"));
       },
       {},
       1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Every row starts with item 0 selected and the focus on another control, whatever the row
    // before left behind. The log is cleared after both steps, so neither shows in the row's
    // lines.
    SendMessageW(source, CB_SETCURSEL, 0, 0);
    SetFocus(item(kName));
    log().watch({WM_COMMAND});
    log().clear_lines();
    r.act();
    // The control that gives up or takes the focus may send the dialog WM_COMMAND as well, so only
    // the lines about the combo box are compared.
    expect_lines(r.lines, lines_about({"source"}));
    EXPECT_EQ(SendMessageW(source, CB_GETCURSEL, 0, 0), r.selection_after);
    EXPECT_EQ(open_list(), nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog_)) << "the dialog's keys went to the combo box's list";
  }
}

TEST_F(ComboBoxes, TheEditPartIsAnEditChildWhoseTypingIsToldAsEditChanges) {
  HWND form = item(kForm);
  // GetDlgItem finds a child by id under any parent window, not just a dialog. 1001 is the id a
  // combo box gives its edit part.
  HWND edit = GetDlgItem(form, 1001);
  ASSERT_NE(edit, nullptr);
  WCHAR cls[16] = {};
  GetClassNameW(edit, cls, 16);
  EXPECT_EQ(std::u16string(cls), u"Edit");
  log().watch({WM_COMMAND});
  // Asks the combo box and not its edit child, so the rows also prove that the two agree on the
  // text.
  auto text = [&] {
    WCHAR t[32] = {};
    GetWindowTextW(form, t, 32);
    return std::u16string(t);
  };
  struct Row {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> lines;
    std::u16string text_after;
  } rows[] = {
      {"typing into the box: the edit part's text, selected when the focus came, is replaced",
       [&] { ui::type(form, u"A5"); },
       {"dlg WM_COMMAND form CBN_SETFOCUS focus=Edit:Letter", "dlg WM_COMMAND form CBN_EDITUPDATE",
        "dlg WM_COMMAND form CBN_EDITCHANGE", "dlg WM_COMMAND form CBN_EDITUPDATE", "dlg WM_COMMAND form CBN_EDITCHANGE"},
       u"A5"},
      {"CB_LIMITTEXT limits what is typed",
       [&] {
         // A and B each make an update and a change, and C is refused without a notice, which
         // leaves "AB". The limit stays on the box for the later rows, yet the mouse pick still
         // puts in the five letters of "Legal": it bounds typing, not text taken from an item.
         SendMessageW(form, CB_LIMITTEXT, 2, 0);
         ui::type(edit, u"ABC");
       },
       {"dlg WM_COMMAND form CBN_SETFOCUS focus=Edit:Letter", "dlg WM_COMMAND form CBN_EDITUPDATE",
        "dlg WM_COMMAND form CBN_EDITCHANGE", "dlg WM_COMMAND form CBN_EDITUPDATE", "dlg WM_COMMAND form CBN_EDITCHANGE"},
       u"AB"},
      {"CB_SETCURSEL puts the item's text in the edit part without telling",
       [&] { SendMessageW(form, CB_SETCURSEL, 3, 0); },
       {},
       u"A3"},
      {"a mouse pick puts the item's text in the edit part as no edit change",
       [&] { EXPECT_TRUE(ui::choose(form, u"Legal")); },
       {"dlg WM_COMMAND form CBN_SETFOCUS focus=Edit:Letter", "dlg WM_COMMAND form CBN_DROPDOWN",
        "dlg WM_COMMAND form CBN_SELENDOK", "dlg WM_COMMAND form CBN_CLOSEUP", "dlg WM_COMMAND form CBN_SELCHANGE"},
       u"Legal"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Item 1 is "Letter", the text the focus notices show for the edit part. It also replaces
    // whatever the last row typed.
    SendMessageW(form, CB_SETCURSEL, 1, 0);
    SetFocus(item(kName));
    log().clear_lines();
    r.act();
    expect_lines(r.lines, lines_about({"form"}));
    EXPECT_EQ(text(), r.text_after);
  }
  // The focus leaves from the edit part: the combo box tells its kill focus.
  SetFocus(edit);
  log().clear_lines();
  // The window losing the focus is the edit child, but the notices carry the combo box's name: the
  // parent hears of the box as a whole.
  SetFocus(item(kName));
  expect_lines({"dlg WM_COMMAND form CBN_SELENDCANCEL", "dlg WM_COMMAND form CBN_KILLFOCUS focus=name"},
               lines_about({"form"}));
}

// An owner that fills its list anew as it opens, one item fewer: the user
// clicks the item where the open list shows it.
TEST_F(ComboBoxes, AChoiceClicksTheItemWhereTheOpenedListShowsIt) {
  register_test_window();
  HWND page = make_window("page", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 300, 200});
  HWND combo = CreateWindowExW(0, u"ComboBox", nullptr, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 10,
                               10, 120, 150, page, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(7)), nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  for (const char16_t* text : {u"Off", u"2 x 2", u"3 x 3"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  set_hook([&](HWND hwnd, UINT m, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    // Deletes the first item while the list is opening. "2 x 2" moves from index 1 to 0, so a
    // click aimed by the positions before the opening would land on "3 x 3".
    if (hwnd == page && m == WM_COMMAND && HIWORD(wParam) == CBN_DROPDOWN) SendMessageW(combo, CB_DELETESTRING, 0, 0);
    return std::nullopt;
  });
  EXPECT_TRUE(ui::choose(combo, u"2 x 2"));
  char16_t text[16] = {};
  // The text is read through the current selection because the indexes have shifted; comparing an
  // index would not show which item was hit.
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(SendMessageW(combo, CB_GETCURSEL, 0, 0)),
               reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), u"2 x 2");
  // An item the opening takes away is not chosen, and the list closes.
  SendMessageW(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"Off"));
  // "Off" is back at index 0 when the choice begins, but the hook is still set and deletes it
  // again during the drop-down, so there is no such item left to click.
  EXPECT_FALSE(ui::choose(combo, u"Off"));
  EXPECT_EQ(open_list(), nullptr);
  // The hook holds references to page and combo, which end with this function, so it must be gone
  // before teardown sends more messages.
  set_hook(nullptr);
}

TEST_F(ComboBoxes, MessagesAndTheirAnswers) {
  register_test_window();
  HWND page = make_window("page", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 300, 200});
  HWND combo = CreateWindowExW(0, u"ComboBox", nullptr, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT | CBS_HASSTRINGS,
                               10, 10, 120, 150, page, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(7)), nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  // The rows run in order on one box, and each builds on those before. After the three adds the
  // list is Automatic, tray 1, Tray 2. Inserting "Zeta" at 1 makes four items, the insert at 9 is
  // refused, and deleting item 0 leaves 3. A row added or moved changes the answers of those after
  // it.
  struct Row {
    const char* what;
    UINT message;
    WPARAM wParam;
    // Holds either a number or a text, since lParam means one or the other depending on the
    // message. The loop turns a text into its address just before sending.
    std::variant<LPARAM, const char16_t*> lParam;
    LRESULT expected;
  } rows[] = {
      {"a sorted box adds in order", CB_ADDSTRING, 0, u"Tray 2", 0},
      {"before", CB_ADDSTRING, 0, u"Automatic", 0},
      {"without regard to case", CB_ADDSTRING, 0, u"tray 1", 1},
      {"count", CB_GETCOUNT, 0, LPARAM{0}, 3},
      {"a text's length", CB_GETLBTEXTLEN, 2, LPARAM{0}, 6},
      {"no such item", CB_GETLBTEXTLEN, 3, LPARAM{0}, CB_ERR},
      {"a prefix, from the start", CB_FINDSTRING, static_cast<WPARAM>(-1), u"TRAY", 1},
      {"a prefix, after an item", CB_FINDSTRING, 1, u"tray", 2},
      {"a prefix, round past the end", CB_FINDSTRING, 2, u"tray", 1},
      {"a whole text", CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"TRAY 2", 2},
      {"a whole text only", CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"Tray", CB_ERR},
      {"no selection yet", CB_GETCURSEL, 0, LPARAM{0}, CB_ERR},
      {"selecting a missing item", CB_SETCURSEL, 5, LPARAM{0}, CB_ERR},
      {"selecting by prefix", CB_SELECTSTRING, static_cast<WPARAM>(-1), u"auto", 0},
      {"the selection", CB_GETCURSEL, 0, LPARAM{0}, 0},
      {"no selection answers CB_ERR though it is no error", CB_SETCURSEL, static_cast<WPARAM>(-1), LPARAM{0}, CB_ERR},
      {"item data", CB_SETITEMDATA, 1, LPARAM{0x5151}, TRUE},
      {"item data back", CB_GETITEMDATA, 1, LPARAM{0}, 0x5151},
      {"item data of no item", CB_GETITEMDATA, 9, LPARAM{0}, CB_ERR},
      {"inserting does not sort", CB_INSERTSTRING, 1, u"Zeta", 1},
      {"inserting beyond the end", CB_INSERTSTRING, 9, u"Omega", CB_ERR},
      {"deleting answers the count left", CB_DELETESTRING, 0, LPARAM{0}, 3},
      {"deleting no item", CB_DELETESTRING, 9, LPARAM{0}, CB_ERR},
      {"a field height of 256 is refused", CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), LPARAM{256}, CB_ERR},
      {"the fewest visible items", CB_SETMINVISIBLE, 7, LPARAM{0}, TRUE},
      {"read back", CB_GETMINVISIBLE, 0, LPARAM{0}, 7},
      {"none is refused", CB_SETMINVISIBLE, 0, LPARAM{0}, FALSE},
      {"a drop-down list has no edit part to limit", CB_LIMITTEXT, 5, LPARAM{0}, CB_ERR},
      {"emptied", CB_RESETCONTENT, 0, LPARAM{0}, CB_OKAY},
      {"nothing left", CB_GETCOUNT, 0, LPARAM{0}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const LPARAM l = std::holds_alternative<LPARAM>(r.lParam) ? std::get<LPARAM>(r.lParam)
                                                             : reinterpret_cast<LPARAM>(std::get<const char16_t*>(r.lParam));
    EXPECT_EQ(SendMessageW(combo, r.message, r.wParam, l), r.expected);
  }
  // The box keeps its selection field's height; the height given is the
  // height with the list open.
  RECT w, dropped;
  GetWindowRect(combo, &w);
  // Index -1 asks for the selection field's height and not a list item's. The closed box is 6
  // pixels taller than that field.
  EXPECT_EQ(w.bottom - w.top, SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0) + 6);
  SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  // 150 is the height given at creation. It still holds after the rows have emptied the list.
  EXPECT_EQ(dropped.bottom - dropped.top, 150);
  EXPECT_EQ(dropped.top, w.top);
}

TEST_F(ComboBoxes, AnOwnerDrawnBoxIsMeasuredBeforeInitDialogAndDrawsItsItemsIntoPixels) {
  // SetUp's dialog was made before these messages were watched, so it is replaced by one made with
  // the log ready. Measuring happens inside CreateDialogParamW, and a watch set after the call
  // would miss it.
  DestroyWindow(dialog_);
  log().clear();
  log().watch({WM_MEASUREITEM, WM_INITDIALOG});
  dialog_ = CreateDialogParamW(module(), MAKEINTRESOURCEW(110), nullptr, every_control_proc, 0);
  ASSERT_NE(dialog_, nullptr);
  // The combo box asks twice, with item -1 for its selection field and item 0 for the list's
  // items, while the list box asks once. The order shows that an owner can't wait for
  // WM_INITDIALOG to prepare what it needs for measuring.
  expect_lines({"dlg WM_MEASUREITEM id=1110 list item=0", "dlg WM_MEASUREITEM id=1113 combo item=-1",
                "dlg WM_MEASUREITEM id=1113 combo item=0", "dlg WM_INITDIALOG focus=Edit:Quarterly report"},
               log().lines());
  fill_every_control(dialog_);
  ShowWindow(dialog_, SW_SHOW);
  HWND combo = item(kColourCombo);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), static_cast<LRESULT>(kSwatchItemHeight));
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), static_cast<LRESULT>(kSwatchItemHeight));
  RECT box;
  GetWindowRect(combo, &box);
  EXPECT_EQ(box.bottom - box.top, static_cast<LONG>(kSwatchItemHeight) + 6);

  // The user opens the list: each item is drawn with its swatch, the one
  // selected (Green) on the highlight.
  log().watch({WM_DRAWITEM});
  log().clear_lines();
  ASSERT_TRUE(ui::click(combo));
  HWND list = open_list();
  ASSERT_NE(list, nullptr);
  HBITMAP shot = ui::snapshot(list);
  RECT client;
  GetClientRect(list, &client);
  RECT frame;
  GetWindowRect(list, &frame);
  POINT origin{0, 0};
  ClientToScreen(list, &origin);
  // The snapshot takes in the whole window with its border, while items are placed from the client
  // area's corner. The difference of the two corners on the screen shifts one to the other: with a
  // border one pixel wide, dx and dy would both be 1.
  const int dx = origin.x - frame.left, dy = origin.y - frame.top;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Item i starts i item heights below the client area's top, so the rows are expected without a
    // gap and unscrolled.
    const int top = dy + i * static_cast<int>(kSwatchItemHeight);
    // Eight pixels in from the item's corner lies within its swatch, and the next probe, four
    // pixels from the right edge, lies on the background. Only item 1, Green, has the highlight
    // there.
    EXPECT_EQ(pixel_of(shot, dx + 8, top + 8), kSwatches[i].colour);
    EXPECT_EQ(pixel_of(shot, dx + client.right - 4, top + 9), GetSysColor(i == 1 ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  }
  DeleteObject(shot);
  for (int i = 0; i < 4; ++i) {
    // Compared as a beginning only, because the states after DRAWENTIRE differ between the
    // selected item and the others.
    const std::string line = "dlg WM_DRAWITEM id=1113 item=" + std::to_string(i) + " DRAWENTIRE ";
    EXPECT_NE(std::find_if(log().lines().begin(), log().lines().end(),
                           [&](const std::string& l) { return l.rfind(line, 0) == 0; }),
              log().lines().end())
        << line;
  }

  // The pick: the selection field draws the new item, selected and focused.
  log().clear_lines();
  RECT third{};
  // The rectangle is in the list's client coordinates, which is also how click_at is given its
  // point, so the middle of the item needs no shift.
  SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
  ASSERT_TRUE(ui::click_at(list, {10, (third.top + third.bottom) / 2}));
  EXPECT_EQ(open_list(), nullptr);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  // The box is painted from the message queue, so the queue has to run before the last log line
  // can be the field's drawing.
  ui::pump();
  EXPECT_EQ(log().lines().back(), "dlg WM_DRAWITEM id=1113 item=2 DRAWENTIRE SELECTED|FOCUS|COMBOBOXEDIT");
  shot = ui::snapshot(combo);
  GetWindowRect(combo, &frame);
  // ClientToScreen changes the point in place, so it must start from the client corner again; the
  // list's screen position is still in it.
  origin = {0, 0};
  ClientToScreen(combo, &origin);
  GetClientRect(combo, &client);
  EXPECT_EQ(pixel_of(shot, origin.x - frame.left + 9, origin.y - frame.top + client.bottom / 2), RGB(0, 0, 220));
  DeleteObject(shot);
}

// The closed box's owner draws its entry in the field left of the arrow:
// what it draws past the field (a text too long for the box) is cut there,
// and the arrow button stays as the box drew it.
TEST_F(ComboBoxes, TheClosedBoxCutsWhatItsOwnerDrawsPastTheFieldAndKeepsItsArrow) {
  DestroyWindow(dialog_);
  dialog_ = CreateDialogParamW(module(), MAKEINTRESOURCEW(110), nullptr, every_control_proc, 0);
  ASSERT_NE(dialog_, nullptr);
  fill_every_control(dialog_);
  ShowWindow(dialog_, SW_SHOW);
  HWND combo = item(kColourCombo);
  // Runs the queue first so that a pending repaint is in the snapshot, then reads one pixel of the
  // arrow button. It is called before and after the owner's overdrawing, and the two answers must
  // agree.
  const auto button_face = [&] {
    ui::pump();
    HBITMAP shot = ui::snapshot(combo);
    RECT client;
    GetClientRect(combo, &client);
    // Left of the arrow's middle, inside the button, on its face.
    const int x = client.right - GetSystemMetrics(SM_CXVSCROLL) / 2 - 5, y = client.bottom / 2;
    const COLORREF face = pixel_of(shot, x, y);
    DeleteObject(shot);
    return face;
  };
  const COLORREF face = button_face();
  // Proves that the probe really lies on the button's face. Without this, the comparison further
  // down could hold at a point that the band never threatens.
  EXPECT_EQ(face, GetSysColor(COLOR_BTNFACE));
  // An owner that fills a band twice the box's width from the field's left.
  set_hook([](HWND, UINT m, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (m != WM_DRAWITEM) return std::nullopt;
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    HBRUSH red = CreateSolidBrush(RGB(220, 0, 0));
    // Starts at the field's left edge and is twice its width: a field from 3 to 103 would give a
    // band from 3 to 203, well across the arrow button.
    const RECT band{d->rcItem.left, d->rcItem.top, d->rcItem.left + 2 * (d->rcItem.right - d->rcItem.left),
                    d->rcItem.bottom};
    FillRect(d->hDC, &band, red);
    DeleteObject(red);
    // A value here answers WM_DRAWITEM in place of the dialog, while the empty answer above lets
    // other messages pass.
    return TRUE;
  });
  // This only marks the box for painting. The drawing itself happens when button_face runs the
  // queue.
  InvalidateRect(combo, nullptr, TRUE);
  EXPECT_EQ(button_face(), face);
  set_hook(nullptr);
}

}  // namespace
