// Icons drawn with DrawIconEx (icons made with CreateIconIndirect, with and
// without alpha values) into pixels, and the picture statics: an icon or a
// bitmap named by the template, set by STM_SETICON and STM_SETIMAGE, and the
// size the control takes.
#include "every_control.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

// The three channels differ, so a mix-up of red and blue would show, and the colour matches none
// of the icon's own.
constexpr COLORREF kBackground = RGB(10, 20, 30);
constexpr COLORREF kBrush = RGB(200, 100, 50);

// A 2 x 2 icon: the top-left pixel shows the screen, the others are red,
// green and blue. The colour bits are 0xAARRGGBB.
HICON make_icon(bool alpha) {
  // The highest bit of a row's first byte is its left pixel, so 0x80 masks the top-left pixel and
  // leaves the other three drawn.
  const BYTE mask_bits[] = {0x80, 0x00, 0x00, 0x00};  // rows padded to 16 bits
  const DWORD plain[] = {0x00000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
  // With alpha values the mask is ignored: here the top-right pixel is all
  // but clear, the top-left one opaque.
  const DWORD with_alpha[] = {0xFFFFFFFF, 0x10FF0000, 0xFF00FF00, 0x800000FF};
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, mask_bits);
  HBITMAP colour = CreateBitmap(2, 2, 1, 32, alpha ? with_alpha : plain);
  // TRUE asks for an icon rather than a cursor. CreateIconIndirect copies both bitmaps, so they
  // are deleted here, while the icon is the caller's to destroy.
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(mask);
  DeleteObject(colour);
  return icon;
}

// A memory DC on an 8 x 8 bitmap of the background colour.
struct Canvas {
  // A new memory DC holds a 1 x 1 monochrome bitmap, so the 8 x 8 one has to be selected before
  // filling. The fill gives the pixels a known colour, as CreateBitmap was handed none.
  Canvas() {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
    old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 8, 8};
    HBRUSH b = CreateSolidBrush(kBackground);
    FillRect(dc, &all, b);
    DeleteObject(b);
  }
  ~Canvas() {
    // The bitmap must leave the DC before it can be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Pixels row by row.
  std::vector<COLORREF> row(int y, int n) const {
    std::vector<COLORREF> out;
    for (int x = 0; x < n; ++x) out.push_back(GetPixel(dc, x, y));
    return out;
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

class Pictures : public UserTest {};

TEST_F(Pictures, DrawIconExPutsTheIconsPixelsWhereItsMaskSays) {
  HICON icon = make_icon(false);
  HICON alpha = make_icon(true);
  ASSERT_TRUE(icon && alpha);
  HBRUSH brush = CreateSolidBrush(kBrush);
  constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
  constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = 0;
  struct Row {
    const char* what;
    HICON icon;
    // The width and height passed on; 0 without DI_DEFAULTSIZE means the icon's own 2 x 2. At 4
    // each icon pixel covers 2 x 2, so the first two rows are alike.
    int size;
    HBRUSH brush;
    UINT flags;
    std::vector<COLORREF> top, bottom;  // the first two rows, as many pixels as drawn
  } rows[] = {
      {"the icon: the screen through the masked pixel", icon, 0, nullptr, DI_NORMAL, {kBackground, kRed}, {kGreen, kBlue}},
      {"stretched to 4 x 4", icon, 4, nullptr, DI_NORMAL, {kBackground, kBackground, kRed, kRed},
       {kBackground, kBackground, kRed, kRed}},
      {"the picture alone: black where the screen would show", icon, 0, nullptr, DI_IMAGE, {kBlack, kRed}, {kGreen, kBlue}},
      {"the mask alone: white where the screen shows", icon, 0, nullptr, DI_MASK, {kWhite, kBlack}, {kBlack, kBlack}},
      {"over a brush off screen: the brush shows through", icon, 0, brush, DI_NORMAL, {kBrush, kRed}, {kGreen, kBlue}},
      {"alpha values decide, not the mask", alpha, 0, nullptr, DI_NORMAL, {kWhite, kBackground}, {kGreen, kBlue}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A fresh canvas for each row, so the masked pixel shows the background and not an earlier
    // drawing.
    Canvas c;
    EXPECT_TRUE(DrawIconEx(c.dc, 0, 0, r.icon, r.size, r.size, 0, r.brush, r.flags));
    const int n = static_cast<int>(r.top.size());
    EXPECT_EQ(c.row(0, n), r.top);
    EXPECT_EQ(c.row(1, n), r.bottom);
    // Reads one pixel more than was drawn: x = 2 for the plain icon, x = 4 for the stretched one.
    EXPECT_EQ(c.row(0, n + 1).back(), kBackground) << "nothing beyond the icon";
  }
  // DrawIcon and DI_DEFAULTSIZE draw at the system's icon size.
  HDC dc = CreateCompatibleDC(nullptr);
  // Must be larger than the system's icon size, as a pixel just outside the icon is read too. With
  // 32 x 32 icons the corner read is (31, 31) and the one beyond is (32, 0).
  HBITMAP big = CreateBitmap(40, 40, 1, 32, nullptr);
  SelectObject(dc, big);
  EXPECT_TRUE(DrawIcon(dc, 0, 0, icon));
  EXPECT_EQ(GetPixel(dc, GetSystemMetrics(SM_CXICON) - 1, GetSystemMetrics(SM_CYICON) - 1), kBlue);
  EXPECT_EQ(GetPixel(dc, GetSystemMetrics(SM_CXICON), 0), kBlack) << "the bitmap's own black beyond it";
  // The DC goes first here, since the bitmap is still selected into it.
  DeleteDC(dc);
  DeleteObject(big);

  SetLastError(0);
  // A brush handle stands where an icon belongs. The temporary Canvas lives until the whole
  // expression ends, so its DC is valid during the call.
  EXPECT_FALSE(DrawIconEx(Canvas().dc, 0, 0, reinterpret_cast<HICON>(brush), 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
  // Flags of 0 name neither the picture nor the mask, so there is nothing to draw.
  EXPECT_FALSE(DrawIconEx(Canvas().dc, 0, 0, icon, 0, 0, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DeleteObject(brush);
  DestroyIcon(icon);
  DestroyIcon(alpha);
}

TEST_F(Pictures, PictureStaticsTakeThePicturesSize) {
  HWND dialog = open_every_control(module());
  ASSERT_NE(dialog, nullptr);
  HWND icon_static = GetDlgItem(dialog, kIcon);
  HWND bitmap_static = GetDlgItem(dialog, kBitmap);
  HWND text = CreateWindowExW(0, u"Static", u"Label", WS_CHILD | WS_VISIBLE, 0, 0, 40, 12, dialog, nullptr, nullptr,
                              nullptr);
  // The same 2 x 2 icon goes into this 40 x 40 control, where SS_CENTERIMAGE must keep the control
  // from shrinking to it.
  HWND centred = CreateWindowExW(0, u"Static", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON | SS_CENTERIMAGE, 0, 0, 40, 40,
                                 dialog, nullptr, nullptr, nullptr);
  HICON small = make_icon(false);
  // Read before the rows run, because a later row replaces this icon and must be answered with
  // this very handle.
  const auto loaded = static_cast<LRESULT>(SendMessageW(icon_static, STM_GETICON, 0, 0));
  const auto small_handle = reinterpret_cast<LRESULT>(small);
  struct Row {
    const char* what;
    HWND control;
    std::function<LRESULT()> act;
    LRESULT answer;
    SIZE size_after;
  } rows[] = {
      {"the icon the template names, at its own size (not the template's 21 x 20 units)", icon_static,
       [&] { return static_cast<LRESULT>(loaded != 0); }, TRUE, {32, 32}},
      {"the bitmap the template names, at its own size", bitmap_static,
       [&] { return static_cast<LRESULT>(SendMessageW(bitmap_static, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0); }, TRUE,
       {48, 24}},
      {"a new icon answers the one before and gives its size", icon_static,
       [&] { return SendMessageW(icon_static, STM_SETICON, reinterpret_cast<WPARAM>(small), 0); }, loaded, {2, 2}},
      {"read back", icon_static, [&] { return SendMessageW(icon_static, STM_GETIMAGE, IMAGE_ICON, 0); }, small_handle,
       {2, 2}},
      {"an icon for a bitmap static is refused", bitmap_static,
       [&] { return SendMessageW(bitmap_static, STM_SETIMAGE, IMAGE_ICON, small_handle); }, 0, {48, 24}},
      {"an icon for a text static is refused", text,
       [&] { return SendMessageW(text, STM_SETICON, reinterpret_cast<WPARAM>(small), 0); }, 0, {40, 12}},
      {"a centred picture leaves the control its size", centred,
       [&] { return SendMessageW(centred, STM_SETICON, reinterpret_cast<WPARAM>(small), 0); }, 0, {40, 40}},
  };
  // The rows build on each other: "read back" finds the icon the row before it set, and the
  // refused ones must leave the size as it stood.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.act(), r.answer);
    RECT w;
    GetWindowRect(r.control, &w);
    EXPECT_EQ(w.right - w.left, r.size_after.cx);
    EXPECT_EQ(w.bottom - w.top, r.size_after.cy);
  }
  // What the statics show.
  struct Pixel {
    const char* what;
    HWND control;
    // In the control's own pixels. The centred icon starts at (40 - 2) / 2 = 19 and covers 19 and
    // 20, so (20, 20) is its bottom-right pixel, the blue one.
    POINT at;
    COLORREF expected;
  } pixels[] = {
      {"the small icon's red pixel", icon_static, {1, 0}, RGB(255, 0, 0)},
      {"the face through its masked pixel", icon_static, {0, 0}, GetSysColor(COLOR_BTNFACE)},
      {"the centred icon's bottom-right pixel in the middle", centred, {20, 20}, RGB(0, 0, 255)},
      {"the face round it", centred, {5, 5}, GetSysColor(COLOR_BTNFACE)},
  };
  for (const Pixel& p : pixels) {
    SCOPED_TRACE(p.what);
    HBITMAP shot = ui::snapshot(p.control);
    EXPECT_EQ(pixel_of(shot, p.at.x, p.at.y), p.expected);
    DeleteObject(shot);
  }
  DestroyWindow(dialog);
  // Destroyed after the dialog, as two of its statics show this icon until then.
  DestroyIcon(small);
}

TEST_F(Pictures, ANotifyingStaticTellsItsClicks) {
  HWND page = make_window("page", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 200, 100});
  // SS_NOTIFY is what makes a static report clicks to its parent; the label below lacks it.
  HWND link = CreateWindowExW(0, u"Static", u"Printer web page", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 10, 120, 16, page,
                              reinterpret_cast<HMENU>(static_cast<LONG_PTR>(3)), nullptr, nullptr);
  HWND plain = CreateWindowExW(0, u"Static", u"Label", WS_CHILD | WS_VISIBLE, 10, 40, 120, 16, page, nullptr, nullptr,
                               nullptr);
  log().name(link, "link");
  log().watch({WM_COMMAND});
  log().clear_lines();
  // The first press is told as STN_CLICKED and the second as STN_DBLCLK. The plain label is
  // clicked afterwards, so a notification from it would show as an extra line at the end.
  ui::double_click(link);
  ui::click(plain);
  expect_lines({"page WM_COMMAND link STN_CLICKED", "page WM_COMMAND link STN_DBLCLK"}, log().lines());
}

}  // namespace
