// Track bars and scroll bars: what keys, clicks and drags tell the parent
// (WM_HSCROLL, WM_VSCROLL), that a scroll bar only tells while a track bar
// moves its thumb itself, the range and position messages and calls, a
// track bar's painting told to its parent, and a window's own scroll bars
// in its frame. Also the question every common control asks its parent
// when it is made.
#include <map>
#include <optional>

#include "every_control.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

// Each test puts real controls on one visible parent page, drives them with messages, keys or
// mouse input, and compares the outcome with tables of expected rows. Text about messages comes
// from the fixture's log: a test picks the messages with watch(), does its preparation, clears the
// lines, acts, and then compares what was logged. Values, styles and pixels are asked of the
// control directly. The order of those steps matters, since preparation left uncleared would be
// counted as the action's result. In several tables one control lives through the whole loop, so a
// row may depend on the state an earlier row left.
class Bars : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    page_ = make_window("page", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 400, 300});
  }
  // Takes the rectangle as edges in the page's client coordinates and turns it into the width and
  // height CreateWindowExW wants. The name is tied to the handle only after creation returns, so a
  // test that logs messages sent during creation has to announce the name first with name_next().
  HWND make(LPCWSTR cls, DWORD style, RECT r, const char* name) {
    HWND h = CreateWindowExW(0, cls, nullptr, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, page_, nullptr, nullptr, nullptr);
    log().name(h, name);
    return h;
  }
  HWND page_ = nullptr;
};

// With the range 0 to 10 a page is 2, and the loop puts the thumb back to 5 before each row. The
// expected positions follow from that: a line down gives 6, Page Up gives 3, a click to the right
// gives 7.
TEST_F(Bars, ATrackBarMovesItsThumbAndTellsHow) {
  HWND bar = make(TRACKBAR_CLASSW, WS_TABSTOP | TBS_AUTOTICKS, {10, 10, 310, 40}, "bar");
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  log().watch({WM_HSCROLL, WM_VSCROLL});
  RECT thumb{};
  // Asks for the rectangle anew on each call because the thumb moves with the position; a middle
  // kept from an earlier row could miss it. The channel below is read once, as neither the
  // control's size nor its range changes in this test.
  auto thumb_middle = [&] {
    SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    return POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  };
  RECT channel{};
  SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  struct Row {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> lines;
    // The bar's own position after the action. The page only receives the messages here, so a
    // changed value shows that the control moved itself.
    LRESULT pos_after;
  } rows[] = {
      {"Right: a line down, then the end of the move", [] { ui::press(VK_RIGHT); },
       {"page WM_HSCROLL bar TB_LINEDOWN", "page WM_HSCROLL bar TB_ENDTRACK"}, 6},
      {"Page Up: a page of a fifth of the range", [] { ui::press(VK_PRIOR); },
       {"page WM_HSCROLL bar TB_PAGEUP", "page WM_HSCROLL bar TB_ENDTRACK"}, 3},
      {"End: to the maximum", [] { ui::press(VK_END); },
       {"page WM_HSCROLL bar TB_BOTTOM", "page WM_HSCROLL bar TB_ENDTRACK"}, 10},
      {"End at the maximum: the thumb stays, the end is told", [&] {
         // Overrides the 5 set by the loop, so the key finds the thumb already at 10. No TB_BOTTOM
         // is expected then, only the end of the move.
         SendMessageW(bar, TBM_SETPOS, TRUE, 10);
         ui::press(VK_END);
       }, {"page WM_HSCROLL bar TB_ENDTRACK"}, 10},
      {"a click beside the thumb: a page towards the click",
       [&] { ui::click_at(bar, {channel.right - 2, thumb_middle().y}); },
       {"page WM_HSCROLL bar TB_PAGEDOWN", "page WM_HSCROLL bar TB_ENDTRACK"}, 7},
      {"dragging the thumb: tracked on the way, its place when let go",
       [&] {
         // The middle is taken before the drag starts and its y is kept for the end point, so the
         // pointer moves along the bar only. From 5 to the far right the thumb passes 6, 7, 8, 9
         // and 10, each told once however many mouse moves it took.
         const POINT from = thumb_middle();
         ui::drag(bar, from, {channel.right, from.y});
       },
       {"page WM_HSCROLL bar TB_THUMBTRACK 6", "page WM_HSCROLL bar TB_THUMBTRACK 7", "page WM_HSCROLL bar TB_THUMBTRACK 8",
        "page WM_HSCROLL bar TB_THUMBTRACK 9", "page WM_HSCROLL bar TB_THUMBTRACK 10",
        "page WM_HSCROLL bar TB_THUMBPOSITION 10", "page WM_HSCROLL bar TB_ENDTRACK"},
       10},
      {"the program's TBM_SETPOS tells nothing and keeps within the range",
       [&] { SendMessageW(bar, TBM_SETPOS, TRUE, 40); }, {}, 10},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Position and focus are set before the log is cleared, so nothing they cause can appear among
    // the row's lines. The keyboard rows need the focus on the bar.
    SendMessageW(bar, TBM_SETPOS, TRUE, 5);
    SetFocus(bar);
    log().clear_lines();
    r.act();
    expect_lines(r.lines, log().lines());
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), r.pos_after);
  }
}

// The rows share three bars and must run in this order. The first bar goes from range 0 to 100
// with page 20, to 0 to 50 with page 10, then gets an explicit page of 4 that outlives the next
// range change.
TEST_F(Bars, TrackBarMessages) {
  HWND bar = make(TRACKBAR_CLASSW, TBS_AUTOTICKS, {10, 10, 310, 40}, "bar");
  HWND plain = make(TRACKBAR_CLASSW, TBS_NOTICKS, {10, 50, 310, 80}, "plain");
  HWND upright = make(TRACKBAR_CLASSW, TBS_VERT, {320, 10, 350, 200}, "upright");
  struct Row {
    const char* what;
    std::function<LRESULT()> ask;
    LRESULT expected;
  } rows[] = {
      {"the first range", [&] { return SendMessageW(bar, TBM_GETRANGEMAX, 0, 0); }, 100},
      {"the first page is a fifth of the range", [&] { return SendMessageW(bar, TBM_GETPAGESIZE, 0, 0); }, 20},
      {"a new range keeps the page a fifth", [&] {
         SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
         return SendMessageW(bar, TBM_GETPAGESIZE, 0, 0);
       }, 10},
      {"TBM_SETPAGESIZE answers the page before", [&] { return SendMessageW(bar, TBM_SETPAGESIZE, 0, 4); }, 10},
      {"a page set stays with a new range", [&] {
         SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
         return SendMessageW(bar, TBM_GETPAGESIZE, 0, 0);
       }, 4},
      {"ticks: both ends and one every frequency between", [&] {
         // Over the range 0 to 100 set by the row before, a frequency of 25 gives ticks at 0, 25,
         // 50, 75 and 100, which makes five.
         SendMessageW(bar, TBM_SETTICFREQ, 25, 0);
         return SendMessageW(bar, TBM_GETNUMTICS, 0, 0);
       }, 5},
      {"no ticks with TBS_NOTICKS", [&] { return SendMessageW(plain, TBM_GETNUMTICS, 0, 0); }, 0},
      {"a frequency needs TBS_AUTOTICKS: the ends only", [&] {
         // This bar still has its first range, 0 to 100, and lacks TBS_AUTOTICKS, so the same
         // frequency adds nothing between the two end ticks.
         SendMessageW(upright, TBM_SETTICFREQ, 25, 0);
         return SendMessageW(upright, TBM_GETNUMTICS, 0, 0);
       }, 2},
      {"a new range moves the thumb into it", [&] {
         // The position 90 is valid in the old range of 0 to 100. Narrowing the range to 10 to 40
         // then pulls it to the nearest end, 40.
         SendMessageW(bar, TBM_SETPOS, TRUE, 90);
         SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(10, 40));
         return SendMessageW(bar, TBM_GETPOS, 0, 0);
       }, 40},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.ask(), r.expected);
  }
  // A vertical bar tells WM_VSCROLL.
  log().watch({WM_VSCROLL, WM_HSCROLL});
  // Both scroll messages are watched, so a WM_HSCROLL sent by the upright bar would show up as an
  // unexpected line. The focus is moved before clearing to keep its effects out of the comparison.
  SetFocus(upright);
  log().clear_lines();
  ui::press(VK_DOWN);
  expect_lines({"page WM_VSCROLL upright TB_LINEDOWN", "page WM_VSCROLL upright TB_ENDTRACK"}, log().lines());
}

TEST_F(Bars, EveryCommonControlAsksItsParentTheNotifyFormatWhenMadeAndWhenTold) {
  log().watch({WM_NOTIFYFORMAT});
  for (LPCWSTR cls : {UPDOWN_CLASSW, TRACKBAR_CLASSW, WC_TREEVIEWW, DATETIMEPICK_CLASSW, WC_TABCONTROLW}) {
    const std::string name = vplat::to_utf8(cls);
    SCOPED_TRACE(name);
    log().clear_lines();
    // The control asks its question while CreateWindowExW is still running, before make() has a
    // handle to name. Announcing the name beforehand lets that first line be logged under the
    // right name.
    log().name_next(name);
    HWND control = make(cls, 0, {10, 10, 200, 40}, name.c_str());
    ASSERT_NE(control, nullptr);
    // NF_REQUERY makes the control put NF_QUERY to the page again and hand back the answer.
    // Together with the question at creation that makes the two identical lines expected below.
    EXPECT_EQ(SendMessageW(control, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(page_), NF_REQUERY), NFR_UNICODE);
    expect_lines({"page WM_NOTIFYFORMAT from=" + name + " NF_QUERY", "page WM_NOTIFYFORMAT from=" + name + " NF_QUERY"},
                 log().lines());
    DestroyWindow(control);
  }
}

TEST_F(Bars, ATrackBarTellsItsPaintingAndLetsItsParentDrawParts) {
  HWND bar = make(TRACKBAR_CLASSW, WS_TABSTOP | TBS_AUTOTICKS, {10, 10, 310, 40}, "bar");
  // Read once before the loop: nothing in this test moves the thumb, so its corner stays valid for
  // the pixel check in both rows.
  RECT thumb{};
  SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  log().watch({WM_NOTIFY});
  struct Row {
    const char* parent;
    std::map<DWORD, LRESULT> answers;  // by stage; the thumb's item stage by its own key
    std::vector<std::string> lines;
    // Whether the control itself painted the thumb, judged from a pixel and not from the messages.
    bool thumb_drawn;
  } rows[] = {
      {"draws nothing itself: the first stage only", {}, {"page WM_NOTIFY bar NM_CUSTOMDRAW PREPAINT FOCUS"}, true},
      {"asks for the items and the end, draws the thumb itself",
       {{CDDS_PREPAINT, CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT},
        {CDDS_ITEMPREPAINT, CDRF_NOTIFYPOSTPAINT},
        {CDDS_ITEMPREPAINT | TBCD_THUMB, CDRF_SKIPDEFAULT}},
       {"page WM_NOTIFY bar NM_CUSTOMDRAW PREPAINT FOCUS",
        "page WM_NOTIFY bar NM_CUSTOMDRAW ITEMPREPAINT channel FOCUS",
        "page WM_NOTIFY bar NM_CUSTOMDRAW ITEMPOSTPAINT channel FOCUS",
        "page WM_NOTIFY bar NM_CUSTOMDRAW ITEMPREPAINT tics FOCUS",
        "page WM_NOTIFY bar NM_CUSTOMDRAW ITEMPOSTPAINT tics FOCUS",
        "page WM_NOTIFY bar NM_CUSTOMDRAW ITEMPREPAINT thumb FOCUS",
        "page WM_NOTIFY bar NM_CUSTOMDRAW POSTPAINT FOCUS"},
       false},
  };
  SetFocus(bar);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.parent);
    // Answers the page's custom draw notifications from the row's table and leaves other messages
    // to their usual handling. The lambda holds a reference to the current row, so it is replaced
    // on each pass and removed before the table goes out of scope.
    set_hook([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
      if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != NM_CUSTOMDRAW) return std::nullopt;
      const auto* nm = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
      // Adding the item number for the thumb alone lets a row answer the thumb differently from
      // the channel and the ticks. In the second row the thumb's key finds CDRF_SKIPDEFAULT, which
      // asks for no later stage, hence no ITEMPOSTPAINT line for it.
      const DWORD key = nm->dwDrawStage | (nm->dwItemSpec == TBCD_THUMB ? TBCD_THUMB : 0);
      auto it = r.answers.find(key);
      // Items without a key of their own fall back to the plain stage. The channel and the ticks
      // both get CDRF_NOTIFYPOSTPAINT this way, and a stage absent from the table gets
      // CDRF_DODEFAULT.
      if (it == r.answers.end()) it = r.answers.find(nm->dwDrawStage);
      return it == r.answers.end() ? CDRF_DODEFAULT : it->second;
    });
    log().clear_lines();
    InvalidateRect(bar, nullptr, TRUE);
    // InvalidateRect only marks the bar as needing paint; pumping delivers the WM_PAINT during
    // which the notifications are sent. The lines are compared before the snapshot, so any
    // painting done for the picture cannot add to them.
    ui::pump();
    expect_lines(r.lines, log().lines());
    // The thumb's raised edge shows only where the bar drew it.
    HBITMAP picture = ui::snapshot(bar);
    EXPECT_EQ(pixel_of(picture, thumb.left, thumb.top) == GetSysColor(COLOR_BTNHIGHLIGHT), r.thumb_drawn);
    DeleteObject(picture);
  }
  set_hook(nullptr);
}

// The page does not act on the scroll messages, so the position must still be 40 after each click,
// key or drag. This is the opposite of the track bar, whose thumb follows the user without the
// parent's help.
TEST_F(Bars, AScrollBarOnlyTellsWhatTheUserDid) {
  HWND bar = make(u"ScrollBar", SBS_HORZ | WS_TABSTOP, {10, 10, 310, 27}, "bar");
  EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 0, 100, TRUE));
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 40, TRUE), 0) << "answers the position before";
  RECT c;
  GetClientRect(bar, &c);
  // The bar is 300 by 17 pixels, so each arrow takes 17 pixels at its end. The click points are
  // derived from this: 20 is just after the left arrow and 280 just before the right one, on
  // either side of the thumb.
  const int arrow = c.bottom;  // the arrows are square
  log().watch({WM_HSCROLL, WM_VSCROLL});
  struct Row {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> lines;
  } rows[] = {
      {"the left arrow", [&] { ui::click_at(bar, {arrow / 2, c.bottom / 2}); },
       {"page WM_HSCROLL bar SB_LINEUP", "page WM_HSCROLL bar SB_ENDSCROLL"}},
      {"the right arrow", [&] { ui::click_at(bar, {c.right - arrow / 2, c.bottom / 2}); },
       {"page WM_HSCROLL bar SB_LINEDOWN", "page WM_HSCROLL bar SB_ENDSCROLL"}},
      {"the track after the thumb", [&] { ui::click_at(bar, {c.right - arrow - 3, c.bottom / 2}); },
       {"page WM_HSCROLL bar SB_PAGEDOWN", "page WM_HSCROLL bar SB_ENDSCROLL"}},
      {"the track before the thumb", [&] { ui::click_at(bar, {arrow + 3, c.bottom / 2}); },
       {"page WM_HSCROLL bar SB_PAGEUP", "page WM_HSCROLL bar SB_ENDSCROLL"}},
      {"keys: Home, then the end on release", [&] {
         SetFocus(bar);
         ui::press(VK_HOME);
       }, {"page WM_HSCROLL bar SB_TOP", "page WM_HSCROLL bar SB_ENDSCROLL"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    log().clear_lines();
    r.act();
    expect_lines(r.lines, log().lines());
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 40) << "the parent moves the bar, not the bar itself";
  }

  // Dragging the thumb to the far end tracks it, then tells its place.
  SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
  log().clear_lines();
  // The middle of the thumb at position 40 of 0 to 100. With no page set the thumb is as long as
  // an arrow, which leaves 300 - 34 - 17 = 249 pixels of travel; 249 * 40 / 100 gives 99, and 17 +
  // 99 + 8 puts the pointer at 124.
  const int thumb_x = arrow + (c.right - 2 * arrow - arrow) * 40 / 100 + arrow / 2;
  ui::drag(bar, {thumb_x, c.bottom / 2}, {c.right, c.bottom / 2});
  // An assertion that stops the test, because the code below reads the first line and steps back
  // two from the end. Three lines are the least a drag can give: one track, the final place and
  // the end.
  ASSERT_GE(log().lines().size(), 3u);
  // Checks only the start of the line, since the first tracked position depends on how far the
  // first mouse move goes. The number of track lines is left open for the same reason.
  EXPECT_EQ(log().lines()[0].rfind("page WM_HSCROLL bar SB_THUMBTRACK ", 0), 0u) << log().lines()[0];
  const std::vector<std::string> end(log().lines().end() - 2, log().lines().end());
  expect_lines({"page WM_HSCROLL bar SB_THUMBPOSITION 100", "page WM_HSCROLL bar SB_ENDSCROLL"}, end);
  ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &info));
  // The drag leaves the two values apart: nPos is still what the program set, while nTrackPos
  // holds the last place the user dragged to.
  EXPECT_EQ(info.nPos, 40);
  EXPECT_EQ(info.nTrackPos, 100);
}

// The rows run in order on one scroll bar control and one window with a frame bar, each building
// on the ranges and styles left before it.
TEST_F(Bars, RangesPagesAndPositions) {
  HWND bar = make(u"ScrollBar", SBS_VERT, {10, 10, 27, 200}, "bar");
  HWND window = make_window("window", WS_CHILD | WS_VISIBLE | WS_VSCROLL, page_, 3, {40, 10, 240, 110});
  RECT full;
  // Measured while the window's bar is still shown, so that a later row can tell how much wider
  // the client area becomes once the bar is hidden.
  GetClientRect(window, &full);
  SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
  // Fields that the mask does not name are ignored, so callers pass zeros for them. The result is
  // the position after clamping, which is what the first rows compare.
  auto set = [&](HWND h, int bar_kind, UINT mask, int lo, int hi, UINT page, int pos) {
    SCROLLINFO si{sizeof(si), mask, lo, hi, page, pos, 0};
    return SetScrollInfo(h, bar_kind, &si, TRUE);
  };
  struct Row {
    const char* what;
    std::function<LRESULT()> ask;
    LRESULT expected;
  } rows[] = {
      {"a control's first range is empty", [&] {
         // Starting from 1 makes the row fail if the call leaves the outputs untouched, since 0
         // must then have been written. The window's row further down does the same.
         int lo = 1, hi = 1;
         GetScrollRange(bar, SB_CTL, &lo, &hi);
         return static_cast<LRESULT>(lo == 0 && hi == 0);
       }, TRUE},
      {"a position is kept within the range", [&] { return set(bar, SB_CTL, SIF_RANGE | SIF_POS, -4, 4, 0, 9); }, 4},
      {"less the page", [&] { return set(bar, SB_CTL, SIF_PAGE | SIF_POS, 0, 0, 3, 4); }, 2},
      {"a range wider than the platform allows", [&] {
         // The distance between the two ends is 0xFFFFFFFE, more than the 0x7FFFFFFF a range may
         // span, so the call must refuse.
         return static_cast<LRESULT>(SetScrollRange(bar, SB_CTL, -0x7FFFFFFF, 0x7FFFFFFF, TRUE));
       }, FALSE},
      {"SB_CTL of a window that is no scroll bar", [&] {
         // Clears the thread's last error so that a value left by an earlier call cannot pass for
         // the one expected here.
         SetLastError(0);
         return static_cast<LRESULT>(!GetScrollInfo(window, SB_CTL, &info) && GetLastError() == ERROR_NO_SCROLLBARS);
       }, TRUE},
      {"a window's bar runs from 0 to 100 at first", [&] {
         int lo = 1, hi = 1;
         GetScrollRange(window, SB_VERT, &lo, &hi);
         return static_cast<LRESULT>(lo == 0 && hi == 100);
       }, TRUE},
      {"a range that needs no bar hides it", [&] {
         set(window, SB_VERT, SIF_RANGE | SIF_PAGE, 0, 9, 10, 0);
         // A page of 10 covers all ten positions from 0 to 9, so there is nothing to scroll and
         // the style bit must be gone. With 0 to 19 and the same page, in a later row, ten
         // positions remain out of view and the bar returns.
         return static_cast<LRESULT>(GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL);
       }, 0},
      {"the client area takes the bar's room back", [&] {
         RECT c;
         GetClientRect(window, &c);
         return static_cast<LRESULT>(c.right - full.right);
       }, GetSystemMetrics(SM_CXVSCROLL)},
      {"a range that needs it shows it", [&] {
         set(window, SB_VERT, SIF_RANGE | SIF_PAGE, 0, 19, 10, 0);
         return static_cast<LRESULT>((GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL) != 0);
       }, TRUE},
      {"SIF_DISABLENOSCROLL keeps it shown", [&] {
         set(window, SB_VERT, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 10, 0);
         return static_cast<LRESULT>((GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL) != 0);
       }, TRUE},
      {"ShowScrollBar hides it", [&] {
         // The row before left the bar shown through SIF_DISABLENOSCROLL, so this starts from a
         // visible bar and the cleared style bit is the work of this call.
         ShowScrollBar(window, SB_VERT, FALSE);
         return static_cast<LRESULT>(GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL);
       }, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.ask(), r.expected);
  }
}

// A scroll bar far larger than the screen (a dialog template may state
// 32,767 dialog units a side) paints what shows of it at the cost of what
// shows: its arrows' rows and the pixels its painting visits are bounded by
// the page's area, wherever in the bar the page looks. The page shows the
// tip of the bar's first arrow, some thousands of pixels into the bar: ink
// on one side of the tip, widening a pixel a row, and the face around it.
TEST_F(Bars, AScrollBarLargerThanTheScreenPaintsOnlyWhatShows) {
  constexpr int kLong = 49152, kAcross = 53248;
  // The first button is half the bar's length long; its face, inside its
  // 2-pixel edges, has the arrow's tip a quarter of its depth before its
  // middle, the arrow being a quarter of the face deep.
  constexpr int kFace = kLong / 2 - 4, kDepth = kFace / 4;
  // In numbers: the face is 24,572 pixels long and the arrow 6,143 deep, so the tip lies at 2 +
  // 12,286 - 3,071 = 9,217 along the bar.
  constexpr int kTip = 2 + kFace / 2 - kDepth / 2;
  const RECT page{0, 0, 400, 300};
  // 120,000 pixels, against about 2.6 billion in the whole bar. Painting that went over the bar
  // and not over the visible part would break the limits below by far.
  const std::uint64_t page_area = 400 * 300;
  const POINT mid{page.right / 2, page.bottom / 2};
  struct Row {
    const char* what;
    DWORD style;
    SIZE size;
    POINT tip;        // in the bar
    POINT along;      // a step from the tip into the arrow
    const char* picture;
  } rows[] = {
      {"across: the left arrow", SBS_HORZ, {kLong, kAcross}, {kTip, kAcross / 2}, {1, 0}, "scroll_bar_huge_across.png"},
      {"down: the up arrow", SBS_VERT, {kAcross, kLong}, {kAcross / 2, kTip}, {0, 1}, "scroll_bar_huge_down.png"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Places the bar so that its arrow's tip falls on the middle of the page. For the bar lying
    // across that is x = 200 - 9,217 = -9,017, with the y far above the page in the same way.
    const POINT at{mid.x - r.tip.x, mid.y - r.tip.y};
    HWND bar = make(u"ScrollBar", r.style, {at.x, at.y, at.x + r.size.cx, at.y + r.size.cy}, "bar");
    ASSERT_TRUE(bar);
    InvalidateRect(page_, nullptr, TRUE);
    vplat::reset_call_counts();
    // The pixel counter keeps running, so the cost of the snapshot is the difference of two
    // readings, whereas the call counts are simply reset just before.
    const std::uint64_t before = ui::pixels_visited();
    HBITMAP picture = ui::snapshot(page_);
    ASSERT_TRUE(picture);
    const std::uint64_t visited = ui::pixels_visited() - before;
    EXPECT_LE(vplat::call_count("LineTo"), static_cast<unsigned long>(page.right + page.bottom))
        << "rows of the arrows drawn";
    EXPECT_LE(visited, 8 * page_area) << "pixels visited by the page's painting";
    // What shows is drawn: `in` steps into the arrow from its tip and
    // `out` across it, in pixels.
    const auto at_step = [&](int in, int out) {
      return pixel_of(picture, mid.x + in * r.along.x + out * r.along.y, mid.y + in * r.along.y + out * r.along.x);
    };
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT), face = GetSysColor(COLOR_BTNFACE);
    // The arrow is as wide to each side as the distance from its tip. At 40 steps in, 30 to either
    // side is still ink and 50 is already face, while 20 steps before the tip there is only face.
    EXPECT_EQ(at_step(40, 0), ink);
    EXPECT_EQ(at_step(40, 30), ink);
    EXPECT_EQ(at_step(40, -30), ink);
    EXPECT_EQ(at_step(140, 130), ink);
    EXPECT_EQ(at_step(40, 50), face);
    EXPECT_EQ(at_step(40, -50), face);
    EXPECT_EQ(at_step(-20, 0), face);
    DeleteObject(picture);
    ui::save_png(page_, picture_file(r.picture));
    // Removed before the next row so that this bar does not cover the page when the other one is
    // painted and counted.
    DestroyWindow(bar);
  }
}

}  // namespace
