// Tooltips as the property pages make them: a tooltip window owned by a
// page, tools that are rectangles of the page or whole controls, watched
// through TTF_SUBCLASS; when a tip shows and goes (TTN_SHOW, TTN_POP), its
// texts (given, updated, asked for, from the module), and the rules for an
// empty rectangle and an inactive window.
#include "user_fixture.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

// Drives a tooltip with simulated mouse moves and a clock the tests advance themselves, and checks
// the notifications, the texts and whether the tip is visible. SetUp makes the page before the
// tip, because make_tip passes page_ as the owner. A tool is described by tool(), handed over by
// send() and then hovered; its tip shows once 500 ms have passed. Where the log is compared, it is
// cleared before the act, so a row answers for its own lines alone.
class Tooltips : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    page_ = make_window("page", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 400, 200});
    tip_ = make_tip(TTS_ALWAYSTIP);
    log().name(tip_, "tip");
  }
  HWND make_tip(DWORD style) {
    return CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, page_, nullptr, module(), nullptr);
  }
  // The record holds the text as a pointer, so the text must live until the message has been
  // handled. It may also be LPSTR_TEXTCALLBACKW, or a string id with hinst naming the module that
  // holds it. With TTF_IDISHWND in flags, id is a window handle and the rectangle plays no part.
  static TOOLINFOW tool(HWND hwnd, UINT_PTR id, UINT flags, RECT r, LPWSTR text, HINSTANCE hinst = nullptr) {
    TOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.uFlags = flags;
    ti.hwnd = hwnd;
    ti.uId = id;
    ti.rect = r;
    ti.hinst = hinst;
    ti.lpszText = text;
    return ti;
  }
  // The record comes by value, so a temporary from tool() can be passed and its address holds
  // until SendMessageW returns. What the control writes into this copy is lost, which is why
  // tip_text sends a record of its own.
  static LRESULT send(HWND tip, UINT m, TOOLINFOW ti, WPARAM wParam = 0) {
    return SendMessageW(tip, m, wParam, reinterpret_cast<LPARAM>(&ti));
  }
  // A tool is identified by its window and id together, so this reads tools registered for page_.
  // The buffer has room for 79 characters and the closing zero, and wParam tells the control that
  // limit.
  std::u16string tip_text(UINT_PTR id) {
    WCHAR t[80] = {};
    TOOLINFOW ti = tool(page_, id, 0, {}, t);
    SendMessageW(tip_, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&ti));
    return t;
  }
  // The delays run on the machine clock, fixed so that the test moves it.
  vplat::ScopedClock clock_{SYSTEMTIME{2024, 5, 0, 14, 9, 0, 0, 0}, 1000};
  HWND page_ = nullptr;
  HWND tip_ = nullptr;
};

TEST_F(Tooltips, TipsShowAfterTheMouseRestsAndGoWhenItLeaves) {
  ASSERT_NE(tip_, nullptr);
  EXPECT_EQ(GetParent(tip_), page_) << "a pop-up owned by the page's window";
  // The message answers the width that was set before, and -1 means that there was none.
  EXPECT_EQ(SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 256), -1);
  EXPECT_EQ(SendMessageW(tip_, TTM_GETMAXTIPWIDTH, 0, 0), 256);
  EXPECT_TRUE(send(tip_, TTM_ADDTOOLW, tool(page_, 7, TTF_SUBCLASS, {10, 10, 60, 40}, const_cast<LPWSTR>(u"Tray 1: A4"))));
  TOOLINFOW small = tool(page_, 5, 0, {}, const_cast<LPWSTR>(u"x"));
  small.cbSize = 40;
  EXPECT_FALSE(send(tip_, TTM_ADDTOOLW, small)) << "a record too small for any of the platform's forms";
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
  log().watch({WM_NOTIFY});
  struct Row {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> lines;
    // The state once act has finished. A row in which the tip both shows and goes expects false,
    // and only its lines prove that the tip was there.
    bool shown_after;
  } rows[] = {
      {"the mouse on the tool: nothing before the initial delay",
       [&] {
         ui::move_mouse(page_, POINT{20, 20});
         // 400 of the 500 ms. The next row adds the missing 100 without moving the mouse, so these
         // two rows depend on their order.
         ui::advance_time(400);
       },
       {}, false},
      {"after the initial delay the tip shows", [&] { ui::advance_time(100); }, {"page WM_NOTIFY tip TTN_SHOW tool=7"},
       true},
      {"the mouse leaving the tool takes the tip away", [&] { ui::move_mouse(page_, POINT{200, 100}); },
       {"page WM_NOTIFY tip TTN_POP tool=7"}, false},
      {"the tip goes by itself after the auto-pop delay",
       [&] {
         ui::move_mouse(page_, POINT{20, 20});
         ui::advance_time(500);
         // The tip shows at 500 ms and goes 5000 ms later; both happen within this act, so the row
         // expects TTN_SHOW and TTN_POP together.
         ui::advance_time(5000);
       },
       {"page WM_NOTIFY tip TTN_SHOW tool=7", "page WM_NOTIFY tip TTN_POP tool=7"}, false},
      {"a button pressed on the tool takes the tip away",
       [&] {
         // The mouse is still on the tool from the row before. Moving it to another point of the
         // same rectangle starts a new wait.
         ui::move_mouse(page_, POINT{30, 30});
         ui::advance_time(500);
         ui::click_at(page_, {30, 30});
       },
       {"page WM_NOTIFY tip TTN_SHOW tool=7", "page WM_NOTIFY tip TTN_POP tool=7"}, false},
      {"a tool with an empty rectangle never shows",
       [&] {
         send(tip_, TTM_NEWTOOLRECTW, tool(page_, 7, 0, {}, nullptr));
         ui::move_mouse(page_, POINT{20, 20});
         // Longer than the initial delay, so that it is the empty rectangle and not the time that
         // keeps the tip away. The old rectangle is put back afterwards.
         ui::advance_time(600);
         send(tip_, TTM_NEWTOOLRECTW, tool(page_, 7, 0, {10, 10, 60, 40}, nullptr));
       },
       {}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    log().clear_lines();
    r.act();
    expect_lines(r.lines, log().lines());
    EXPECT_EQ(IsWindowVisible(tip_) != FALSE, r.shown_after);
  }
}

TEST_F(Tooltips, TheTipsTexts) {
  HWND combo = CreateWindowExW(0, u"ComboBox", nullptr, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 200, 10, 120, 100, page_,
                               reinterpret_cast<HMENU>(static_cast<LONG_PTR>(1353)), nullptr, nullptr);
  log().name(combo, "favourites");
  // Four tools, one for each way to a text: a string, a callback, a string id of the module, and a
  // string for a whole control. The first three rectangles lie side by side with gaps of 10
  // pixels, so the rows' x of 20, 80 and 140 each hit a different one.
  EXPECT_TRUE(send(tip_, TTM_ADDTOOLW, tool(page_, 7, TTF_SUBCLASS, {10, 10, 60, 40}, const_cast<LPWSTR>(u"Tray 1: A4"))));
  EXPECT_TRUE(send(tip_, TTM_ADDTOOLW, tool(page_, 8, TTF_SUBCLASS, {70, 10, 120, 40}, LPSTR_TEXTCALLBACKW)));
  EXPECT_TRUE(send(tip_, TTM_ADDTOOLW,
                   tool(page_, 9, TTF_SUBCLASS, {130, 10, 180, 40}, const_cast<LPWSTR>(MAKEINTRESOURCEW(300)), module())));
  EXPECT_TRUE(send(tip_, TTM_ADDTOOLW, tool(page_, reinterpret_cast<UINT_PTR>(combo), TTF_IDISHWND | TTF_SUBCLASS, {},
                                            const_cast<LPWSTR>(u"Settings for letters"))));
  // Answers the callback for tool 8. szText holds 80 characters, and the text takes 16 plus the
  // closing zero. For other messages the empty optional leaves the answer to the window.
  set_hook([](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_NOTIFY && reinterpret_cast<const NMHDR*>(l)->code == TTN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMTTDISPINFOW*>(l);
      const std::u16string asked = u"Asked when shown";
      std::copy(asked.begin(), asked.end(), di->szText);
      di->szText[asked.size()] = 0;
      return 0;
    }
    return std::nullopt;
  });
  log().watch({WM_NOTIFY});
  struct Row {
    const char* what;
    HWND over;
    POINT at;
    // Runs before the log is cleared, so nothing it causes counts among the row's lines.
    std::function<void()> before;
    std::vector<std::string> lines;
    UINT_PTR id;
    std::u16string text;
  } rows[] = {
      {"a text given", page_, {20, 20}, [] {}, {"page WM_NOTIFY tip TTN_SHOW tool=7"}, 7, u"Tray 1: A4"},
      {"a text updated", page_, {20, 20},
       [&] { send(tip_, TTM_UPDATETIPTEXTW, tool(page_, 7, 0, {}, const_cast<LPWSTR>(u"Tray 1: Letter"))); },
       {"page WM_NOTIFY tip TTN_SHOW tool=7"}, 7, u"Tray 1: Letter"},
      {"a text asked for when shown", page_, {80, 20}, [] {},
       {"page WM_NOTIFY tip TTN_GETDISPINFOW tool=8", "page WM_NOTIFY tip TTN_SHOW tool=8"}, 8, u"Asked when shown"},
      {"a string of the module", page_, {140, 20}, [] {}, {"page WM_NOTIFY tip TTN_SHOW tool=9"}, 9,
       u"Tray 2: A4, long edge first"},
      {"a whole control as the tool, told to the tool's window", combo, {10, 10}, [] {},
       {"page WM_NOTIFY tip TTN_SHOW tool=favourites"}, reinterpret_cast<UINT_PTR>(combo), u"Settings for letters"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Parks the mouse on a spot of the page outside the tools, so that the tip of the row before
    // goes and the next move enters a tool afresh. The TTN_POP this brings is dropped by the
    // clearing below.
    ui::move_mouse(page_, POINT{390, 190});
    r.before();
    log().clear_lines();
    ui::move_mouse(r.over, r.at);
    ui::advance_time(500);
    expect_lines(r.lines, log().lines());
    EXPECT_TRUE(IsWindowVisible(tip_));
    TOOLINFOW current{};
    current.cbSize = TTTOOLINFOW_V2_SIZE;
    EXPECT_TRUE(SendMessageW(tip_, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)));
    EXPECT_EQ(current.uId, r.id);
    // Tool 8 gets its text from the hook while the tip is being shown, so no stored text is
    // compared; its log lines and the width below still cover it.
    if (r.id != 8) {
      EXPECT_EQ(tip_text(r.id), r.text);
    }
    // The tip shows the text: its width follows it.
    RECT shown;
    GetWindowRect(tip_, &shown);
    // A loose lower bound of 3 pixels a character: "Tray 1: A4" has 10 characters, so its tip must
    // be wider than 30 pixels.
    EXPECT_GT(shown.right - shown.left, static_cast<LONG>(r.text.size()) * 3);
  }
  send(tip_, TTM_DELTOOLW, tool(page_, 8, 0, {}, nullptr));
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 3);
}

TEST_F(Tooltips, WithoutAlwaysTipNoTipShowsInAnInactiveWindow) {
  // The second tip lacks TTS_ALWAYSTIP. The fixture's own tip has no tool in this test and so
  // takes no part.
  HWND quiet = make_tip(0);
  EXPECT_TRUE(send(quiet, TTM_ADDTOOLW, tool(page_, 1, TTF_SUBCLASS, {10, 10, 60, 40}, const_cast<LPWSTR>(u"Hidden"))));
  HWND other = make_window("other", WS_POPUP | WS_VISIBLE, nullptr, 0, {500, 0, 600, 100});
  SetActiveWindow(other);
  ui::move_mouse(page_, POINT{20, 20});
  // More than the initial delay, so the hidden tip is due to the inactive page and not to the
  // time.
  ui::advance_time(600);
  EXPECT_FALSE(IsWindowVisible(quiet));
  SetActiveWindow(page_);
  // The mouse already rests on the tool; the small move gives the tip a new start now that the
  // page is active.
  ui::move_mouse(page_, POINT{22, 22});
  ui::advance_time(600);
  EXPECT_TRUE(IsWindowVisible(quiet));
  DestroyWindow(other);
}

}  // namespace
