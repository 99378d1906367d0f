// List boxes: the LB_ messages and their answers, what a user's clicks and
// keys tell the parent, the keys an LBS_WANTKEYBOARDINPUT list asks about,
// owner-drawn items (drawn, told when removed) and the scroll bar.
#include <functional>
#include <optional>
#include <variant>

#include "every_control.h"
#include "vplat/machine.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

// Exercises list boxes in two settings: bare lists that make_list puts on a test page, and the
// tray and colour lists of dialog 110. Where notices matter, a test sets what the log watches,
// clears it, acts by message or by simulated mouse and keys, and compares what the parent was
// sent. Hooks set with set_hook stand in for a parent that answers WM_VKEYTOITEM or draws the
// items itself. The log is cleared after the setup steps and before the action, because moving the
// focus is itself reported.
class ListBoxes : public UserTest {
 protected:
  // Each call makes a new page and keeps it in page_, which the tests use as the parent for
  // further lists and for pictures. The tests that call this call register_test_window first. The
  // rectangle holds edges, not sizes: the default {10, 10, 150, 110} gives a list 140 wide and 100
  // high.
  HWND make_list(DWORD style, RECT r = {10, 10, 150, 110}) {
    page_ = make_window("page", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 300, 200});
    // The label is announced before the window exists because creation already sends messages, and
    // the handle is not known here until CreateWindowExW returns.
    log().name_next("list");
    HWND list = CreateWindowExW(0, u"ListBox", nullptr, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, page_, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(9)), nullptr,
                                nullptr);
    log().name(list, "list");
    return list;
  }
  static void add(HWND list, std::initializer_list<const char16_t*> items) {
    for (const char16_t* t : items) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  }
  // The point is in the list's client coordinates and depends on how far the list is scrolled at
  // the time of the call, so work it out just before the click and not ahead of a scroll.
  static POINT middle_of_item(HWND list, int i) {
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  HWND page_ = nullptr;
};

TEST_F(ListBoxes, MessagesAndTheirAnswers) {
  register_test_window();
  HWND list = make_list(LBS_SORT | LBS_USETABSTOPS | WS_VSCROLL);
  ASSERT_NE(list, nullptr);
  const int tabs[] = {40, 80};
  // The rows run in order on one list, and each relies on what the earlier ones left. After the
  // inserts it holds Zeta, Automatic, tray 1, Tray 2, Alpha. The prefix search starting after item
  // 3 therefore passes Alpha, Zeta and Automatic and finds item 2. With three items left at height
  // 20, y = 45 falls in item 2 (45 / 20), while y = 90 lies below the last item's end at 60.
  struct Row {
    const char* what;
    UINT message;
    WPARAM wParam;
    std::variant<LPARAM, const char16_t*> lParam;
    LRESULT expected;
  } rows[] = {
      {"a sorted list adds in order", LB_ADDSTRING, 0, u"Tray 2", 0},
      {"before", LB_ADDSTRING, 0, u"Automatic", 0},
      {"without regard to case", LB_ADDSTRING, 0, u"tray 1", 1},
      {"inserting does not sort", LB_INSERTSTRING, 0, u"Zeta", 0},
      {"-1 inserts at the end", LB_INSERTSTRING, static_cast<WPARAM>(-1), u"Alpha", 4},
      {"beyond the end", LB_INSERTSTRING, 9, u"Omega", LB_ERR},
      {"count", LB_GETCOUNT, 0, LPARAM{0}, 5},
      {"a text's length", LB_GETTEXTLEN, 3, LPARAM{0}, 6},
      {"no such item", LB_GETTEXTLEN, 5, LPARAM{0}, LB_ERR},
      {"a prefix round past the end", LB_FINDSTRING, 3, u"tray", 2},
      {"a whole text", LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"ALPHA", 4},
      {"no selection", LB_GETCURSEL, 0, LPARAM{0}, LB_ERR},
      {"selecting", LB_SETCURSEL, 3, LPARAM{0}, 3},
      {"selecting no item keeps the selection", LB_SETCURSEL, 7, LPARAM{0}, LB_ERR},
      {"kept", LB_GETCURSEL, 0, LPARAM{0}, 3},
      {"deleting before the selection moves it", LB_DELETESTRING, 0, LPARAM{0}, 4},
      {"moved", LB_GETCURSEL, 0, LPARAM{0}, 2},
      {"deleting the selected item leaves none", LB_DELETESTRING, 2, LPARAM{0}, 3},
      {"none", LB_GETCURSEL, 0, LPARAM{0}, LB_ERR},
      {"selecting by prefix", LB_SELECTSTRING, static_cast<WPARAM>(-1), u"tr", 1},
      {"no selection answers LB_ERR though it is no error", LB_SETCURSEL, static_cast<WPARAM>(-1), LPARAM{0}, LB_ERR},
      {"item data", LB_SETITEMDATA, 2, LPARAM{77}, TRUE},
      {"item data back", LB_GETITEMDATA, 2, LPARAM{0}, 77},
      {"item data of no item", LB_SETITEMDATA, 3, LPARAM{1}, LB_ERR},
      {"tab stops with LBS_USETABSTOPS", LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(tabs), TRUE},
      {"the top item of no item", LB_SETTOPINDEX, 3, LPARAM{0}, LB_ERR},
      {"an item height of 256 is refused", LB_SETITEMHEIGHT, 0, LPARAM{256}, LB_ERR},
      {"an item height", LB_SETITEMHEIGHT, 0, LPARAM{20}, LB_OKAY},
      {"read back", LB_GETITEMHEIGHT, 0, LPARAM{0}, 20},
      {"the item under a point", LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 45), MAKELONG(2, 0)},
      {"below the last item: the nearest, outside", LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 90), MAKELONG(2, 1)},
      {"emptied", LB_RESETCONTENT, 0, LPARAM{0}, LB_OKAY},
      {"nothing left", LB_GETCOUNT, 0, LPARAM{0}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A row carries either a number or a text; a text is passed as its pointer, which is how the
    // LB_ string messages take it.
    const LPARAM l = std::holds_alternative<LPARAM>(r.lParam) ? std::get<LPARAM>(r.lParam)
                                                             : reinterpret_cast<LPARAM>(std::get<const char16_t*>(r.lParam));
    EXPECT_EQ(SendMessageW(list, r.message, r.wParam, l), r.expected);
  }
  // The same message to a list without LBS_USETABSTOPS is refused, which shows that the TRUE in
  // the table came from the style.
  HWND plain = CreateWindowExW(0, u"ListBox", nullptr, WS_CHILD, 0, 0, 50, 50, page_, nullptr, nullptr, nullptr);
  EXPECT_EQ(SendMessageW(plain, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(tabs)), FALSE);
}

TEST_F(ListBoxes, AUsersClicksAndKeysTellTheParent) {
  HWND dialog = open_every_control(module());
  ASSERT_NE(dialog, nullptr);
  HWND trays = GetDlgItem(dialog, kTrays);
  log().watch({WM_COMMAND});
  struct Row {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> lines;
    LRESULT selection_after;
  } rows[] = {
      {"a click focuses the list and tells the selection on release",
       [&] { ui::click_at(trays, middle_of_item(trays, 2)); },
       {"dlg WM_COMMAND trays LBN_SETFOCUS focus=trays", "dlg WM_COMMAND trays LBN_SELCHANGE"},
       2},
      {"a click on the item already selected tells it too",
       [&] { ui::click_at(trays, middle_of_item(trays, 1)); },
       {"dlg WM_COMMAND trays LBN_SETFOCUS focus=trays", "dlg WM_COMMAND trays LBN_SELCHANGE"},
       1},
      {"a double click: the first click, the double click, its release",
       [&] { ui::double_click(trays, middle_of_item(trays, 3)); },
       {"dlg WM_COMMAND trays LBN_SETFOCUS focus=trays", "dlg WM_COMMAND trays LBN_SELCHANGE",
        "dlg WM_COMMAND trays LBN_DBLCLK", "dlg WM_COMMAND trays LBN_SELCHANGE"},
       3},
      {"the Down key",
       [&] {
         // The loop leaves the focus on the name field, so this move makes the list send
         // LBN_SETFOCUS. Clearing the log afterwards leaves only what the key causes.
         SetFocus(trays);
         log().clear_lines();
         ui::press(VK_DOWN);
       },
       {"dlg WM_COMMAND trays LBN_SELCHANGE"},
       2},
      {"End goes to the last item",
       [&] {
         SetFocus(trays);
         log().clear_lines();
         ui::press(VK_END);
       },
       {"dlg WM_COMMAND trays LBN_SELCHANGE"},
       5},
      {"a character goes to the next item it starts",
       [&] {
         SetFocus(trays);
         log().clear_lines();
         ui::press('M');
       },
       {"dlg WM_COMMAND trays LBN_SELCHANGE"},
       3},
      {"Up on the first item tells nothing",
       [&] {
         // From item 0 the Up key has nowhere to go, so the selection does not change and no
         // LBN_SELCHANGE is expected.
         SendMessageW(trays, LB_SETCURSEL, 0, 0);
         SetFocus(trays);
         log().clear_lines();
         ui::press(VK_UP);
       },
       {},
       0},
      {"the program's LB_SETCURSEL tells nothing",
       [&] {
         SetFocus(trays);
         log().clear_lines();
         SendMessageW(trays, LB_SETCURSEL, 4, 0);
       },
       {},
       4},
      {"the focus leaving: the kill-focus notice sees the new focus",
       [&] {
         SetFocus(trays);
         log().clear_lines();
         SetFocus(GetDlgItem(dialog, kName));
       },
       {"dlg WM_COMMAND trays LBN_KILLFOCUS focus=name"},
       1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Every row starts from item 1 selected, the list scrolled to the top and the focus elsewhere.
    // That is why Down ends on 2, why the click on item 1 hits an item already selected, and why
    // each click first reports LBN_SETFOCUS.
    SendMessageW(trays, LB_SETCURSEL, 1, 0);
    SendMessageW(trays, LB_SETTOPINDEX, 0, 0);
    SetFocus(GetDlgItem(dialog, kName));
    log().clear_lines();
    r.act();
    // The name field reports its own focus changes to the same dialog, so the comparison is
    // limited to the lines about the tray list.
    expect_lines(r.lines, lines_about({"trays"}));
    EXPECT_EQ(SendMessageW(trays, LB_GETCURSEL, 0, 0), r.selection_after);
  }
  // End scrolled the last item into sight.
  SendMessageW(trays, LB_SETCURSEL, 0, 0);
  SetFocus(trays);
  ui::press(VK_END);
  // A top index above 0 means that the first items have been scrolled out to make room for the
  // last.
  const LRESULT rows_shown = SendMessageW(trays, LB_GETTOPINDEX, 0, 0);
  EXPECT_GT(rows_shown, 0);
}

TEST_F(ListBoxes, WithoutLbsNotifyOnlyTheFocusIsTold) {
  register_test_window();
  HWND list = make_list(0);
  add(list, {u"One", u"Two"});
  log().watch({WM_COMMAND});
  log().clear_lines();
  ui::click_at(list, middle_of_item(list, 1));
  // The first click selects item 1 and the double click item 0, as the final check shows, yet
  // neither is reported. The double click adds no focus notice either, because the list already
  // has the focus.
  ui::double_click(list, middle_of_item(list, 0));
  expect_lines({"page WM_COMMAND list LBN_SETFOCUS focus=list"}, log().lines());
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
}

TEST_F(ListBoxes, AKeyboardListAsksItsParentAboutEachKey) {
  register_test_window();
  HWND list = make_list(LBS_NOTIFY | LBS_WANTKEYBOARDINPUT);
  add(list, {u"One", u"Two", u"Three", u"Four"});
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  SetFocus(list);
  // The hook captures this by reference, so the loop changes the parent's reply by assigning to it
  // before each key.
  LRESULT answer = -1;
  set_hook([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_VKEYTOITEM) return answer;
    return std::nullopt;
  });
  log().watch({WM_VKEYTOITEM, WM_COMMAND});
  // The selection carries over from row to row: 1, then 2 after the plain Down, still 2 after -2.
  // The reply 0 makes Down start from item 0 instead of the caret at 2, so it ends on 1, and the
  // space row finds the caret there.
  struct Row {
    const char* what;
    LRESULT answer;
    UINT key;
    std::vector<std::string> lines;
    LRESULT selection_after;
  } rows[] = {
      {"-1: the list does what the key does", -1, VK_DOWN,
       {"page WM_VKEYTOITEM list VK_DOWN caret=1", "page WM_COMMAND list LBN_SELCHANGE"}, 2},
      {"-2: the parent did it all", -2, VK_DOWN, {"page WM_VKEYTOITEM list VK_DOWN caret=2"}, 2},
      {"an item: the key acts from that item", 0, VK_DOWN,
       {"page WM_VKEYTOITEM list VK_DOWN caret=2", "page WM_COMMAND list LBN_SELCHANGE"}, 1},
      {"the space key is asked about too", -2, VK_SPACE, {"page WM_VKEYTOITEM list VK_SPACE caret=1"}, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    answer = r.answer;
    log().clear_lines();
    ui::press(r.key);
    expect_lines(r.lines, log().lines());
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), r.selection_after);
  }
}

TEST_F(ListBoxes, OwnerDrawnItemsAreDrawnAndToldWhenTheyGo) {
  HWND dialog = open_every_control(module());
  ASSERT_NE(dialog, nullptr);
  HWND colours = GetDlgItem(dialog, kColours);
  // The list took this height from the procedure's answer to WM_MEASUREITEM.
  EXPECT_EQ(SendMessageW(colours, LB_GETITEMHEIGHT, 0, 0), static_cast<LRESULT>(kSwatchItemHeight));
  log().watch({WM_DRAWITEM, WM_DELETEITEM});

  // Painting draws every item shown; the selected one (Blue) as selected.
  log().clear_lines();
  InvalidateRect(colours, nullptr, TRUE);
  ui::pump();
  expect_lines({"dlg WM_DRAWITEM id=1110 item=0 DRAWENTIRE 0", "dlg WM_DRAWITEM id=1110 item=1 DRAWENTIRE 0",
                "dlg WM_DRAWITEM id=1110 item=2 DRAWENTIRE SELECTED", "dlg WM_DRAWITEM id=1110 item=3 DRAWENTIRE 0"},
               log().lines());

  // A click on Red: the item losing the selection, then the one gaining it,
  // then the caret leaves the one and comes to the other.
  log().watch({WM_DRAWITEM});
  // Taking the focus draws the frame on Blue, so the log is cleared after it and holds only the
  // drawing that the click causes.
  SetFocus(colours);
  log().clear_lines();
  ui::click_at(colours, middle_of_item(colours, 0));
  expect_lines({"dlg WM_DRAWITEM id=1110 item=2 SELECT FOCUS", "dlg WM_DRAWITEM id=1110 item=0 SELECT SELECTED",
                "dlg WM_DRAWITEM id=1110 item=2 FOCUS 0", "dlg WM_DRAWITEM id=1110 item=0 FOCUS SELECTED|FOCUS"},
               log().lines());

  // Disabled: the focus goes, and every item is drawn disabled.
  log().clear_lines();
  // The first line comes from losing the focus: Red is drawn without its FOCUS state but already
  // as disabled. The four DRAWENTIRE lines are the repainting that follows.
  EnableWindow(colours, FALSE);
  ui::pump();
  expect_lines({"dlg WM_DRAWITEM id=1110 item=0 FOCUS SELECTED|DISABLED",
                "dlg WM_DRAWITEM id=1110 item=0 DRAWENTIRE SELECTED|DISABLED",
                "dlg WM_DRAWITEM id=1110 item=1 DRAWENTIRE DISABLED", "dlg WM_DRAWITEM id=1110 item=2 DRAWENTIRE DISABLED",
                "dlg WM_DRAWITEM id=1110 item=3 DRAWENTIRE DISABLED"},
               log().lines());

  // Removed items are told when their data is not 0.
  log().watch({WM_DELETEITEM});
  log().clear_lines();
  // Yellow's data becomes 0, so its removal goes unreported. Deleting item 1 reports Green and
  // moves Blue from 2 to 1; emptying the list then reports Red as 0 and Blue as 1, and stays
  // silent about Yellow at 2.
  SendMessageW(colours, LB_SETITEMDATA, 3, 0);
  SendMessageW(colours, LB_DELETESTRING, 1, 0);
  SendMessageW(colours, LB_RESETCONTENT, 0, 0);
  // Item data is compared as a decimal number: Green, RGB(0, 160, 0), is 160 * 256 = 40960.
  auto deleted = [](int item, COLORREF data) {
    return "dlg WM_DELETEITEM id=1110 item=" + std::to_string(item) + " data=" + std::to_string(data);
  };
  expect_lines({deleted(1, RGB(0, 160, 0)), deleted(0, RGB(220, 0, 0)), deleted(1, RGB(0, 0, 220))}, log().lines());
}

// An owner that draws the focus frame itself: the selection fills the item
// inside its frame, ODA_FOCUS draws or clears the frame by the item's state
// (and a whole drawing draws it for the item with the focus).
std::optional<LRESULT> draw_own_focus(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 16;
    return TRUE;
  }
  if (message != WM_DRAWITEM) return std::nullopt;
  const auto& d = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  HBRUSH frame = CreateSolidBrush((d.itemState & ODS_FOCUS) ? RGB(255, 0, 0) : RGB(255, 255, 255));
  // The fill stays one pixel inside the item, so a change of selection never touches the frame.
  // Only an ODA_FOCUS drawing can take a red frame away, so a list that left that call out for the
  // item losing the caret would show two frames.
  if (d.itemAction != ODA_FOCUS) {
    HBRUSH inside = CreateSolidBrush((d.itemState & ODS_SELECTED) ? RGB(0, 0, 200) : RGB(255, 255, 255));
    const RECT r{d.rcItem.left + 1, d.rcItem.top + 1, d.rcItem.right - 1, d.rcItem.bottom - 1};
    FillRect(d.hDC, &r, inside);
    DeleteObject(inside);
  }
  // An ODA_FOCUS call draws in either state, red to show the frame and white to clear it. Any
  // other drawing adds the frame only for the item with the focus.
  if (d.itemAction == ODA_FOCUS || (d.itemState & ODS_FOCUS)) FrameRect(d.hDC, &d.rcItem, frame);
  DeleteObject(frame);
  return TRUE;
}

TEST_F(ListBoxes, AListThatDrawsItsOwnFocusShowsOneFrameWhereverTheCaretGoes) {
  register_test_window();
  // The hook has to be in place before the list is made, because a fixed-height owner-drawn list
  // asks for its item height while it is being created.
  set_hook(draw_own_focus);
  HWND list = make_list(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY);
  add(list, {u"Tray 1", u"Tray 2", u"Tray 3", u"Tray 4"});
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  SetFocus(list);
  ui::pump();
  // Red frames, counted on each item's left edge.
  auto frames = [&] {
    // The snapshot covers the whole window while item positions are relative to the client area,
    // so the distance between the two origins is added. With items 16 high, item 1 is probed at y
    // = 24 on the client's left edge.
    HBITMAP picture = ui::snapshot(list);
    RECT client{}, window{};
    GetClientRect(list, &client);
    GetWindowRect(list, &window);
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    std::string out;
    for (int i = 0; i < 4; ++i) {
      const POINT p = middle_of_item(list, i);
      const bool red = pixel_of(picture, origin.x - window.left, origin.y - window.top + p.y) == RGB(255, 0, 0);
      // Each framed item adds its index, so a frame left behind would show up as, for example,
      // "[0][1]".
      out += red ? "[" + std::to_string(i) + "]" : "";
    }
    DeleteObject(picture);
    return out;
  };
  ASSERT_EQ(frames(), "[0]");
  // The steps build on each other and the caret goes from 0 to 1, 3, 2 and back to 0. In the last
  // step only the caret moves; the selection stays on item 2, so the frame has to follow the
  // caret.
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* frames;
  } steps[] = {
      {"the Down key", [] { ui::press(VK_DOWN); }, "[1]"},
      {"a click on the last item", [&] { ui::click_at(list, middle_of_item(list, 3)); }, "[3]"},
      {"LB_SETCURSEL", [&] { SendMessageW(list, LB_SETCURSEL, 2, 0); }, "[2]"},
      {"LB_SETCARETINDEX without a new selection", [&] { SendMessageW(list, LB_SETCARETINDEX, 0, 0); }, "[0]"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    ui::pump();
    EXPECT_EQ(frames(), s.frames);
  }
  ui::save_png(page_, picture_file("listbox_own_focus.png"));
  set_hook(nullptr);
}

TEST_F(ListBoxes, TheScrollBarShowsWhileTheItemsDoNotFit) {
  register_test_window();
  HWND list = make_list(LBS_NOTIFY | WS_VSCROLL | WS_BORDER);
  // The list was created with WS_VSCROLL, but the style bit is read here as the sign of a bar on
  // show, and it is clear while the list is empty.
  EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL) << "nothing to scroll yet";
  RECT before;
  GetClientRect(list, &before);
  for (int i = 0; i < 20; ++i) {
    const std::u16string t = u"Item " + vplat::from_utf8(std::to_string(i));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
  EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
  RECT after;
  GetClientRect(list, &after);
  // The bar takes its width out of the client area, so the right edge moves in by exactly that
  // much.
  EXPECT_EQ(before.right - after.right, GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
  const LRESULT h = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
  // The range runs over item indexes, so 20 items give a maximum of 19, and a page is the number
  // of whole rows that fit.
  EXPECT_EQ(info.nMax, 19);
  EXPECT_EQ(static_cast<LRESULT>(info.nPage), after.bottom / h);

  // The top item goes no further than the last page allows; a chosen item
  // comes into sight.
  EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, 19, 0), LB_OKAY);
  // With six whole rows in view, for example, the request for 19 would stop at 20 - 6 = 14, where
  // the last item fills the last row.
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 20 - after.bottom / h);
  EXPECT_TRUE(ui::choose(list, u"Item 2"));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  // Item 2 lies above the last page, so the list scrolls up just until it is the top row, and the
  // scroll bar's position follows.
  EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 2);
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 2);
  EXPECT_FALSE(ui::choose(list, u"Item 99"));

  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
}

}  // namespace
