// Edit boxes: what typing and the program's texts tell the parent, the
// limit, digits only, read-only, the undo step (also taken from within
// EN_CHANGE, as the property pages do), the selection, lines, and password
// characters in pixels.
#include <cstring>

#include "sheet_steps.h"
#include "user_fixture.h"

namespace {

using namespace usertest;
using vplat::testing::window_text;
namespace ui = vplat::ui;

// Gives each test a visible popup as the parent of its edit boxes. The names "page" and "edit"
// given here are the ones the expected log lines use.
class EditBoxes : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    page_ = make_window("page", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 300, 200});
  }
  // The box is a child of page_, so SetUp must have run. Callers add only the styles that matter
  // to them, and a small width makes a box that fills up quickly.
  HWND make_edit(DWORD style, int width = 200) {
    HWND e = CreateWindowExW(0, u"Edit", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, width, 24, page_,
                             reinterpret_cast<HMENU>(static_cast<LONG_PTR>(5)), nullptr, nullptr);
    log().name(e, "edit");
    return e;
  }
  HWND page_ = nullptr;
};

// Each row gets a new box, destroyed at the end of the row, so a limit, a read-only state or a
// text cannot leak into the next. The expected lines are the complete log in order, which means a
// missing, extra or swapped notification fails the row.
TEST_F(EditBoxes, TypingAndTheProgramsTextsTellTheParent) {
  struct Row {
    const char* what;
    DWORD style;
    std::function<void(HWND)> act;
    std::vector<std::string> lines;
    std::u16string text_after;
  } rows[] = {
      {"each typed character: EN_UPDATE, then EN_CHANGE", ES_AUTOHSCROLL, [](HWND e) { ui::type(e, u"ab"); },
       {"page WM_COMMAND edit EN_SETFOCUS focus=edit", "page WM_COMMAND edit EN_UPDATE", "page WM_COMMAND edit EN_CHANGE",
        "page WM_COMMAND edit EN_UPDATE", "page WM_COMMAND edit EN_CHANGE"},
       u"ab"},
      {"the program's text is told as a change", ES_AUTOHSCROLL, [](HWND e) { SetWindowTextW(e, u"Report"); },
       {"page WM_COMMAND edit EN_UPDATE", "page WM_COMMAND edit EN_CHANGE"},
       u"Report"},
      {"a multi-line box tells no EN_CHANGE for the program's text", ES_MULTILINE,
       [](HWND e) { SetWindowTextW(e, u"Line"); }, {"page WM_COMMAND edit EN_UPDATE"}, u"Line"},
      {"the limit stops typing with EN_MAXTEXT", ES_AUTOHSCROLL,
       [](HWND e) {
         // The first three letters each give an EN_UPDATE and EN_CHANGE pair. The fourth finds the
         // text at its limit of 3 and gives EN_MAXTEXT alone, leaving "abc".
         SendMessageW(e, EM_LIMITTEXT, 3, 0);
         ui::type(e, u"abcd");
       },
       {"page WM_COMMAND edit EN_SETFOCUS focus=edit", "page WM_COMMAND edit EN_UPDATE", "page WM_COMMAND edit EN_CHANGE",
        "page WM_COMMAND edit EN_UPDATE", "page WM_COMMAND edit EN_CHANGE", "page WM_COMMAND edit EN_UPDATE",
        "page WM_COMMAND edit EN_CHANGE", "page WM_COMMAND edit EN_MAXTEXT"},
       u"abc"},
      {"the limit does not cut the program's text", ES_AUTOHSCROLL,
       [](HWND e) {
         SendMessageW(e, EM_LIMITTEXT, 3, 0);
         SetWindowTextW(e, u"abcdef");
       },
       {"page WM_COMMAND edit EN_UPDATE", "page WM_COMMAND edit EN_CHANGE"},
       u"abcdef"},
      {"ES_NUMBER takes digits only", ES_AUTOHSCROLL | ES_NUMBER, [](HWND e) { ui::type(e, u"1a2"); },
       {"page WM_COMMAND edit EN_SETFOCUS focus=edit", "page WM_COMMAND edit EN_UPDATE", "page WM_COMMAND edit EN_CHANGE",
        "page WM_COMMAND edit EN_UPDATE", "page WM_COMMAND edit EN_CHANGE"},
       u"12"},
      {"a read-only box takes no typing", ES_AUTOHSCROLL,
       [](HWND e) {
         // The text goes in first and its notifications are cleared from the log, so the one line
         // left to expect is the focus that typing brings.
         SetWindowTextW(e, u"Fixed");
         log().clear_lines();
         SendMessageW(e, EM_SETREADONLY, TRUE, 0);
         ui::type(e, u"x");
       },
       {"page WM_COMMAND edit EN_SETFOCUS focus=edit"},
       u"Fixed"},
      {"backspace and delete remove a character each", ES_AUTOHSCROLL,
       [](HWND e) {
         // With the caret after "abc", backspace removes the c, Home moves to the front and Delete
         // removes the a, which leaves "b". Focus is taken before the log is cleared, so no
         // EN_SETFOCUS is expected in this row.
         SetWindowTextW(e, u"abc");
         SetFocus(e);
         SendMessageW(e, EM_SETSEL, 3, 3);
         log().clear_lines();
         ui::press(VK_BACK);
         ui::press(VK_HOME);
         ui::press(VK_DELETE);
       },
       {"page WM_COMMAND edit EN_UPDATE", "page WM_COMMAND edit EN_CHANGE", "page WM_COMMAND edit EN_UPDATE",
        "page WM_COMMAND edit EN_CHANGE"},
       u"b"},
  };
  log().watch({WM_COMMAND});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    HWND e = make_edit(r.style);
    // Drops whatever creating the box put in the log, so only the row's own action is compared.
    log().clear_lines();
    r.act(e);
    expect_lines(r.lines, log().lines());
    EXPECT_EQ(window_text(e), r.text_after);
    DestroyWindow(e);
  }
}

// Without ES_AUTOHSCROLL the box refuses a letter that would run past its width. How many fit
// depends on the font, so the test asks only for more than none and fewer than the twelve typed.
// The last letter is among those refused, hence EN_MAXTEXT as the last line.
TEST_F(EditBoxes, WithoutAutoScrollingTheBoxTakesWhatFits) {
  HWND e = make_edit(0, 40);
  log().watch({WM_COMMAND});
  ui::type(e, u"WWWWWWWWWWWW");
  const std::u16string t = window_text(e);
  EXPECT_GT(t.size(), 0u);
  EXPECT_LT(t.size(), 12u);
  EXPECT_EQ(log().lines().back(), "page WM_COMMAND edit EN_MAXTEXT");
}

// The rows share one box and run in order, each starting from the text and undo state the row
// before it left. Moving or removing a row changes what the later ones should expect.
TEST_F(EditBoxes, OneUndoStepWhichTheParentMayTakeWhileTold) {
  HWND e = make_edit(ES_AUTOHSCROLL);
  SetWindowTextW(e, u"one");
  struct Row {
    const char* what;
    std::function<void()> act;
    BOOL can_undo;
    std::u16string text_after;
  } rows[] = {
      {"the program's text leaves nothing to undo", [] {}, FALSE, u"one"},
      {"typing can be undone",
       [&] {
         SetFocus(e);
         // Puts the caret after "one" so that the typing is appended. Both letters form a single
         // undo step: the next row goes from "ones!" straight back to "one".
         SendMessageW(e, EM_SETSEL, 3, 3);
         ui::type(e, u"s!");
       },
       TRUE, u"ones!"},
      {"undo brings back the text before the typing", [&] { SendMessageW(e, EM_UNDO, 0, 0); }, TRUE, u"one"},
      {"undo again brings the typing back", [&] { SendMessageW(e, EM_UNDO, 0, 0); }, TRUE, u"ones!"},
      {"an emptied undo step", [&] { SendMessageW(e, EM_EMPTYUNDOBUFFER, 0, 0); }, FALSE, u"ones!"},
      {"undo with nothing to undo changes nothing", [&] { EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0)); }, FALSE,
       u"ones!"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.act();
    EXPECT_EQ(SendMessageW(e, EM_CANUNDO, 0, 0), r.can_undo);
    EXPECT_EQ(window_text(e), r.text_after);
  }

  // The parent undoes a change beyond its limit from within EN_CHANGE and
  // empties the undo step after each change, as the property pages do.
  SetWindowTextW(e, u"");
  // The hook's answer of 0 settles the EN_CHANGE, while nullopt leaves other messages to their
  // usual handling. It captures `e` by reference, so it relies on the box variable of this test.
  set_hook([&](HWND, UINT m, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
      // If the undo is itself told as a change, the nested call finds 4 characters and does not
      // undo again.
      if (GetWindowTextLengthW(e) > 4 && SendMessageW(e, EM_CANUNDO, 0, 0)) SendMessageW(e, EM_UNDO, 0, 0);
      // Emptying the step after each letter keeps the next undo down to one letter. Without it the
      // typing would join into one step, as "s!" did above, and undoing the fifth letter would
      // take the first four with it.
      SendMessageW(e, EM_EMPTYUNDOBUFFER, 0, 0);
      return 0;
    }
    return std::nullopt;
  });
  // The letters a to d stay. Then e makes the length 5 and is undone, and f does the same, so
  // "abcd" remains with nothing left to undo.
  ui::type(e, u"abcdef");
  EXPECT_EQ(window_text(e), u"abcd");
  EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
}

// The rows share both boxes and `buf`, so their order matters: later ones read the selection, the
// text "Hippo" or the copied line that earlier ones left.
TEST_F(EditBoxes, SelectionLinesAndLimits) {
  // make_edit asks for WS_BORDER; the last row expects that style gone and WS_EX_CLIENTEDGE in its
  // place.
  HWND e = make_edit(ES_AUTOHSCROLL);
  // The line break counts as two characters, so "cde" starts at index 4. Character 5 is its d, and
  // the line holding it has length 3.
  HWND m = CreateWindowExW(0, u"Edit", u"ab\r\ncde", WS_CHILD | ES_MULTILINE, 0, 40, 100, 60, page_, nullptr, nullptr,
                           nullptr);
  SetWindowTextW(e, u"Hello");
  DWORD start = 0, end = 0;
  WCHAR buf[16] = {};
  auto get_line = [&](HWND w, WPARAM line, WORD size) {
    // The filler shows how far the control wrote. Reading "Hippo" with a size of 3 gives "Hip" and
    // leaves the fourth place as '#', which proves that no terminator was added.
    std::fill(std::begin(buf), std::end(buf), u'#');
    // EM_GETLINE reads the buffer's size in characters from its first WORD, so this must come
    // after the fill, which would overwrite it.
    std::memcpy(buf, &size, sizeof size);
    return SendMessageW(w, EM_GETLINE, line, reinterpret_cast<LPARAM>(buf));
  };
  struct Row {
    const char* what;
    std::function<LRESULT()> ask;
    LRESULT expected;
  } rows[] = {
      {"all selected: the packed answer", [&] { SendMessageW(e, EM_SETSEL, 0, -1);
                                                return SendMessageW(e, EM_GETSEL, 0, 0); }, MAKELONG(0, 5)},
      {"a selection given backwards reads forwards",
       [&] {
         SendMessageW(e, EM_SETSEL, 4, 1);
         SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
         return MAKELONG(start, end);
       },
       MAKELONG(1, 4)},
      {"-1 as the start leaves no selection",
       [&] {
         // The row before selected from 4 back to 1, so the caret stands at 1, and dropping the
         // selection leaves both ends there.
         SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
         return SendMessageW(e, EM_GETSEL, 0, 0);
       },
       MAKELONG(1, 1)},
      {"the selection replaced", [&] {
         // Characters 1 to 4 of "Hello" are "ell"; with "ipp" in their place the text reads
         // "Hippo".
         SendMessageW(e, EM_SETSEL, 1, 4);
         SendMessageW(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"ipp"));
         return static_cast<LRESULT>(window_text(e) == u"Hippo");
       }, TRUE},
      {"a line into a buffer of 3: no terminator", [&] { return get_line(e, 0, 3); }, 3},
      {"what it copied", [&] { return static_cast<LRESULT>(std::u16string(buf, 4) == u"Hip#"); }, TRUE},
      {"lines of a multi-line text", [&] { return SendMessageW(m, EM_GETLINECOUNT, 0, 0); }, 2},
      {"the second line", [&] { return get_line(m, 1, 16); }, 3},
      {"its text", [&] { return static_cast<LRESULT>(std::u16string(buf, 3) == u"cde"); }, TRUE},
      {"no third line", [&] { return get_line(m, 2, 16); }, 0},
      {"where the second line starts", [&] { return SendMessageW(m, EM_LINEINDEX, 1, 0); }, 4},
      {"the length of the line holding character 5", [&] { return SendMessageW(m, EM_LINELENGTH, 5, 0); }, 3},
      {"the first limit", [&] { return SendMessageW(e, EM_GETLIMITTEXT, 0, 0); }, 32767},
      {"limit 0: as many as the platform allows", [&] {
         SendMessageW(e, EM_LIMITTEXT, 0, 0);
         return SendMessageW(e, EM_GETLIMITTEXT, 0, 0);
       }, 0x7FFFFFFE},
      {"a plain border becomes the sunken edge",
       [&] { return GetWindowLongW(e, GWL_EXSTYLE) & WS_EX_CLIENTEDGE ? !(GetWindowLongW(e, GWL_STYLE) & WS_BORDER) : 0; },
       TRUE},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.ask(), r.expected);
  }
}

// Both boxes have the same size and style, so their pictures can be compared pixel by pixel. The
// texts "iii" and "WWW" have equal counts but very different widths, so equal pictures mean the
// letters themselves do not show.
TEST_F(EditBoxes, APasswordBoxShowsOneCharacterForEach) {
  HWND narrow = make_edit(ES_PASSWORD);
  HWND wide = CreateWindowExW(0, u"Edit", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_PASSWORD, 10, 50, 200, 24,
                              page_, nullptr, nullptr, nullptr);
  EXPECT_EQ(SendMessageW(narrow, EM_GETPASSWORDCHAR, 0, 0), 0x25CF);
  SetWindowTextW(narrow, u"iii");
  SetWindowTextW(wide, u"WWW");
  EXPECT_EQ(window_text(narrow), u"iii") << "the program still reads the text";
  // Copies the window's pixels row by row into a vector. The bitmap from snapshot is deleted here,
  // after the last pixel has been read.
  auto picture = [](HWND e) {
    HBITMAP b = ui::snapshot(e);
    RECT r;
    GetWindowRect(e, &r);
    std::vector<COLORREF> px;
    for (int y = 0; y < r.bottom - r.top; ++y)
      for (int x = 0; x < r.right - r.left; ++x) px.push_back(pixel_of(b, x, y));
    DeleteObject(b);
    return px;
  };
  EXPECT_EQ(picture(narrow), picture(wide)) << "the same count of password characters";
  SendMessageW(narrow, EM_SETPASSWORDCHAR, u'*', 0);
  EXPECT_EQ(SendMessageW(narrow, EM_GETPASSWORDCHAR, 0, 0), u'*');
  // Only the narrow box has the new character, so the same count of characters must now look
  // different.
  EXPECT_NE(picture(narrow), picture(wide));
  // A password character of 0 turns hiding off, and the control drops ES_PASSWORD from its style
  // as well.
  SendMessageW(narrow, EM_SETPASSWORDCHAR, 0, 0);
  SendMessageW(wide, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_FALSE(GetWindowLongW(narrow, GWL_STYLE) & ES_PASSWORD);
  EXPECT_NE(picture(narrow), picture(wide)) << "the texts themselves now";
}

}  // namespace
