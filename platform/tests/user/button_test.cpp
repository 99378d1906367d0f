// Buttons of every kind: what a click, a double click, the space key and
// BM_CLICK tell the parent, the check an automatic button takes before it
// tells, and the BM_ messages.
#include "user_fixture.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

// Each test gets its own page window from SetUp, and its buttons are children of that page, so the
// page is the parent that hears their WM_COMMAND. The hook and the watch both act on that one
// window's traffic.
class Buttons : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    page_ = make_window("page", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 400, 300});
    // What the parent sees of the button's check while it hears BN_CLICKED.
    set_hook([](HWND, UINT m, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
      // BN_CLICKED is 0, which is also the high word of a menu command, so lParam, the control's
      // handle, tells a button's notice apart. The check is asked for inside the parent's
      // handling, so the note shows its value at that moment and not after the click is over.
      if (m == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && lParam)
        log().note("check " + std::to_string(SendMessageW(reinterpret_cast<HWND>(lParam), BM_GETCHECK, 0, 0)));
      return std::nullopt;
    });
    log().watch({WM_COMMAND});
    // Cleared last, so that lines from making the page don't count against the first expectation.
    log().clear_lines();
  }
  HWND make(DWORD style, const char* name, int y, const char16_t* text = u"Button") {
    // For a child window the menu argument carries the control's id, here 100 + y: a button at y
    // 10 has id 110, one at y 40 has 140. Buttons of one test therefore need different y values to
    // have different ids.
    HWND b = CreateWindowExW(0, u"Button", text, WS_CHILD | WS_VISIBLE | style, 10, y, 120, 20, page_,
                             reinterpret_cast<HMENU>(static_cast<LONG_PTR>(100 + y)), nullptr, nullptr);
    log().name(b, name);
    return b;
  }
  HWND page_ = nullptr;
};

TEST_F(Buttons, WhatEachKindTellsOfAClick) {
  struct Row {
    const char* what;
    DWORD style;
    std::function<void(HWND)> act;
    std::vector<std::string> lines;
    // Read once the action is over, while the "note check" lines give the value during the notice.
    LRESULT check_after;
  } rows[] = {
      {"a push button", BS_PUSHBUTTON, [](HWND b) { ui::click(b); }, {"page WM_COMMAND b BN_CLICKED", "note check 0"}, 0},
      {"an automatic check box is checked before it tells", BS_AUTOCHECKBOX, [](HWND b) { ui::click(b); },
       {"page WM_COMMAND b BN_CLICKED", "note check 1"}, 1},
      {"a plain check box leaves its check to the parent", BS_CHECKBOX, [](HWND b) { ui::click(b); },
       {"page WM_COMMAND b BN_CLICKED", "note check 0"}, 0},
      {"an automatic three-state box goes round its states", BS_AUTO3STATE,
       [](HWND b) {
         // Three clicks go 0, 1, 2 and back to 0. The end state equals the start, so only the
         // notes prove that the box moved at all.
         ui::click(b);
         ui::click(b);
         ui::click(b);
       },
       {"page WM_COMMAND b BN_CLICKED", "note check 1", "page WM_COMMAND b BN_CLICKED", "note check 2",
        "page WM_COMMAND b BN_CLICKED", "note check 0"},
       0},
      {"a group box takes no click", BS_GROUPBOX, [](HWND b) { ui::click(b); }, {}, 0},
      {"BM_CLICK", BS_AUTOCHECKBOX, [](HWND b) { SendMessageW(b, BM_CLICK, 0, 0); },
       {"page WM_COMMAND b BN_CLICKED", "note check 1"}, 1},
      {"the space key clicks when it goes up", BS_PUSHBUTTON,
       [](HWND b) {
         // A key goes to the window with the focus, so the button must have it first. Without
         // BS_NOTIFY, gaining it adds no line.
         SetFocus(b);
         ui::press(VK_SPACE);
       },
       {"page WM_COMMAND b BN_CLICKED", "note check 0"}, 0},
      {"a push button takes a double click as two clicks", BS_PUSHBUTTON, [](HWND b) { ui::double_click(b); },
       {"page WM_COMMAND b BN_CLICKED", "note check 0", "page WM_COMMAND b BN_CLICKED", "note check 0"}, 0},
      {"a radio button tells a double click", BS_AUTORADIOBUTTON, [](HWND b) { ui::double_click(b); },
       {"page WM_COMMAND b BN_CLICKED", "note check 1", "page WM_COMMAND b BN_DBLCLK"}, 1},
      {"BS_NOTIFY: the focus and the double click are told", BS_PUSHBUTTON | BS_NOTIFY,
       [](HWND b) {
         // With BS_NOTIFY the second press is told as BN_DBLCLK and not as another BN_CLICKED,
         // unlike the plain push button above. Taking the focus away then brings BN_KILLFOCUS.
         ui::double_click(b);
         SetFocus(nullptr);
       },
       {"page WM_COMMAND b BN_SETFOCUS focus=b", "page WM_COMMAND b BN_CLICKED", "note check 0",
        "page WM_COMMAND b BN_DBLCLK", "page WM_COMMAND b BN_KILLFOCUS focus=null"},
       0},
      {"a disabled button takes no click", BS_AUTOCHECKBOX | WS_DISABLED, [](HWND b) { EXPECT_FALSE(ui::click(b)); },
       {}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    HWND b = make(r.style, "b", 10);
    log().clear_lines();
    r.act(b);
    expect_lines(r.lines, log().lines());
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), r.check_after);
    // The next row makes its button at the same place with the same id, so this one has to go
    // first.
    DestroyWindow(b);
  }
}

// A group runs from a button with WS_GROUP up to the next one that has it: first, second and third
// are one group, and other begins its own.
TEST_F(Buttons, AutomaticRadioButtonsCheckOneOfTheirGroup) {
  HWND first = make(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, "first", 10);
  HWND second = make(BS_AUTORADIOBUTTON, "second", 40);
  HWND third = make(BS_AUTORADIOBUTTON, "third", 70);
  HWND other = make(BS_AUTORADIOBUTTON | WS_GROUP, "other", 100);
  SendMessageW(first, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
  log().clear_lines();
  // The click has to clear first, in the same group, and leave other checked, which gives 0, 0, 1,
  // 1 below.
  ui::click(third);
  expect_lines({"page WM_COMMAND third BN_CLICKED", "note check 1"}, log().lines());
  const LRESULT checks[] = {SendMessageW(first, BM_GETCHECK, 0, 0), SendMessageW(second, BM_GETCHECK, 0, 0),
                            SendMessageW(third, BM_GETCHECK, 0, 0), SendMessageW(other, BM_GETCHECK, 0, 0)};
  EXPECT_EQ(std::vector<LRESULT>(std::begin(checks), std::end(checks)), (std::vector<LRESULT>{0, 0, 1, 1}));
  // Only first was made with WS_TABSTOP, so both expectations show that the style moved along with
  // the check.
  EXPECT_TRUE(GetWindowLongW(third, GWL_STYLE) & WS_TABSTOP) << "the checked radio button is the group's tab stop";
  EXPECT_FALSE(GetWindowLongW(first, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(Buttons, ChecksAndStates) {
  HWND box = make(BS_CHECKBOX, "box", 10);
  HWND three = make(BS_3STATE, "three", 40);
  HWND push = make(BS_PUSHBUTTON, "push", 70);
  struct Row {
    const char* what;
    // A function and not a value, so that the messages are sent when the row's turn comes and not
    // while the table is built.
    std::function<LRESULT()> ask;
    LRESULT expected;
  } rows[] = {
      {"a two-state box takes the third state as checked", [&] {
         SendMessageW(box, BM_SETCHECK, BST_INDETERMINATE, 0);
         return SendMessageW(box, BM_GETCHECK, 0, 0);
       }, BST_CHECKED},
      {"a three-state box keeps it", [&] {
         SendMessageW(three, BM_SETCHECK, BST_INDETERMINATE, 0);
         return SendMessageW(three, BM_GETCHECK, 0, 0);
       }, BST_INDETERMINATE},
      {"a push button has no check", [&] {
         SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
         return SendMessageW(push, BM_GETCHECK, 0, 0);
       }, BST_UNCHECKED},
      {"the state holds the focus", [&] {
         // The box is still checked from the first row, so the rows depend on their order: the
         // answer here is checked and focus, and the next row adds pushed to both.
         SetFocus(box);
         return SendMessageW(box, BM_GETSTATE, 0, 0);
       }, BST_CHECKED | BST_FOCUS},
      {"and the pushed look", [&] {
         SendMessageW(box, BM_SETSTATE, TRUE, 0);
         return SendMessageW(box, BM_GETSTATE, 0, 0);
       }, BST_CHECKED | BST_FOCUS | BST_PUSHED},
      {"a push button asks to be the default one", [&] { return SendMessageW(push, WM_GETDLGCODE, 0, 0); },
       DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {"BM_SETSTYLE makes it the default", [&] {
         SendMessageW(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
         return SendMessageW(push, WM_GETDLGCODE, 0, 0);
       }, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.ask(), r.expected);
  }
  // Nothing has cleared the log since SetUp, so this covers making the buttons as well as the
  // rows.
  EXPECT_TRUE(log().lines().empty()) << "messages of the program tell nothing";
}

}  // namespace
