// Date and time pickers (the start time of a stored job: a time format with
// arrows) and tab controls: their messages, and what the user's keys and
// clicks tell the parent.
#include "sheet_steps.h"
#include "user_fixture.h"

namespace {

using namespace usertest;
using vplat::testing::window_text;
namespace ui = vplat::ui;

// Both tests drive one picker through a table of rows run in order. A row starts from the time,
// format and chosen field that the row before it left, so moving or dropping a row changes what
// the later ones must expect.
class Pickers : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    page_ = make_window("page", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 300, 200});
  }
  // The picker is a child of page_, so its WM_NOTIFY messages reach that window and are logged as
  // "page WM_NOTIFY time ...". The name "time" has to be given before lines are compared.
  HWND make_picker(DWORD style) {
    // For a child window the HMENU argument carries the control's ID, hence the casts.
    HWND p = CreateWindowExW(0, DATETIMEPICK_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, 120,
                             22, page_, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(11112)), nullptr, nullptr);
    log().name(p, "time");
    return p;
  }
  HWND page_ = nullptr;
};

TEST_F(Pickers, TheProgramSetsTheTimeAndItsFormat) {
  const INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&init));
  // The structure is two DWORDs, 8 bytes, so a size of 4 must be refused even though the class
  // flag is a good one.
  const INITCOMMONCONTROLSEX wrong{4, ICC_DATE_CLASSES};
  EXPECT_FALSE(InitCommonControlsEx(&wrong));
  HWND picker = make_picker(DTS_TIMEFORMAT);
  // Kept outside the table because two rows share it: the first fills it in, and the refused one
  // changes nothing but its hour.
  SYSTEMTIME t{};
  // Watching starts once the picker exists, so the empty log checked at the end speaks for the
  // rows' messages alone.
  log().watch({WM_NOTIFY});
  log().clear_lines();
  struct Row {
    const char* what;
    std::function<LRESULT()> act;
    LRESULT answer;
    std::u16string shown;
  } rows[] = {
      {"a time", [&] {
         // The fields run year, month, day of the week, day, hour, minute, second, millisecond:
         // this is 14 May 2024, 9:05:07. The day of the week is given as 0, Sunday, which is wrong
         // on purpose; reading back must give 2, Tuesday.
         t = SYSTEMTIME{2024, 5, 0, 14, 9, 5, 7, 0};
         return SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
       }, TRUE, u"9:05:07 AM"},
      {"the stored job's format: a blank, the hour of 24, \" : \", the minute", [&] {
         // Text in single quotes is shown as it stands, and HH pads the 24-hour clock to two
         // digits, so 9:05 becomes " 09 : 05".
         return SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(u"' 'HH' : 'mm"));
       }, TRUE, u" 09 : 05"},
      {"read back, the day of the week worked out", [&] {
         SYSTEMTIME out{};
         const LRESULT r = SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&out));
         return r == GDT_VALID && out.wHour == 9 && out.wMinute == 5 && out.wDay == 14 && out.wDayOfWeek == 2 ? TRUE
                                                                                                            : FALSE;
       }, TRUE, u" 09 : 05"},
      {"an hour of 24 is refused", [&] {
         // The other fields still hold the time accepted earlier, so the hour alone can cause the
         // refusal. The text must not move either.
         t.wHour = 24;
         return SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
       }, FALSE, u" 09 : 05"},
      {"no date needs DTS_SHOWNONE", [&] { return SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_NONE, 0); }, FALSE,
       u" 09 : 05"},
      {"a quote in quotes and month names", [&] {
         // A single h writes the hour unpadded, 9, and the three quotes after it come out as one
         // quote character.
         return SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(u"d MMMM yyyy 'at' h'''"));
       }, TRUE, u"14 May 2024 at 9'"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.act(), r.answer);
    EXPECT_EQ(window_text(picker), r.shown);
  }
  EXPECT_TRUE(log().lines().empty()) << "the program's changes tell nothing";
}

TEST_F(Pickers, EachChangeOfAFieldIsTold) {
  HWND picker = make_picker(DTS_TIMEFORMAT);
  SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(u"' 'HH' : 'mm"));
  // 23:58 lies just below both limits: one Up on the hour passes 23, and two on the minute pass
  // 59.
  SYSTEMTIME t{2024, 5, 0, 14, 23, 58, 0, 0};
  SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
  log().watch({WM_NOTIFY});
  // The last row aims its click from this rectangle, through the lambda's reference.
  RECT c;
  GetClientRect(picker, &c);
  struct Row {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> lines;
    std::u16string shown;
  } rows[] = {
      {"the focus comes to the first field; Up steps it, round past the end",
       [&] {
         // Taking the focus is told first, then the step. 23 goes round to 00 while the minute
         // stays 58.
         SetFocus(picker);
         ui::press(VK_UP);
       },
       {"page WM_NOTIFY time NM_SETFOCUS", "page WM_NOTIFY time DTN_DATETIMECHANGE 00:58:00"}, u" 00 : 58"},
      {"Right goes to the minute, Up steps it within the hour",
       [&] {
         // The minute goes 58, 59, 00 and the hour stays 00: passing the end of one field carries
         // nothing into the next.
         ui::press(VK_RIGHT);
         ui::press(VK_UP);
         ui::press(VK_UP);
       },
       {"page WM_NOTIFY time DTN_DATETIMECHANGE 00:59:00", "page WM_NOTIFY time DTN_DATETIMECHANGE 00:00:00"},
       u" 00 : 00"},
      {"digits: each one told, two fill the field",
       [&] {
         // Back on the hour, 1 gives 01 and 7 makes it 17. Two digits fill the field, so the
         // choice moves on by itself and 4 lands in the minute as 04, with no Right key pressed.
         ui::press(VK_LEFT);
         ui::press('1');
         ui::press('7');
         ui::press('4');
       },
       {"page WM_NOTIFY time DTN_DATETIMECHANGE 01:00:00", "page WM_NOTIFY time DTN_DATETIMECHANGE 17:00:00",
        "page WM_NOTIFY time DTN_DATETIMECHANGE 17:04:00"},
       u" 17 : 04"},
      {"the lower arrow steps the chosen field down",
       [&] { ui::click_at(picker, {c.right - 4, c.bottom - 4}); },
       {"page WM_NOTIFY time DTN_DATETIMECHANGE 17:03:00"}, u" 17 : 03"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Clearing here keeps the set-up and the earlier rows out of this row's expected lines.
    log().clear_lines();
    r.act();
    expect_lines(r.lines, log().lines());
    EXPECT_EQ(window_text(picker), r.shown);
  }
}

// The window named "sheet" is the tab control's parent and hears its notifications, which the log
// writes as "sheet WM_NOTIFY tabs ...".
class Tabs : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    page_ = make_window("sheet", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 400, 300});
  }
  // Inserts the names left to right and gives the tab at index i the value 100 + i, so "Paper" at
  // 1 carries 101. TCM_INSERTITEMW answers the new index, or -1 on failure, so each insertion is
  // checked as it happens.
  HWND make_tabs(DWORD style, int width, std::initializer_list<const char16_t*> names) {
    HWND t = CreateWindowExW(0, WC_TABCONTROLW, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, width, 200,
                             page_, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(12320)), nullptr, nullptr);
    log().name(t, "tabs");
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    int i = 0;
    for (const char16_t* n : names) {
      // TCITEMW serves for reading and writing, so its text pointer is not const; inserting does
      // not write through it.
      item.pszText = const_cast<LPWSTR>(n);
      item.lParam = 100 + i;
      EXPECT_EQ(SendMessageW(t, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), i);
      ++i;
    }
    return t;
  }
  HWND page_ = nullptr;
};

TEST_F(Tabs, TheProgramsMessagesTellNothing) {
  // Set before the control is made, so creating it and inserting its tabs must stay silent too,
  // not just the rows below.
  log().watch({WM_NOTIFY});
  log().clear_lines();
  HWND tabs = make_tabs(0, 300, {u"&General", u"Paper", u"Finishing"});
  WCHAR buf[32] = {};
  TCITEMW got{};
  // One row turns this into the display area and the next turns it back, so it has to outlive
  // both.
  RECT area{0, 0, 300, 200};
  struct Row {
    const char* what;
    std::function<LRESULT()> ask;
    LRESULT expected;
  } rows[] = {
      {"the first tab inserted is the chosen one", [&] { return SendMessageW(tabs, TCM_GETCURSEL, 0, 0); }, 0},
      {"the count", [&] { return SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0); }, 3},
      {"choosing answers the tab before", [&] { return SendMessageW(tabs, TCM_SETCURSEL, 2, 0); }, 0},
      {"no such tab", [&] { return SendMessageW(tabs, TCM_SETCURSEL, 7, 0); }, -1},
      {"kept", [&] { return SendMessageW(tabs, TCM_GETCURSEL, 0, 0); }, 2},
      {"a tab's text and value", [&] {
         got.mask = TCIF_TEXT | TCIF_PARAM;
         got.pszText = buf;
         // The size of buf in characters, which bounds what the control may write there.
         got.cchTextMax = 32;
         SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&got));
         return static_cast<LRESULT>(std::u16string(buf) == u"Paper" && got.lParam == 101);
       }, TRUE},
      {"inserting before the chosen tab moves the choice along", [&] {
         // Tab 2 is chosen at this point. A new tab at 0 pushes it to 3, and the choice must
         // follow the tab rather than the index.
         TCITEMW item{};
         item.mask = TCIF_TEXT;
         item.pszText = const_cast<LPWSTR>(u"About");
         SendMessageW(tabs, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
         return SendMessageW(tabs, TCM_GETCURSEL, 0, 0);
       }, 3},
      {"deleting the chosen tab leaves none", [&] {
         // Index 3 is the chosen tab after the insertion above. No neighbour takes over the
         // choice, so the answer is -1.
         SendMessageW(tabs, TCM_DELETEITEM, 3, 0);
         return SendMessageW(tabs, TCM_GETCURSEL, 0, 0);
       }, -1},
      {"the display area lies under the tabs, within the frame", [&] {
         // FALSE works from the window's rectangle to the display area, changing it in place; TRUE
         // in the next row is the inverse.
         SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
         RECT first{};
         SendMessageW(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
         return static_cast<LRESULT>(area.top >= first.bottom && area.left > 0 && area.right < 300 && area.bottom < 200);
       }, TRUE},
      {"and back to the window's rectangle", [&] {
         SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
         return static_cast<LRESULT>(area.left == 0 && area.top == 0 && area.right == 300 && area.bottom == 200);
       }, TRUE},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.ask(), r.expected);
  }
  EXPECT_TRUE(log().lines().empty());
}

TEST_F(Tabs, AUsersChoiceIsAskedThenTold) {
  HWND tabs = make_tabs(0, 300, {u"&General", u"Paper", u"Finishing"});
  bool refuse = false;
  // Answering 1 to TCN_SELCHANGING forbids the change. The hook reads refuse by reference, so a
  // row can switch the refusal on and off around its own click.
  set_hook([&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_NOTIFY && refuse && reinterpret_cast<const NMHDR*>(l)->code == TCN_SELCHANGING) return 1;
    return std::nullopt;
  });
  log().watch({WM_NOTIFY});
  struct Row {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> lines;
    LRESULT chosen_after;
  } rows[] = {
      {"a click on a tab", [&] { EXPECT_TRUE(ui::choose(tabs, u"Finishing")); },
       {"sheet WM_NOTIFY tabs TCN_SELCHANGING", "sheet WM_NOTIFY tabs TCN_SELCHANGE"}, 2},
      {"a click on the chosen tab tells nothing", [&] { EXPECT_TRUE(ui::choose(tabs, u"General")); }, {}, 0},
      {"a refused change keeps the tab", [&] {
         // Switched off again at once, or the Right key's row further down would be refused as
         // well.
         refuse = true;
         ui::choose(tabs, u"Paper");
         refuse = false;
       }, {"sheet WM_NOTIFY tabs TCN_SELCHANGING"}, 0},
      {"the Right key", [&] {
         SetFocus(tabs);
         // Drops whatever taking the focus may log, leaving the key's own lines.
         log().clear_lines();
         ui::press(VK_RIGHT);
       }, {"sheet WM_NOTIFY tabs TCN_KEYDOWN VK_RIGHT", "sheet WM_NOTIFY tabs TCN_SELCHANGING",
           "sheet WM_NOTIFY tabs TCN_SELCHANGE"}, 1},
      {"Left on the first tab: the key is told, nothing more", [&] {
         SetFocus(tabs);
         log().clear_lines();
         ui::press(VK_LEFT);
       }, {"sheet WM_NOTIFY tabs TCN_KEYDOWN VK_LEFT"}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row starts from tab 0, which is why a click on "General" is a click on the chosen tab.
    // Choosing by message tells the parent nothing.
    SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
    log().clear_lines();
    r.act();
    expect_lines(r.lines, log().lines());
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), r.chosen_after);
  }
}

// The tabs measure their names by the window manager's own hand: an
// application's drawing calls that fail meanwhile leave a click on a tab
// working.
TEST_F(Tabs, AClickChoosesATabWhileTheApplicationsDrawingCallsFail) {
  HWND tabs = make_tabs(0, 300, {u"&General", u"Paper", u"Finishing"});
  // Each call fails once, at each of the calls a click could make of it.
  for (const char* call : {"CreateCompatibleDC", "SelectObject", "GetTextExtentPoint32W", "DeleteDC"}) {
    // A skip of n lets n calls through before the one that fails, so the failure falls on a
    // different call of the click each time: 4 functions times 16 positions.
    for (int skip = 0; skip < 16; ++skip) {
      SCOPED_TRACE(std::string(call) + " failing after " + std::to_string(skip) + " calls");
      // Without going back to tab 0, the choice left by the round before would pass the check
      // below even if the click did nothing.
      SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
      {
        // The inner block ends the failure before the chosen tab is read back.
        vplat::ScopedFailure fails(call, 0, 1, skip);
        EXPECT_TRUE(ui::choose(tabs, u"Finishing"));
      }
      EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 2);
    }
  }
}

TEST_F(Tabs, RowsOfTabsKeepTheChosenRowNextToThePages) {
  HWND tabs = make_tabs(TCS_MULTILINE, 160,
                        {u"General", u"Paper", u"Finishing", u"Colour", u"Watermark", u"Favourites", u"Device"});
  const LRESULT rows = SendMessageW(tabs, TCM_GETROWCOUNT, 0, 0);
  // With a single row the chosen tab would be lowest anyway and the test would prove nothing.
  ASSERT_GT(rows, 1);
  auto rect_of = [&](int i) {
    RECT r{};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return r;
  };
  // Measured afresh at each call, since choosing a tab can move the rows.
  auto lowest = [&] {
    LONG bottom = 0;
    // 7 is the number of names given to make_tabs above.
    for (int i = 0; i < 7; ++i) bottom = std::max(bottom, rect_of(i).bottom);
    return bottom;
  };
  // With more than one row, the first and last tabs lie in different rows. Both can be lowest when
  // chosen only if the rows change places.
  for (int chosen : {0, 6}) {
    SCOPED_TRACE(chosen);
    SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    EXPECT_EQ(rect_of(chosen).bottom, lowest());
  }
  RECT area{0, 0, 160, 200};
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GE(area.top, lowest());
}

}  // namespace
