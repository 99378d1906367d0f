// Mnemonics as the controls draw them: an '&' before a letter underlines
// that letter and is not drawn, "&&" draws one '&', and a static control of
// style SS_NOPREFIX draws its text as it is. Each control is compared with
// the same control showing the same letters without a mark: the only
// pixels that differ are the underline, one pixel high, as wide as the
// marked letter, under it.
#include <string>
#include <vector>

#include "user_fixture.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

class Mnemonics : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    parent_ = make_window("parent", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 240, 80});
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  // The pixels of a control made with that text, as it paints them.
  std::vector<COLORREF> pixels(const char16_t* cls, DWORD style, const std::u16string& text, SIZE size) {
    HWND control = CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, size.cx, size.cy,
                                   parent_, nullptr, nullptr, nullptr);
    EXPECT_NE(control, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    InvalidateRect(control, nullptr, TRUE);
    ui::pump();
    HBITMAP picture = ui::snapshot(control);
    std::vector<COLORREF> out;
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x) out.push_back(picture ? pixel_of(picture, x, y) : 0);
    DeleteObject(picture);
    DestroyWindow(control);
    return out;
  }
  LONG text_width(const std::u16string& s) {
    HDC dc = GetDC(parent_);
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE size{};
    GetTextExtentPoint32W(dc, s.data(), static_cast<int>(s.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(parent_, dc);
    return size.cx;
  }
  TEXTMETRICW metrics() {
    HDC dc = GetDC(parent_);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(parent_, dc);
    return tm;
  }
  HWND parent_ = nullptr;
  HFONT font_ = nullptr;
};

// Every '&' of a text doubled: the same letters without a mark.
std::u16string unmarked(const std::u16string& shown) {
  std::u16string out;
  for (char16_t c : shown) {
    if (c == u'&') out += u'&';
    out += c;
  }
  return out;
}

TEST_F(Mnemonics, AMarkedLetterIsUnderlinedAndTheMarkIsNotDrawn) {
  const TEXTMETRICW tm = metrics();
  const struct {
    const char* what;
    const char16_t* cls;
    DWORD style;
    std::u16string text;
    std::u16string shown;    // the letters drawn
    int underlined;          // the place in `shown` of the underlined letter; -1 none
    int line;                // the line it is on (statics, which start at the top)
    SIZE size;
  } cases[] = {
      {"static, first letter", u"Static", SS_LEFT, u"&User ID:", u"User ID:", 0, 0, {120, 20}},
      {"static, inner letter", u"Static", SS_LEFT, u"Job &Name:", u"Job Name:", 4, 0, {120, 20}},
      {"static, doubled mark", u"Static", SS_LEFT, u"Save && Print", u"Save & Print", -1, 0, {120, 20}},
      {"static, doubled then marked", u"Static", SS_LEFT, u"A&&B &Copies", u"A&B Copies", 4, 0, {120, 20}},
      {"static, wrapped onto a second line", u"Static", SS_LEFT, u"Print the box job &later", u"Print the box job later",
       18, 1, {100, 40}},
      {"static, centred", u"Static", SS_CENTER, u"&Box Number:", u"Box Number:", 0, 0, {120, 20}},
      {"push button", u"Button", BS_PUSHBUTTON, u"&Details...", u"Details...", 0, -1, {100, 24}},
      {"check box", u"Button", BS_AUTOCHECKBOX, u"Print &later", u"Print later", 6, -1, {120, 20}},
      {"radio button", u"Button", BS_AUTORADIOBUTTON, u"&Short Edge", u"Short Edge", 0, -1, {120, 20}},
      {"group box", u"Button", BS_GROUPBOX, u"Job &Mode", u"Job Mode", 4, -1, {120, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<COLORREF> marked = pixels(c.cls, c.style, c.text, c.size);
    const std::vector<COLORREF> plain = pixels(c.cls, c.style, unmarked(c.shown), c.size);
    ASSERT_EQ(marked.size(), plain.size());
    int left = c.size.cx, right = -1, top = c.size.cy, bottom = -1;
    COLORREF ink = 0;
    for (int y = 0; y < c.size.cy; ++y)
      for (int x = 0; x < c.size.cx; ++x) {
        const std::size_t at = static_cast<std::size_t>(y * c.size.cx + x);
        if (marked[at] == plain[at]) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        ink = marked[at];
      }
    if (c.underlined < 0) {
      EXPECT_EQ(right, -1) << "no underline";
      continue;
    }
    ASSERT_GE(right, 0) << "an underline";
    EXPECT_EQ(top, bottom) << "one pixel high";
    const std::u16string letter = c.shown.substr(static_cast<std::size_t>(c.underlined), 1);
    EXPECT_EQ(right - left + 1, text_width(letter)) << "as wide as the letter";
    EXPECT_EQ(ink, GetSysColor(std::u16string(c.cls) == u"Static" ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    // The whole run is drawn.
    for (int x = left; x <= right; ++x) EXPECT_EQ(marked[static_cast<std::size_t>(top * c.size.cx + x)], ink) << x;
    if (c.line >= 0) {
      const std::u16string before = c.shown.substr(0, static_cast<std::size_t>(c.underlined));
      const std::u16string on_line = c.line == 0 ? before : before.substr(before.rfind(u' ') + 1);
      const LONG line_start = c.style == SS_CENTER ? (c.size.cx - text_width(c.shown)) / 2 : 0;
      EXPECT_EQ(left, line_start + text_width(on_line));
      EXPECT_EQ(top, c.line * tm.tmHeight + tm.tmAscent + 1);
    }
  }
}

// SS_NOPREFIX: the '&' is drawn as a letter and nothing is underlined; the
// same text without the style draws fewer letters.
TEST_F(Mnemonics, AStaticWithoutPrefixesDrawsItsTextAsItIs) {
  const SIZE size{120, 20};
  const std::vector<COLORREF> as_is = pixels(u"Static", SS_LEFT | SS_NOPREFIX, u"Save &Print", size);
  EXPECT_EQ(as_is, pixels(u"Static", SS_LEFT, u"Save &&Print", size));
  EXPECT_NE(as_is, pixels(u"Static", SS_LEFT, u"Save Print", size));
}

}  // namespace
