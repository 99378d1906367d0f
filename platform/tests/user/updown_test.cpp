// Up-down controls: placed beside their buddy, what a step tells the
// parent (asked, shown in the buddy, told in WM_VSCROLL also at the end of
// the range), the buddy's arrow keys, and the messages of the range, the
// position and the buddy's number.
#include "every_control.h"
#include "sheet_steps.h"

namespace {

using namespace usertest;
using vplat::testing::window_text;
namespace ui = vplat::ui;

// Checks up-down controls with a buddy, without one and laid out horizontally, by clicking their
// arrows, pressing keys in the buddy and sending range and position messages. A step goes from the
// click to UDN_DELTAPOS, which the parent may refuse, then to the buddy's text if the position
// changes, and last to the scroll messages that tell the position. The first test resets position
// and focus before each row, so its rows stand alone, while those of the range test build on one
// another.
class UpDowns : public UserTest {
 protected:
  // The middle of the upper half in client coordinates, for a vertical control. The client
  // rectangle starts at 0, 0, so right and bottom are its size: 16 by 22 gives the point 8, 5.
  static POINT up_arrow(HWND spin) {
    RECT r;
    GetClientRect(spin, &r);
    return {r.right / 2, r.bottom / 4};
  }
  // Multiplying before dividing matters, since 3 / 4 in integers would be 0. A height of 22 gives
  // 66 / 4 = 16, well inside the lower half.
  static POINT down_arrow(HWND spin) {
    RECT r;
    GetClientRect(spin, &r);
    return {r.right / 2, r.bottom * 3 / 4};
  }
};

TEST_F(UpDowns, AStepIsAskedShownInTheBuddyAndToldEvenAtTheEnd) {
  HWND dialog = open_every_control(module());
  ASSERT_NE(dialog, nullptr);
  HWND spin = GetDlgItem(dialog, kCopiesSpin);
  HWND copies = GetDlgItem(dialog, kCopies);
  ASSERT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), copies) << "the window made before it";
  RECT e, s;
  // Both rectangles come in screen coordinates, so the edges of the two controls can be compared
  // directly.
  GetWindowRect(copies, &e);
  GetWindowRect(spin, &s);
  EXPECT_EQ(s.left, e.right) << "right of its buddy, which gave up the room";
  EXPECT_EQ(s.top, e.top);
  EXPECT_EQ(s.bottom, e.bottom);

  bool refuse = false;
  // Answering 1 to UDN_DELTAPOS refuses the step. The hook holds refuse by reference, so one row
  // can turn it on around a single click.
  set_hook([&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_NOTIFY && refuse && reinterpret_cast<const NMHDR*>(l)->code == UDN_DELTAPOS) return 1;
    return std::nullopt;
  });
  log().watch({WM_COMMAND, WM_NOTIFY, WM_VSCROLL});
  struct Row {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> lines;
    std::u16string text_after;
  } rows[] = {
      {"the up arrow: the focus goes to the edit box; asked, shown, told",
       [&] { ui::click_at(spin, up_arrow(spin)); },
       {"dlg WM_COMMAND copies EN_SETFOCUS focus=copies", "dlg WM_NOTIFY spin UDN_DELTAPOS pos=2 delta=1",
        "dlg WM_COMMAND copies EN_UPDATE", "dlg WM_COMMAND copies EN_CHANGE", "dlg WM_VSCROLL spin SB_THUMBPOSITION 3",
        "dlg WM_VSCROLL spin SB_ENDSCROLL"},
       u"3"},
      {"the down arrow",
       [&] { ui::click_at(spin, down_arrow(spin)); },
       {"dlg WM_COMMAND copies EN_SETFOCUS focus=copies", "dlg WM_NOTIFY spin UDN_DELTAPOS pos=2 delta=-1",
        "dlg WM_COMMAND copies EN_UPDATE", "dlg WM_COMMAND copies EN_CHANGE", "dlg WM_VSCROLL spin SB_THUMBPOSITION 1",
        "dlg WM_VSCROLL spin SB_ENDSCROLL"},
       u"1"},
      {"at the end of the range the step is still asked and told; the position stays",
       [&] {
         // Replaces the 2 set by the loop with 99, the top of the range. The buddy reports its new
         // text, so the log is cleared again before the click. The click leaves the text at 99, so
         // neither EN_UPDATE nor EN_CHANGE is expected.
         SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(99, 0));
         log().clear_lines();
         ui::click_at(spin, up_arrow(spin));
       },
       {"dlg WM_COMMAND copies EN_SETFOCUS focus=copies", "dlg WM_NOTIFY spin UDN_DELTAPOS pos=99 delta=1",
        "dlg WM_VSCROLL spin SB_THUMBPOSITION 99", "dlg WM_VSCROLL spin SB_ENDSCROLL"},
       u"99"},
      {"a step the parent refuses: told where it stays",
       [&] {
         // The position stays at 2 and the text is not rewritten, so the edit box has nothing to
         // tell, but both scroll messages still come.
         refuse = true;
         ui::click_at(spin, up_arrow(spin));
         refuse = false;
       },
       {"dlg WM_COMMAND copies EN_SETFOCUS focus=copies", "dlg WM_NOTIFY spin UDN_DELTAPOS pos=2 delta=1",
        "dlg WM_VSCROLL spin SB_THUMBPOSITION 2", "dlg WM_VSCROLL spin SB_ENDSCROLL"},
       u"2"},
      {"the buddy's Up key steps; its release ends the scroll",
       [&] {
         // The focus moves before the log is cleared, which keeps EN_SETFOCUS out of this row's
         // lines.
         SetFocus(copies);
         log().clear_lines();
         ui::press(VK_UP);
       },
       {"dlg WM_NOTIFY spin UDN_DELTAPOS pos=2 delta=1", "dlg WM_COMMAND copies EN_UPDATE",
        "dlg WM_COMMAND copies EN_CHANGE", "dlg WM_VSCROLL spin SB_THUMBPOSITION 3", "dlg WM_VSCROLL spin SB_ENDSCROLL"},
       u"3"},
      {"a typed number is where the step starts",
       [&] {
         // Typing leaves the focus in the edit box and logs its own changes, which are cleared.
         // The step then starts from the 40 in the buddy and not from the 2 that the loop had set.
         ui::type(copies, u"40");
         log().clear_lines();
         ui::click_at(spin, up_arrow(spin));
       },
       {"dlg WM_NOTIFY spin UDN_DELTAPOS pos=40 delta=1", "dlg WM_COMMAND copies EN_UPDATE",
        "dlg WM_COMMAND copies EN_CHANGE", "dlg WM_VSCROLL spin SB_THUMBPOSITION 41", "dlg WM_VSCROLL spin SB_ENDSCROLL"},
       u"41"},
      {"the program's UDM_SETPOS tells nothing itself; the buddy's new text is told by the buddy",
       [&] { SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(7, 0)); },
       {"dlg WM_COMMAND copies EN_UPDATE", "dlg WM_COMMAND copies EN_CHANGE"},
       u"7"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Puts the row at position 2 with the focus on another control, so that a click on an arrow
    // really moves the focus to the edit box. The log is cleared last, because both of these steps
    // can add lines.
    SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(2, 0));
    SetFocus(GetDlgItem(dialog, kName));
    log().clear_lines();
    r.act();
    // The log covers the whole dialog, so the lines are narrowed to the buddy and the control.
    expect_lines(r.lines, lines_about({"copies", "spin"}));
    EXPECT_EQ(window_text(copies), r.text_after);
  }
}

TEST_F(UpDowns, RangePositionAndTheBuddysNumber) {
  HWND page = make_window("page", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 300, 200});
  HWND edit = CreateWindowExW(0, u"Edit", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 80, 22, page, nullptr,
                              nullptr, nullptr);
  // UDS_AUTOBUDDY takes the window made just before it, so the edit box must be created directly
  // ahead of this control.
  HWND spin = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT, 90, 10,
                              16, 22, page, nullptr, nullptr, nullptr);
  // Without a buddy style this one keeps its position to itself, and its steps leave the edit box
  // alone.
  HWND wrap = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | UDS_WRAP, 120, 10, 16, 22, page, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(edit && spin && wrap);
  log().name(spin, "spin");
  log().watch({WM_VSCROLL});
  struct Row {
    const char* what;
    std::function<LRESULT()> act;
    // UDM_GETRANGE packs the maximum into the low word and the minimum into the high one;
    // UDM_GETPOS packs the position and an error flag. So MAKELONG(0, 100) is a maximum of 0 with
    // a minimum of 100, and MAKELONG(49, 0) is position 49 without an error.
    LRESULT expected;
    std::u16string buddy_after;
  } rows[] = {
      {"the first range runs from 100 down to 0", [&] { return SendMessageW(spin, UDM_GETRANGE, 0, 0); },
       MAKELONG(0, 100), u""},
      {"so the up arrow lowers the position",
       [&] {
         // Up moves towards the maximum, which is 0 here, so 50 becomes 49.
         SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(50, 0));
         ui::click_at(spin, up_arrow(spin));
         return SendMessageW(spin, UDM_GETPOS, 0, 0);
       },
       MAKELONG(49, 0), u"49"},
      {"a range: maximum low, minimum high",
       [&] {
         // The new range of 0 to 10 leaves out the position 49, yet setting it moves nothing: the
         // buddy still reads 49. The next row gets that 49 as the position before, while its own
         // 20 is cut to 10.
         SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(10, 0));
         return SendMessageW(spin, UDM_GETRANGE, 0, 0);
       },
       MAKELONG(10, 0), u"49"},
      {"UDM_SETPOS keeps within the range and answers the position before",
       [&] { return SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(20, 0)); }, 49, u"10"},
      {"UDM_GETPOS reads the buddy", [&] {
         SetWindowTextW(edit, u"4");
         return SendMessageW(spin, UDM_GETPOS, 0, 0);
       }, MAKELONG(4, 0), u"4"},
      {"a buddy text that is no number is an error in the high word",
       [&] {
         // The high word is tested for being nonzero and the low word is ignored. The position
         // stays 4, as the answer of UDM_SETPOS32 in the next row shows.
         SetWindowTextW(edit, u"four");
         return static_cast<LRESULT>(HIWORD(static_cast<DWORD_PTR>(SendMessageW(spin, UDM_GETPOS, 0, 0))) != 0);
       },
       TRUE, u"four"},
      {"thousands are marked",
       [&] {
         SendMessageW(spin, UDM_SETRANGE32, 0, 5000);
         return SendMessageW(spin, UDM_SETPOS32, 0, 1234);
       },
       4, u"1,234"},
      {"the number in base 16",
       [&] {
         // 1234 is 4 * 256 + 13 * 16 + 2, hence 0x04D2. The change of base rewrites the buddy at
         // once, without a new position.
         SendMessageW(spin, UDM_SETBASE, 16, 0);
         return SendMessageW(spin, UDM_GETBASE, 0, 0);
       },
       16, u"0x04D2"},
      {"UDS_WRAP: past the maximum comes the minimum",
       [&] {
         // The maximum 3 stands in the low word and the minimum 1 in the high one, so a step up
         // from 3 arrives at 1.
         SendMessageW(wrap, UDM_SETRANGE, 0, MAKELPARAM(3, 1));
         SendMessageW(wrap, UDM_SETPOS, 0, MAKELPARAM(3, 0));
         ui::click_at(wrap, up_arrow(wrap));
         return SendMessageW(wrap, UDM_GETPOS, 0, 0);
       },
       MAKELONG(1, 0), u"0x04D2"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.act(), r.expected);
    EXPECT_EQ(window_text(edit), r.buddy_after);
  }
}

// The buddy's arrow keys are the control's own doing: calls an application
// sees fail while the control is made leave the buddy whole, its text and
// keys working.
TEST_F(UpDowns, AFailedCallOfTheApplicationsLeavesTheBuddyWhole) {
  // Each call is made to fail in turn, on a page of its own, so that one round leaves nothing to
  // the next.
  for (const char* call : {"SetPropW", "GetWindowLongPtrW", "SetWindowLongPtrW"}) {
    SCOPED_TRACE(call);
    HWND page = make_window("page", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 300, 200});
    HWND edit = CreateWindowExW(0, u"Edit", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 80, 22, page, nullptr,
                                nullptr, nullptr);
    HWND spin = nullptr;
    {
      // The failure ends with this block. The edit box is made before it and the keys are pressed
      // after it, so just the making of the control runs under it.
      vplat::ScopedFailure fails(call);
      spin = CreateWindowExW(0, UPDOWN_CLASSW, nullptr,
                             WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS, 90, 10, 16, 22,
                             page, nullptr, nullptr, nullptr);
    }
    ASSERT_TRUE(edit && spin);
    // This message takes the minimum first and the maximum second, the reverse of UDM_SETRANGE, so
    // Up raises the number.
    SendMessageW(spin, UDM_SETRANGE32, 0, 50);
    EXPECT_TRUE(ui::type(edit, u"4"));
    EXPECT_EQ(window_text(edit), u"4");
    SetFocus(edit);
    // The edit box has the focus, so the step can come only through the arrow keys the control
    // handles for its buddy: 4 becomes 5 in the text and in the position.
    ui::press(VK_UP);
    EXPECT_EQ(window_text(edit), u"5");
    EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 5);
    DestroyWindow(page);
  }
}

TEST_F(UpDowns, AHorizontalOneTellsWmHScrollAndItsRightArrowGoesUp) {
  HWND page = make_window("page", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 300, 200});
  HWND spin = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | UDS_HORZ, 10, 10, 32, 16, page, nullptr,
                              nullptr, nullptr);
  log().name(spin, "spin");
  // Replaces the first range, which runs downwards, with 0 to 10, so that the right arrow raises
  // the position from 0 to 1.
  SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(10, 0));
  // Both directions are watched, so a WM_VSCROLL sent by mistake would show up as an extra line.
  log().watch({WM_HSCROLL, WM_VSCROLL});
  log().clear_lines();
  // The control is 32 wide and its halves meet at 16, so x 24 hits the right arrow and x 8 the
  // left one.
  ui::click_at(spin, {24, 8});
  ui::click_at(spin, {8, 8});
  // The position is already at the minimum 0, and the step is still told, with 0 once more.
  ui::click_at(spin, {8, 8});
  expect_lines({"page WM_HSCROLL spin SB_THUMBPOSITION 1", "page WM_HSCROLL spin SB_ENDSCROLL",
                "page WM_HSCROLL spin SB_THUMBPOSITION 0", "page WM_HSCROLL spin SB_ENDSCROLL",
                "page WM_HSCROLL spin SB_THUMBPOSITION 0", "page WM_HSCROLL spin SB_ENDSCROLL"},
               log().lines());
}

}  // namespace
