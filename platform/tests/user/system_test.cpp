// System colours, metrics and parameters: the standard values, the
// machine's facts that change them, and the system cursors.
#include <cstring>

#include "user_fixture.h"
#include "vplat/machine.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

// Compares the answers of GetSysColor, GetSystemMetrics, SystemParametersInfoW and LoadCursorW
// with fixed values, and some of them again after machine facts have replaced the standard ones.
// The fixture adds nothing to UserTest, so a test sets the facts it needs itself, and the standard
// values hold only while no fact overrides them. A fact is set as text under a string key and is
// seen again through the ordinary calls, a system brush, a painted dialog or the message font.
class SystemValues : public UserTest {};

TEST_F(SystemValues, TheStandardColoursAndMetrics) {
  struct Color {
    int index;
    COLORREF value;
  } colors[] = {
      {COLOR_BTNFACE, RGB(240, 240, 240)},      {COLOR_WINDOW, RGB(255, 255, 255)},
      {COLOR_WINDOWTEXT, RGB(0, 0, 0)},         {COLOR_GRAYTEXT, RGB(109, 109, 109)},
      {COLOR_HIGHLIGHT, RGB(0, 120, 215)},      {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
      {COLOR_BTNSHADOW, RGB(160, 160, 160)},    {COLOR_3DDKSHADOW, RGB(105, 105, 105)},
      {COLOR_INFOBK, RGB(255, 255, 225)},       {COLOR_MENUBAR, RGB(240, 240, 240)},
      {-1, 0},                                  {31, 0},
  };
  // The indexes -1 and 31 lie outside the system colours and answer 0, which is also the value of
  // black, so the index is printed to tell the rows apart.
  for (const Color& c : colors) EXPECT_EQ(GetSysColor(c.index), c.value) << c.index;
  struct Metric {
    int index;
    int value;
  } metrics[] = {
      {SM_CXICON, 32}, {SM_CYICON, 32},     {SM_CXSMICON, 16}, {SM_CYCAPTION, 23},
      {SM_CXBORDER, 1}, {SM_CXDLGFRAME, 3}, {SM_CXEDGE, 2},    {SM_CXVSCROLL, 17},
      {9999, 0},
  };
  for (const Metric& m : metrics) EXPECT_EQ(GetSystemMetrics(m.index), m.value) << m.index;
  // The screen is the one the display DC draws on, also through the desktop window.
  for (HWND on : {static_cast<HWND>(nullptr), GetDesktopWindow()}) {
    HDC screen = GetDC(on);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), GetDeviceCaps(screen, HORZRES));
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), GetDeviceCaps(screen, VERTRES));
    ReleaseDC(on, screen);
  }
}

TEST_F(SystemValues, MachineFactsChangeThem) {
  // The number in the key is the index itself: COLOR_BTNFACE is 15 and COLOR_WINDOW is 5. The text
  // gives red, green and blue in that order, while a COLORREF keeps red in its low byte, so
  // #102030 becomes 0x302010.
  ASSERT_TRUE(vplat::set_machine_fact("SysColor:15", "#102030"));
  ASSERT_TRUE(vplat::set_machine_fact("SysColor:5", "#12345"));  // not a colour: the standard one stays
  ASSERT_TRUE(vplat::set_machine_fact("SystemMetric:11", "48"));
  // Setting the fact succeeds although its text is no number; the fallback to the standard 32
  // shows when SM_CYICON, index 12, is read.
  ASSERT_TRUE(vplat::set_machine_fact("SystemMetric:12", "big"));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 48);
  EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectW(GetSysColorBrush(COLOR_BTNFACE), sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(0x10, 0x20, 0x30));
  // A dialog's face follows.
  HWND dialog = CreateDialogParamW(
      module(), MAKEINTRESOURCEW(102), nullptr, [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0);
  HBITMAP picture = ui::snapshot(dialog);
  RECT r;
  GetWindowRect(dialog, &r);
  // The snapshot starts at the window's own corner while GetWindowRect answers in screen
  // coordinates, hence bottom minus top for the height. The point is 5 pixels in from the lower
  // left corner.
  EXPECT_EQ(pixel_of(picture, 5, r.bottom - r.top - 5), RGB(0x10, 0x20, 0x30));
  DeleteObject(picture);
}

TEST_F(SystemValues, ASystemColourBrushBelongsToTheSystem) {
  HBRUSH b = GetSysColorBrush(COLOR_HIGHLIGHT);
  EXPECT_EQ(GetSysColorBrush(COLOR_HIGHLIGHT), b);
  // DeleteObject answers TRUE and yet the brush lives on, which GetObjectW shows by still filling
  // the record.
  EXPECT_TRUE(DeleteObject(b));
  LOGBRUSH lb{};
  EXPECT_EQ(GetObjectW(b, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(GetSysColorBrush(40), nullptr);
}

TEST_F(SystemValues, NonClientMetricsInBothRecordSizes) {
  NONCLIENTMETRICSW m;
  // The 0xCD fill makes a field that the call leaves alone differ from one written as 0.
  std::memset(&m, 0xCD, sizeof m);
  m.cbSize = sizeof m;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
  EXPECT_EQ(m.iCaptionHeight + 1, GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(m.lfMessageFont.lfHeight, -12);  // 9 points at 96 dpi
  EXPECT_EQ(std::u16string(m.lfMessageFont.lfFaceName), u"Segoe UI");
  EXPECT_EQ(m.iPaddedBorderWidth, GetSystemMetrics(SM_CXPADDEDBORDER));

  // The older record ends before iPaddedBorderWidth, which stays untouched.
  std::memset(&m, 0xCD, sizeof m);
  m.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, m.cbSize, &m, 0));
  EXPECT_EQ(m.iPaddedBorderWidth, static_cast<int>(0xCDCDCDCD));
  EXPECT_EQ(m.lfMessageFont.lfHeight, -12);

  struct Refusal {
    const char* what;
    UINT action;
    UINT size;
  } refusals[] = {
      {"a record of another size", SPI_GETNONCLIENTMETRICS, 300},
      {"an action the platform stand-in does not answer", 0x0030, sizeof m},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    m.cbSize = r.size;
    // Cleared first, so that an error left by an earlier call cannot pass for this one.
    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfoW(r.action, r.size, &m, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }

  ASSERT_TRUE(vplat::set_machine_fact("UiFontFace", "Tahoma"));
  ASSERT_TRUE(vplat::set_machine_fact("UiFontPoints", "8"));
  m.cbSize = sizeof m;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
  EXPECT_EQ(std::u16string(m.lfMessageFont.lfFaceName), u"Tahoma");
  // 8 points at 96 dpi are 8 * 96 / 72 = 10.67 pixels, rounded to 11; the minus sign marks a
  // character height, not a cell height.
  EXPECT_EQ(m.lfMessageFont.lfHeight, -11);
}

TEST_F(SystemValues, SystemCursorsAreSharedHandles) {
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), hand);
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  EXPECT_NE(wait, hand);
  SetCursor(hand);
  // SetCursor answers the cursor it replaces, so this call proves that the one before took effect.
  EXPECT_EQ(SetCursor(wait), hand);
  SetLastError(0);
  // With a module in place of null the cursor is looked up among that module's resources, where
  // this one is not found.
  EXPECT_EQ(LoadCursorW(module(), IDC_HAND), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

}  // namespace
