// The keyboard focus and activation: the order of WM_ACTIVATE,
// WM_KILLFOCUS and WM_SETFOCUS, the focus already in its new place while
// the old window hears of its loss, and where the focus goes when its
// window is disabled, hidden or destroyed.
#include "user_fixture.h"

namespace {

using namespace usertest;

class Focus : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    make();
  }
  void make() {
    // Two top-level windows, B owned by A, each with children.
    A = make_window("A", WS_POPUP, nullptr, 0, {0, 0, 200, 100});
    a1 = make_window("a1", WS_CHILD | WS_VISIBLE, A, 1, {0, 0, 50, 20});
    a2 = make_window("a2", WS_CHILD | WS_VISIBLE, A, 2, {0, 30, 50, 50});
    B = make_window("B", WS_POPUP, A, 0, {300, 0, 500, 100});
    b1 = make_window("b1", WS_CHILD | WS_VISIBLE, B, 1, {0, 0, 50, 20});
    ShowWindow(A, SW_SHOW);
    SetFocus(a1);
    ShowWindow(B, SW_SHOWNA);
    log().clear_lines();
    log().watch({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_ENABLE, WM_SHOWWINDOW, WM_DESTROY});
  }
  HWND A = nullptr, a1 = nullptr, a2 = nullptr, B = nullptr, b1 = nullptr;
};

TEST_F(Focus, MovesInThePlatformsOrder) {
  ASSERT_EQ(GetActiveWindow(), A);
  ASSERT_EQ(GetFocus(), a1);
  struct Row {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> lines;
    std::string focus_after;
  } rows[] = {
      {"within one window: the old focus hears of its loss with the new one in place",
       [&] { SetFocus(a2); },
       {"a1 WM_KILLFOCUS to=a2 focus=a2", "a2 WM_SETFOCUS from=a1"},
       "a2"},
      {"a window in an inactive top-level window: activation first, then the focus",
       [&] { SetFocus(b1); },
       {"A WM_ACTIVATE inactive other=B", "B WM_ACTIVATE active other=A",
        // DefWindowProcW gives the activated window the focus...
        "a1 WM_KILLFOCUS to=B focus=B", "B WM_SETFOCUS from=a1",
        // ...before it goes on to the window asked for.
        "B WM_KILLFOCUS to=b1 focus=b1", "b1 WM_SETFOCUS from=B"},
       "b1"},
      {"disabling the window with the focus takes the focus away",
       [&] { EnableWindow(a1, FALSE); },
       {"a1 WM_KILLFOCUS to=null focus=null", "a1 WM_ENABLE 0"},
       "null"},
      {"hiding the window with the focus gives the focus to its parent",
       [&] { ShowWindow(a1, SW_HIDE); },
       {"a1 WM_SHOWWINDOW 0", "a1 WM_KILLFOCUS to=A focus=A", "A WM_SETFOCUS from=a1"},
       "A"},
      {"destroying the window with the focus gives the focus to its parent",
       [&] { DestroyWindow(a1); },
       {"a1 WM_KILLFOCUS to=A focus=A", "A WM_SETFOCUS from=a1", "a1 WM_DESTROY"},
       "A"},
      {"hiding the active window activates its owner",
       [&] {
         SetFocus(b1);
         log().clear_lines();
         ShowWindow(B, SW_HIDE);
       },
       {"B WM_SHOWWINDOW 0", "B WM_ACTIVATE inactive other=A", "A WM_ACTIVATE active other=B",
        "b1 WM_KILLFOCUS to=A focus=A", "A WM_SETFOCUS from=b1"},
       "A"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    for (HWND h : vplat::ui::top_level_windows()) DestroyWindow(h);
    make();
    r.act();
    expect_lines(r.lines, log().lines());
    EXPECT_EQ(log().label(GetFocus()), r.focus_after);
  }
}

TEST_F(Focus, ADisabledWindowCannotTakeTheFocus) {
  EnableWindow(A, FALSE);  // a parent disabled is enough
  log().clear_lines();
  EXPECT_EQ(SetFocus(a2), nullptr);
  EXPECT_TRUE(log().lines().empty());
  EXPECT_EQ(GetFocus(), nullptr);
  EnableWindow(A, TRUE);
  EXPECT_EQ(SetFocus(a2), nullptr);  // answers the window that had the focus: none
  EXPECT_EQ(GetFocus(), a2);
  EXPECT_EQ(SetFocus(a1), a2);
}

}  // namespace
