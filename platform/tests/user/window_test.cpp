// Windows: the messages of making and destroying them, refusals and failure
// injection, classes, the parent, owner and child lists, window longs,
// texts, properties and placement.
#include "user_fixture.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

// Checks what a program sees of the window manager: message order, return values, last errors and
// the state left behind. Most windows here are of the fixture's logging class, so a test acts,
// then compares the log's lines with a written list. A hook set by a test steps into the same
// message path to refuse a creation or to alter a style, text or position on its way. Each test
// makes its own windows and leaves the remaining ones to the fixture's TearDown.
class Windows : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // Must follow the base SetUp, which installs the dialog messages; watch() replaces the whole
    // set.
    log().watch({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING,
                 WM_WINDOWPOSCHANGED, WM_DESTROY, WM_NCDESTROY});
  }
};

TEST_F(Windows, MakingAndDestroyingSendTheirMessagesInThePlatformsOrder) {
  // The actions capture these by reference, because the table is built before any window exists.
  // Rows run in order and use the windows that earlier rows made.
  HWND top = nullptr, a = nullptr;
  struct Row {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> lines;
  } rows[] = {
      {"a hidden top-level window", [&] { top = make_window("top", WS_POPUP); },
       {"top WM_NCCREATE", "top WM_CREATE", "top WM_SIZE", "top WM_MOVE"}},
      {"a visible child tells its parent, then shows",
       [&] { a = make_window("a", WS_CHILD | WS_VISIBLE, top, 1); },
       {"a WM_NCCREATE", "a WM_CREATE", "a WM_SIZE", "a WM_MOVE", "top WM_PARENTNOTIFY WM_CREATE child=a",
        "a WM_SHOWWINDOW 1", "a WM_WINDOWPOSCHANGING", "a WM_WINDOWPOSCHANGED"}},
      {"a grandchild tells every parent", [&] { make_window("b", WS_CHILD, a, 2); },
       {"b WM_NCCREATE", "b WM_CREATE", "b WM_SIZE", "b WM_MOVE", "a WM_PARENTNOTIFY WM_CREATE child=b",
        "top WM_PARENTNOTIFY WM_CREATE child=b"}},
      {"WS_EX_NOPARENTNOTIFY tells nobody",
       [&] { make_window("c", WS_CHILD, top, 3, {0, 0, 10, 10}, WS_EX_NOPARENTNOTIFY); },
       {"c WM_NCCREATE", "c WM_CREATE", "c WM_SIZE", "c WM_MOVE"}},
      {"a child is destroyed: its parent hears first; WM_DESTROY parents first, WM_NCDESTROY children first",
       [&] { DestroyWindow(a); },
       {"top WM_PARENTNOTIFY WM_DESTROY child=a", "a WM_DESTROY", "b WM_DESTROY", "b WM_NCDESTROY", "a WM_NCDESTROY"}},
      {"destroying a window destroys the windows it owns first",
       [&] {
         make_window("owned", WS_POPUP, top);
         // Drops the lines from making "owned", so that only the destruction is compared.
         log().clear_lines();
         // By now a and b are gone, but c from an earlier row still lives and is destroyed along
         // with top.
         DestroyWindow(top);
       },
       {"owned WM_DESTROY", "owned WM_NCDESTROY", "top WM_DESTROY", "c WM_DESTROY", "c WM_NCDESTROY",
        "top WM_NCDESTROY"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row is compared with its own messages only, while the windows themselves carry over.
    log().clear_lines();
    r.act();
    expect_lines(r.lines, log().lines());
  }
  EXPECT_FALSE(IsWindow(top));
}

// How far creation got decides the clean-up messages: a refusal at WM_NCCREATE brings only
// WM_NCDESTROY, one at WM_CREATE brings WM_DESTROY as well, and an injected failure comes before
// any message.
TEST_F(Windows, ARefusedOrFailedCreationLeavesNoWindow) {
  struct Row {
    const char* what;
    Hook hook;
    const char* fail;
    std::vector<std::string> lines;
  } rows[] = {
      {"WM_NCCREATE answers FALSE",
       [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
         // FALSE becomes an optional holding 0, which is an answer; nullopt would let
         // DefWindowProcW accept the window.
         if (m == WM_NCCREATE) return FALSE;
         return std::nullopt;
       },
       nullptr, {"x WM_NCCREATE", "x WM_NCDESTROY"}},
      {"WM_CREATE answers -1",
       [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
         if (m == WM_CREATE) return -1;
         return std::nullopt;
       },
       nullptr, {"x WM_NCCREATE", "x WM_CREATE", "x WM_DESTROY", "x WM_NCDESTROY"}},
      {"an injected failure", nullptr, "CreateWindowExW", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    log().clear_lines();
    set_hook(r.hook);
    // Lives for one turn of the loop, so an injected failure cannot reach the next row, and stays
    // empty in rows that inject nothing.
    std::optional<vplat::ScopedFailure> failure;
    if (r.fail) failure.emplace(r.fail, ERROR_NOT_ENOUGH_MEMORY, 1);
    // Clears any older error, so the check below can only see one set by this creation.
    SetLastError(0);
    // WS_VISIBLE is asked for, yet no row expects WM_SHOWWINDOW: creation ends before the window
    // would be shown.
    EXPECT_EQ(make_window("x", WS_POPUP | WS_VISIBLE), nullptr);
    if (r.fail) {
      EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    }
    expect_lines(r.lines, log().lines());
    EXPECT_TRUE(ui::top_level_windows().empty());
  }
  set_hook(nullptr);
  // The class is free again: no window of it lives.
  EXPECT_NE(make_window("y", WS_POPUP), nullptr);
}

// Does no logging, so windows of the class "Plain" leave no lines in the log.
LRESULT CALLBACK plain_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST_F(Windows, ClassesAreFoundByNameOrAtomAndRefuseWhatThePlatformRefuses) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = plain_proc;
  wc.lpszClassName = u"Plain";
  const ATOM atom = RegisterClassW(&wc);
  ASSERT_NE(atom, 0);
  SetLastError(0);
  // The first registration still stands, so the same name is refused.
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  // The class was registered as "Plain"; class names compare without case.
  HWND by_name = CreateWindowExW(0, u"PLAIN", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The atom travels in the pointer argument in place of a string.
  HWND by_atom = CreateWindowExW(0, MAKEINTRESOURCEW(atom), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(by_name, nullptr);
  ASSERT_NE(by_atom, nullptr);
  WCHAR name[16];
  EXPECT_EQ(GetClassNameW(by_atom, name, 16), 5);
  EXPECT_EQ(std::u16string(name), u"Plain");
  // A buffer of 3 holds two characters and the terminator, and the count returned leaves the
  // terminator out.
  EXPECT_EQ(GetClassNameW(by_atom, name, 3), 2);
  EXPECT_EQ(std::u16string(name), u"Pl");

  SetLastError(0);
  // Refused while windows of the class live. Both have to be destroyed before the same call
  // succeeds below, and after that the name is unknown.
  EXPECT_FALSE(UnregisterClassW(u"Plain", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(by_name);
  DestroyWindow(by_atom);
  EXPECT_TRUE(UnregisterClassW(u"Plain", nullptr));
  SetLastError(0);
  EXPECT_FALSE(UnregisterClassW(u"Plain", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);

  struct Refusal {
    const char* what;
    LPCWSTR cls;
    DWORD style;
    HWND parent;
    DWORD error;
  } refusals[] = {
      {"an unknown class", u"Nowhere", WS_POPUP, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
      {"a child without a parent", u"TestWindow", WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD},
      {"a parent that is no window", u"TestWindow", WS_CHILD, reinterpret_cast<HWND>(0x4321), ERROR_INVALID_WINDOW_HANDLE},
  };
  // Each refusal has its own error code, so the last error is reset per row to keep one row's code
  // from satisfying the next.
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, r.cls, u"", r.style, 0, 0, 1, 1, r.parent, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), r.error);
  }
  // The system's classes.
  HWND button = CreateWindowExW(0, u"button", u"Go", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Looked up as "button", but the name returned is the spelling the class was registered with.
  EXPECT_EQ(GetClassNameW(button, name, 16), 6);
  EXPECT_EQ(std::u16string(name), u"Button");
}

// The list parameter carries a pointer to the caller's vector. Returning FALSE once ten names are
// in ends the enumeration; the test's three children stay well below that.
BOOL CALLBACK collect(HWND hwnd, LPARAM list) {
  auto* names = reinterpret_cast<std::vector<std::string>*>(list);
  names->push_back(log().label(hwnd));
  return names->size() < 10;
}

TEST_F(Windows, ParentsOwnersAndChildren) {
  // The tree: a and c are children of owner, b is a child of a. A new child goes below its
  // siblings, so a is at the top and c at the bottom.
  HWND owner = make_window("owner", WS_OVERLAPPED);
  HWND a = make_window("a", WS_CHILD, owner, 1);
  HWND b = make_window("b", WS_CHILD, a, 2);
  HWND c = make_window("c", WS_CHILD, owner, 3);
  // A pop-up made with a child as its parent is owned by that child's top-level window.
  HWND popup = make_window("popup", WS_POPUP, b);
  // The calls run while the table is being built, so every row describes the time before the
  // pop-up is shown.
  struct Row {
    const char* what;
    HWND got, expected;
  } rows[] = {
      {"GetParent of a child", GetParent(a), owner},
      {"GetParent of an owned pop-up", GetParent(popup), owner},
      {"GetParent of an overlapped window", GetParent(owner), nullptr},
      {"GA_PARENT of a child", GetAncestor(b, GA_PARENT), a},
      {"GA_PARENT of a top-level window", GetAncestor(owner, GA_PARENT), GetDesktopWindow()},
      {"GA_ROOT of a grandchild", GetAncestor(b, GA_ROOT), owner},
      {"GA_ROOT of a pop-up", GetAncestor(popup, GA_ROOT), popup},
      {"GA_ROOTOWNER of a pop-up", GetAncestor(popup, GA_ROOTOWNER), owner},
      {"GW_CHILD: the top child", GetWindow(owner, GW_CHILD), a},
      {"GW_CHILD of a window without children", GetWindow(c, GW_CHILD), nullptr},
      {"GW_HWNDNEXT: the sibling below", GetWindow(a, GW_HWNDNEXT), c},
      {"GW_HWNDNEXT of the bottom one", GetWindow(c, GW_HWNDNEXT), nullptr},
      {"GW_HWNDPREV: the sibling above", GetWindow(c, GW_HWNDPREV), a},
      {"GW_HWNDFIRST", GetWindow(c, GW_HWNDFIRST), a},
      {"GW_HWNDLAST", GetWindow(a, GW_HWNDLAST), c},
      {"GW_OWNER of a pop-up", GetWindow(popup, GW_OWNER), owner},
      {"GW_ENABLEDPOPUP while the pop-up is hidden", GetWindow(owner, GW_ENABLEDPOPUP), nullptr},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.what;
  // Shows the pop-up without activating it; from here on it counts as the owner's enabled pop-up.
  ShowWindow(popup, SW_SHOWNA);
  EXPECT_EQ(GetWindow(owner, GW_ENABLEDPOPUP), popup);
  // Going to the first window and from there to the last must end where going straight to the last
  // does, whatever other top-level windows there are.
  EXPECT_EQ(GetWindow(GetWindow(popup, GW_HWNDFIRST), GW_HWNDLAST), GetWindow(popup, GW_HWNDLAST));
  SetLastError(0);
  EXPECT_EQ(GetWindow(owner, 42), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_GW_COMMAND);
  EXPECT_TRUE(IsChild(owner, b));
  // Owned is not the same as child: the pop-up has owner as its owner, not as an ancestor in the
  // child tree.
  EXPECT_FALSE(IsChild(owner, popup));
  EXPECT_FALSE(IsChild(b, b));
  EXPECT_TRUE(GetWindowLongPtrW(owner, GWL_STYLE) & WS_CAPTION);  // overlapped windows get a caption

  std::vector<std::string> order;
  // A child's own descendants come before its next sibling, which puts b between a and c.
  EnumChildWindows(owner, collect, reinterpret_cast<LPARAM>(&order));
  expect_lines({"a", "b", "c"}, order);
  // To the bottom of the z-order and back to the top.
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  order.clear();
  EnumChildWindows(owner, collect, reinterpret_cast<LPARAM>(&order));
  expect_lines({"c", "a", "b"}, order);
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  order.clear();
  EnumChildWindows(owner, collect, reinterpret_cast<LPARAM>(&order));
  expect_lines({"a", "b", "c"}, order);
  EXPECT_EQ(c, GetDlgItem(owner, 3));
}

TEST_F(Windows, WindowLongsAndTheirBadIndexes) {
  HWND top = make_window("top", WS_POPUP);
  HWND child = make_window("child", WS_CHILD, top, 5);
  // The class has 16 extra bytes and a LONG_PTR takes 8. Index 8 ends at byte 16 and fits; index 9
  // would end at 17 and is refused.
  struct Row {
    const char* what;
    int index;
    LONG_PTR value;
    bool valid;
  } rows[] = {
      {"user data", GWLP_USERDATA, 0x123456789ALL, true},
      {"id", GWLP_ID, 77, true},
      {"first extra bytes", 0, -2, true},
      {"last whole extra bytes", 8, 0x1122334455667788LL, true},
      {"extra bytes past the end", 9, 1, false},
      {"an unknown negative index", -100, 1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SetLastError(0);
    SetWindowLongPtrW(child, r.index, r.value);
    const LONG_PTR got = GetWindowLongPtrW(child, r.index);
    if (r.valid) {
      EXPECT_EQ(got, r.value);
      // The setter returns the previous value, which may rightly be 0, so only the last error
      // tells success from failure.
      EXPECT_EQ(GetLastError(), 0u);
    } else {
      EXPECT_EQ(got, 0);
      EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    }
  }
  // The value written through GWLP_ID replaced the id 5 given at creation.
  EXPECT_EQ(GetDlgCtrlID(child), 77);
  // The 32-bit forms read four bytes.
  EXPECT_EQ(GetWindowLongW(child, 8), 0x55667788);
  // The upper half of the value stored at 8, since the low four bytes come first.
  EXPECT_EQ(GetWindowLongW(child, 12), 0x11223344);
  SetLastError(0);
  // Four bytes from 13 would end at 17, one past the 16 there are.
  EXPECT_EQ(GetWindowLongW(child, 13), 0);
  // A window procedure's address does not fit in the 32-bit form, so this index is refused there.
  EXPECT_EQ(GetWindowLongW(child, GWLP_WNDPROC), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);

  // A window may change a new style while it is being set.
  log().clear_lines();
  // Replaces the watched set, so the count at the end covers these two messages alone.
  log().watch({WM_STYLECHANGING, WM_STYLECHANGED});
  set_hook([](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    // The message points at the caller's STYLESTRUCT, so changing styleNew changes the style that
    // is then stored. Returning nullopt lets the message carry on as usual.
    if (m == WM_STYLECHANGING) reinterpret_cast<STYLESTRUCT*>(l)->styleNew |= WS_BORDER;
    return std::nullopt;
  });
  const LONG_PTR old = SetWindowLongPtrW(child, GWL_STYLE, WS_CHILD | WS_DISABLED);
  // The setter returns the style from before the change, without the hook's border.
  EXPECT_EQ(old, static_cast<LONG_PTR>(WS_CHILD));
  EXPECT_EQ(GetWindowLongPtrW(child, GWL_STYLE), static_cast<LONG_PTR>(WS_CHILD | WS_DISABLED | WS_BORDER));
  EXPECT_EQ(log().lines().size(), 2u);
}

// Each call of a window's values fails at its own fail point only: the
// others read or change the values without it.
TEST_F(Windows, AWindowLongCallFailsOnlyWhenItselfFails) {
  HWND top = make_window("top", WS_POPUP);
  HWND child = make_window("child", WS_CHILD, top, 8);
  // The user data goes 7, 8, 9, 10, and each successful setter returns the value before it. The
  // attempt to write 11 is refused, so 10 is what remains.
  ASSERT_EQ(SetWindowLongPtrW(child, GWLP_USERDATA, 7), 0);
  {
    // Holds until the end of the block. The setter below must still return the old value, so it
    // cannot depend on the public getter.
    vplat::ScopedFailure get("GetWindowLongPtrW");
    SetLastError(0);
    EXPECT_EQ(SetWindowLongPtrW(child, GWLP_USERDATA, 8), 7) << "the value before it";
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(GetWindowLongW(child, GWL_STYLE), static_cast<LONG>(WS_CHILD));
    EXPECT_EQ(SetWindowLongW(child, GWLP_USERDATA, 9), 8);
    // The getter itself does fail here, although 9 is stored.
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  }
  {
    vplat::ScopedFailure set("SetWindowLongPtrW");
    // The 32-bit setter has a separate fail point, so it still works and returns 9.
    EXPECT_EQ(SetWindowLongW(child, GWLP_USERDATA, 10), 9);
    EXPECT_EQ(SetWindowLongPtrW(child, GWLP_USERDATA, 11), 0);
  }
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_USERDATA), 10);
}

TEST_F(Windows, TextsGoThroughTheirMessages) {
  HWND top = make_window("top", WS_POPUP);
  EXPECT_TRUE(SetWindowTextW(top, u"Printer"));
  WCHAR text[16];
  EXPECT_EQ(GetWindowTextLengthW(top), 7);
  EXPECT_EQ(GetWindowTextW(top, text, 16), 7);
  EXPECT_EQ(std::u16string(text), u"Printer");
  // Room for 4 means three characters and the terminator, so "Printer" is cut to "Pri".
  EXPECT_EQ(GetWindowTextW(top, text, 4), 3);
  EXPECT_EQ(std::u16string(text), u"Pri");
  EXPECT_EQ(GetWindowTextW(top, text, 0), 0);
  // A window that replaces the text it is given, as a relabelled button does.
  set_hook([](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    // Passes the new text straight to DefWindowProcW, which stores it. Calling SetWindowTextW here
    // would send WM_SETTEXT to this hook again without end.
    if (m == WM_SETTEXT) return DefWindowProcW(h, m, w, reinterpret_cast<LPARAM>(u"About"));
    return std::nullopt;
  });
  SetWindowTextW(top, u"Advanced");
  GetWindowTextW(top, text, 16);
  EXPECT_EQ(std::u16string(text), u"About");
}

TEST_F(Windows, PropertiesAreKeptByNameOrAtom) {
  HWND top = make_window("top", WS_POPUP);
  int a = 1, b = 2;
  EXPECT_TRUE(SetPropW(top, u"KvpsOldProc", &a));
  EXPECT_EQ(GetPropW(top, u"kvpsoldproc"), &a);  // names compare without case
  // Setting an existing name replaces its value; the two variables serve only as distinct
  // addresses.
  EXPECT_TRUE(SetPropW(top, u"KvpsOldProc", &b));
  EXPECT_EQ(GetPropW(top, u"KvpsOldProc"), &b);
  EXPECT_TRUE(SetPropW(top, MAKEINTRESOURCEW(0xC123), &a));
  EXPECT_EQ(GetPropW(top, MAKEINTRESOURCEW(0xC123)), &a);
  // Removal returns the value it took out, so a second removal finds nothing and returns null.
  EXPECT_EQ(RemovePropW(top, u"KvpsOldProc"), &b);
  EXPECT_EQ(GetPropW(top, u"KvpsOldProc"), nullptr);
  EXPECT_EQ(RemovePropW(top, u"KvpsOldProc"), nullptr);
  // Declared after the other calls so that they run without it. The refused SetPropW must leave no
  // property behind.
  vplat::ScopedFailure failure("SetPropW", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_FALSE(SetPropW(top, u"Other", &a));
  EXPECT_EQ(GetPropW(top, u"Other"), nullptr);
}

TEST_F(Windows, PlacementFramesAndPoints) {
  // A captioned pop-up: a dialog frame around it, the caption on top.
  HWND top = make_window("top", WS_POPUP | WS_CAPTION, nullptr, 0, {100, 100, 300, 200});
  // Taken from the system metrics, so the sums below hold for whatever frame and caption sizes are
  // reported.
  const int frame = GetSystemMetrics(SM_CXDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  RECT r;
  GetClientRect(top, &r);
  // The window is 300 - 100 = 200 wide and loses a frame on each side; the height of 100 also
  // loses the caption.
  EXPECT_EQ(r.right, 200 - 2 * frame);
  EXPECT_EQ(r.bottom, 100 - 2 * frame - caption);
  HWND child = make_window("child", WS_CHILD | WS_BORDER, top, 1, {10, 20, 60, 50});
  GetWindowRect(child, &r);
  // A child is placed from its parent's client corner, so the parent's position and frame are
  // added to its own 10.
  EXPECT_EQ(r.left, 100 + frame + 10);
  EXPECT_EQ(r.top, 100 + frame + caption + 20);
  POINT p{0, 0};
  MapWindowPoints(child, top, &p, 1);
  EXPECT_EQ(p.x, 11);  // inside the child's one-pixel border
  EXPECT_EQ(p.y, 21);
  // The way back: the screen point one pixel inside the child's corner, past its border, is the
  // client origin.
  p = {r.left + 1, r.top + 1};
  ScreenToClient(child, &p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);

  // Three siblings share one spot, with hidden at the top, then off, then plain. Each further skip
  // flag below uncovers the next one.
  HWND hidden = make_window("hidden", WS_CHILD, top, 2, {100, 0, 150, 40});
  HWND off = make_window("off", WS_CHILD | WS_VISIBLE | WS_DISABLED, top, 3, {100, 0, 150, 40});
  HWND plain = make_window("plain", WS_CHILD | WS_VISIBLE, top, 4, {100, 0, 150, 40});
  struct Row {
    POINT at;
    UINT flags;
    HWND expected;
  } rows[] = {
      {{105, 5}, CWP_ALL, hidden},
      {{105, 5}, CWP_SKIPINVISIBLE, off},
      {{105, 5}, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED, plain},
      {{180, 5}, CWP_ALL, top},
      {{-1, 5}, CWP_ALL, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flags);
    // At x = 180 the point is past the children's right edge at 150, so the parent itself answers;
    // at x = -1 it is outside the parent and the answer is null.
    EXPECT_EQ(ChildWindowFromPointEx(top, row.at, row.flags), row.expected);
  }
  EXPECT_EQ(ChildWindowFromPoint(top, {105, 5}), hidden);
}

TEST_F(Windows, AWindowMayChangeItsPlacementWhileItIsBeingMoved) {
  HWND top = make_window("top", WS_POPUP);
  HWND child = make_window("child", WS_CHILD, top, 1, {0, 0, 100, 20});
  log().clear_lines();
  set_hook([](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    // Only the width is overwritten, so the height of 30 asked for by MoveWindow stays.
    if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->cx = 42;
    return std::nullopt;
  });
  EXPECT_TRUE(MoveWindow(child, 5, 6, 200, 30, TRUE));
  // WM_MOVE and WM_SIZE come last because DefWindowProcW sends them while handling
  // WM_WINDOWPOSCHANGED.
  expect_lines({"child WM_WINDOWPOSCHANGING", "child WM_WINDOWPOSCHANGED", "child WM_MOVE", "child WM_SIZE"},
               log().lines());
  RECT r;
  GetClientRect(child, &r);
  // The hook's 42 wins over the 200 asked for; the child has no border, so its client area is its
  // full size.
  EXPECT_EQ(r.right, 42);
  EXPECT_EQ(r.bottom, 30);
}

}  // namespace
