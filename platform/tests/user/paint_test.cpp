// Painting: update areas, WM_PAINT and WM_ERASEBKGND, window DCs drawing
// into the window's pixels, the drawing calls for parts of windows (edges,
// focus rectangles, buttons and arrows), pictures of windows with their
// children, and the picture of a dialog saved as PNG.
#include <filesystem>
#include <fstream>
#include <vector>

#include "byte_compare.h"
#include "vplat/fault.h"

#include "user_fixture.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

struct Painted {
  RECT area{};
  BOOL erase = FALSE;
  int count = 0;
};

class Painting : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    w_ = make_window("w", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 100, 60});
    ui::pump();
    log().clear_lines();
    log().watch({WM_PAINT, WM_ERASEBKGND, WM_NCPAINT});
  }
  // A resource module of `image`'s bytes, loaded as data from c:\<name>.
  HMODULE ResourceModule(const std::string& name, const std::vector<std::uint8_t>& image) {
    std::ofstream(machine_.drive_c() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return LoadLibraryExW((u"c:\\" + vplat::from_utf8(name)).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  // Paints through BeginPaint and keeps what it was given.
  void record_painting(bool erase_answer = true) {
    set_hook([this, erase_answer](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_ERASEBKGND && !erase_answer) return 0;
      if (m != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      painted_.area = ps.rcPaint;
      painted_.erase = ps.fErase;
      ++painted_.count;
      EndPaint(h, &ps);
      return 0;
    });
  }
  HWND w_ = nullptr;
  Painted painted_;
};

TEST_F(Painting, InvalidAreasAddUpIntoOnePaint) {
  record_painting();
  const RECT a{0, 0, 10, 10}, b{20, 20, 30, 30};
  InvalidateRect(w_, &a, FALSE);
  InvalidateRect(w_, &b, TRUE);
  ui::pump();
  expect_lines({"w WM_PAINT", "w WM_ERASEBKGND"}, log().lines());
  EXPECT_EQ(painted_.count, 1);
  EXPECT_EQ(painted_.area.left, 0);
  EXPECT_EQ(painted_.area.bottom, 30);
  EXPECT_FALSE(painted_.erase);  // the class brush erased it

  // Without erasing asked for there is no WM_ERASEBKGND.
  log().clear_lines();
  InvalidateRect(w_, nullptr, FALSE);
  ui::pump();
  expect_lines({"w WM_PAINT"}, log().lines());
  EXPECT_EQ(painted_.area.right, 100);
}

TEST_F(Painting, AnUnansweredEraseLeavesTheBackgroundToThePainter) {
  record_painting(false);
  InvalidateRect(w_, nullptr, TRUE);
  ui::pump();
  EXPECT_TRUE(painted_.erase);
}

TEST_F(Painting, UpdateWindowPaintsAtOnceAndValidatingOrRedrawOffHoldsPainting) {
  record_painting();
  InvalidateRect(w_, nullptr, FALSE);
  UpdateWindow(w_);
  EXPECT_EQ(painted_.count, 1);
  ui::pump();
  EXPECT_EQ(painted_.count, 1);  // nothing left for the loop

  InvalidateRect(w_, nullptr, FALSE);
  ValidateRect(w_, nullptr);
  ui::pump();
  EXPECT_EQ(painted_.count, 1);

  SendMessageW(w_, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(w_, nullptr, FALSE);
  ui::pump();
  EXPECT_EQ(painted_.count, 1);
  SendMessageW(w_, WM_SETREDRAW, TRUE, 0);
  ui::pump();
  EXPECT_EQ(painted_.count, 2);
}

TEST_F(Painting, RedrawWindowReachesTheChildrenUnderTheArea) {
  HWND left = make_window("left", WS_CHILD | WS_VISIBLE, w_, 1, {0, 0, 40, 60});
  make_window("right", WS_CHILD | WS_VISIBLE, w_, 2, {60, 0, 100, 60});
  ui::pump();
  log().clear_lines();
  const RECT area{10, 10, 30, 30};
  RedrawWindow(w_, &area, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  expect_lines({"w WM_PAINT", "left WM_PAINT"}, log().lines());
  log().clear_lines();
  RedrawWindow(left, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  ui::pump();
  expect_lines({"left WM_PAINT", "left WM_ERASEBKGND"}, log().lines());
}

TEST_F(Painting, WhatADcDrawsLandsInTheWindowsPixelsInsideItsFrame) {
  HWND framed = make_window("framed", WS_POPUP | WS_VISIBLE | WS_BORDER, nullptr, 0, {0, 0, 50, 40});
  ui::pump();
  HDC dc = GetDC(framed);
  const RECT red{0, 0, 5, 5};
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &red, brush);
  DeleteObject(brush);
  ReleaseDC(framed, dc);
  HBITMAP picture = ui::snapshot(framed);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(pixel_of(picture, 0, 0), GetSysColor(COLOR_WINDOWFRAME));  // the border
  EXPECT_EQ(pixel_of(picture, 1, 1), RGB(255, 0, 0));                  // client (0, 0)
  EXPECT_EQ(pixel_of(picture, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(pixel_of(picture, 6, 6), GetSysColor(COLOR_WINDOW));  // the class background
  DeleteObject(picture);
}

TEST_F(Painting, APictureShowsVisibleChildrenOverTheirParentAndThroughAGroupBox) {
  HWND group = CreateWindowExW(0, u"Button", u"Size", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 5, 80, 50, w_, nullptr,
                               nullptr, nullptr);
  CreateWindowExW(0, u"Button", u"Small", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 15, 25, 60, 20, w_, nullptr,
                  nullptr, nullptr);
  CreateWindowExW(0, u"Static", u"", WS_CHILD | SS_BLACKRECT, 0, 0, 100, 60, w_, nullptr, nullptr, nullptr);
  ASSERT_NE(group, nullptr);
  HBITMAP picture = ui::snapshot(w_);
  // Inside the group box but beside the radio button: the parent's white.
  EXPECT_EQ(pixel_of(picture, 85, 45), GetSysColor(COLOR_WINDOW));
  // Under the radio button, drawn below the group box in the z-order.
  EXPECT_EQ(pixel_of(picture, 74, 25), GetSysColor(COLOR_BTNFACE));
  // The group box's left line.
  EXPECT_EQ(pixel_of(picture, 10, 40), GetSysColor(COLOR_BTNSHADOW));
  // The hidden black rectangle does not show anywhere.
  EXPECT_EQ(pixel_of(picture, 2, 2), GetSysColor(COLOR_WINDOW));
  DeleteObject(picture);
}

// A child that lies partly outside its parent shows, and is drawn into,
// only where it shows: its DC's coordinates are still its own.
TEST_F(Painting, AChildPartlyOutsideItsParentIsDrawnWhereItShows) {
  HWND child = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, -20, -20, 40, 40, w_, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  ui::pump();
  HDC dc = GetDC(child);
  const RECT red{25, 25, 30, 30};  // the child's own coordinates
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &red, brush);
  DeleteObject(brush);
  ReleaseDC(child, dc);
  HBITMAP picture = ui::snapshot(w_);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(pixel_of(picture, 2, 2), GetSysColor(COLOR_WINDOWFRAME));  // child (22, 22)
  EXPECT_EQ(pixel_of(picture, 7, 7), RGB(255, 0, 0));               // child (27, 27)
  EXPECT_EQ(pixel_of(picture, 25, 25), GetSysColor(COLOR_WINDOW));  // beside the child
  DeleteObject(picture);
}

// A dialog template whose button is 32767 dialog units square (found by
// fuzzing: it asked for a 21 GB surface) gets pixels for what shows of it
// alone, and paints in a moment. The template sits in a resource module
// written here byte by byte.
TEST_F(Painting, AHugeControlHasPixelsOnlyForWhatShowsOfIt) {
  const std::vector<std::uint8_t> image = vtest::hex(R"(
      56 52 45 53  # magic "VRES"
      01 00        # format version
      18 00        # header size 24
      74 00 00 00  # image size 116
      01 00 00 00  # one entry
      2C 00 00 00  # name pool at 44
      00 00 00 00  # no names
      05 00 00 00  # type: dialog
      01 00 00 00  # name: 1
      00 00 00 00  # language, reserved
      2C 00 00 00  # data at 44
      48 00 00 00  # 72 bytes
      00 00 00 90  # style WS_POPUP | WS_VISIBLE
      00 00 00 00  # extended style
      00 00 00 00  # help id
      00 00 00 00 C8 00 64 00  # at 0,0, 200 by 100 units
      01 00        # one control
      00 00 00 00 00 00  # no font
      00 00 00 00 00 00 00 00  # no menu, class, caption or face
      00 00 01 50  # style WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON
      00 00 00 00  # extended style
      00 00 00 00  # help id
      00 00 00 00 FF 7F FF 7F  # at 0,0, 32767 by 32767 units
      01 00 00 00  # id 1
      FF FF 80 00  # class: button
      02 00 4F 00 4B 00  # text "OK"
      00 00        # no creation data
  )");
  HMODULE module = ResourceModule("huge.vrs", image);
  ASSERT_NE(module, nullptr);
  HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(1), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  HWND button = GetDlgItem(dialog, 1);
  ASSERT_NE(button, nullptr);
  RECT whole{}, client{};
  GetWindowRect(button, &whole);
  GetClientRect(dialog, &client);
  EXPECT_GT(whole.right - whole.left, 30000);
  ui::pump();
  // The button's picture reaches as far as the dialog's client area.
  HBITMAP picture = ui::snapshot(button);
  ASSERT_NE(picture, nullptr);
  BITMAP b{};
  GetObjectW(picture, sizeof b, &b);
  EXPECT_EQ(b.bmWidth, client.right);
  EXPECT_EQ(b.bmHeight, client.bottom);
  EXPECT_EQ(pixel_of(picture, client.right / 2, client.bottom / 2), GetSysColor(COLOR_BTNFACE));
  DeleteObject(picture);
  DestroyWindow(dialog);
  FreeLibrary(module);
}

// A dialog template, itself and its one scroll bar 32767 dialog units a
// side (found by fuzzing: it took seconds to paint, rows of arrows tens of
// thousands of pixels long drawn pixel by pixel), paints at the cost of a
// screen's worth of pixels. The template sits in a resource module written
// here byte by byte.
TEST_F(Painting, AHugeScrollBarPaintsAtTheCostOfAScreen) {
  const std::vector<std::uint8_t> image = vtest::hex(R"(
      56 52 45 53  # magic "VRES"
      01 00        # format version
      18 00        # header size 24
      74 00 00 00  # image size 116
      01 00 00 00  # one entry
      2C 00 00 00  # name pool at 44
      00 00 00 00  # no names
      05 00 00 00  # type: dialog
      01 00 00 00  # name: 1
      00 00 00 00  # language, reserved
      2C 00 00 00  # data at 44
      48 00 00 00  # 72 bytes
      00 00 00 90  # style WS_POPUP | WS_VISIBLE
      00 00 00 00  # extended style
      00 00 00 00  # help id
      00 00 00 00 FF 7F FF 7F  # at 0,0, 32767 by 32767 units
      01 00        # one control
      00 00 00 00 00 00  # no font
      00 00 00 00  # no menu or class
      02 00 53 00 62 00  # caption "Sb"
      00 00        # no face
      00 00 00 50  # style WS_CHILD | WS_VISIBLE | SBS_HORZ
      00 00 00 00  # extended style
      00 00 00 00  # help id
      00 00 00 00 FF 7F FF 7F  # at 0,0, 32767 by 32767 units
      64 00 00 00  # id 100
      FF FF 84 00  # class: scroll bar
      00 00        # no text
      00 00        # no creation data
  )");
  HMODULE module = ResourceModule("bar.vrs", image);
  ASSERT_NE(module, nullptr);
  const std::uint64_t before = ui::pixels_visited();
  vplat::reset_call_counts();
  HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(1), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  HWND bar = GetDlgItem(dialog, 100);
  ASSERT_NE(bar, nullptr);
  RECT whole{};
  GetWindowRect(bar, &whole);
  EXPECT_GT(whole.right - whole.left, 30000);
  ui::pump();
  HBITMAP picture = ui::snapshot(dialog);
  ASSERT_NE(picture, nullptr);
  DeleteObject(picture);
  const std::uint64_t screen =
      static_cast<std::uint64_t>(GetSystemMetrics(SM_CXSCREEN)) * static_cast<std::uint64_t>(GetSystemMetrics(SM_CYSCREEN));
  EXPECT_LE(ui::pixels_visited() - before, 16 * screen) << "pixels visited by the dialog's painting";
  EXPECT_LE(vplat::call_count("LineTo"), 4u * (GetSystemMetrics(SM_CXSCREEN) + GetSystemMetrics(SM_CYSCREEN)))
      << "rows of the bar's arrows drawn";
  DestroyWindow(dialog);
  FreeLibrary(module);
}

TEST_F(Painting, GetDcFailsWhenInjectedAndOnNoWindow) {
  {
    vplat::ScopedFailure failure("GetDC", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(GetDC(w_), nullptr);
  }
  SetLastError(0);
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x4321)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  PAINTSTRUCT ps;
  vplat::ScopedFailure failure("BeginPaint", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_EQ(BeginPaint(w_, &ps), nullptr);
}

TEST_F(Painting, ARightToLeftWindowAndItsChildrenGiveRightToLeftDcs) {
  // A child takes its parent's layout unless the parent keeps it; a
  // top-level window the process's default.
  HWND rtl = make_window("rtl", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 80, 40}, WS_EX_LAYOUTRTL);
  HWND child = make_window("child", WS_CHILD | WS_VISIBLE, rtl, 1, {0, 0, 20, 20});
  HWND keeper = make_window("keeper", WS_POPUP, nullptr, 0, {0, 0, 80, 40}, WS_EX_LAYOUTRTL | WS_EX_NOINHERITLAYOUT);
  HWND plain_child = make_window("plain child", WS_CHILD, keeper, 1, {0, 0, 20, 20});
  ASSERT_TRUE(SetProcessDefaultLayout(LAYOUT_RTL));
  HWND top = make_window("top", WS_POPUP, nullptr, 0, {0, 0, 20, 20});
  ASSERT_TRUE(SetProcessDefaultLayout(0));
  HWND ltr = make_window("ltr", WS_POPUP, nullptr, 0, {0, 0, 20, 20});
  struct Case {
    HWND window;
    DWORD layout;
  };
  for (const Case& c : {Case{rtl, LAYOUT_RTL}, Case{child, LAYOUT_RTL}, Case{plain_child, 0u}, Case{top, LAYOUT_RTL},
                        Case{ltr, 0u}}) {
    HDC dc = GetDC(c.window);
    EXPECT_EQ(GetLayout(dc), c.layout);
    // An off-screen picture for the window is laid out as the window.
    HDC memory = CreateCompatibleDC(dc);
    EXPECT_EQ(GetLayout(memory), c.layout);
    DeleteDC(memory);
    ReleaseDC(c.window, dc);
  }
  HDC dc = GetDC(ltr);
  EXPECT_EQ(SetLayout(dc, LAYOUT_RTL), 0u);
  EXPECT_EQ(GetLayout(dc), LAYOUT_RTL);
  SetLastError(0);
  EXPECT_EQ(SetLayout(dc, 0x10), GDI_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetLayout(dc), LAYOUT_RTL);
  ReleaseDC(ltr, dc);
}

// ---------------------------------------------------------------- parts drawn by a program

TEST_F(Painting, EdgesFocusRectanglesButtonsAndArrowsAsAProgramDrawsThem) {
  HWND canvas = make_window("canvas", WS_POPUP | WS_VISIBLE, nullptr, 0, {0, 0, 200, 60});
  ui::pump();
  HDC dc = GetDC(canvas);
  EXPECT_EQ(GetLayout(dc), 0u);
  // A sunken edge on all sides, the inside given back.
  RECT sunken{10, 10, 50, 40};
  ASSERT_TRUE(DrawEdge(dc, &sunken, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE));
  EXPECT_EQ(sunken.left, 12);
  EXPECT_EQ(sunken.bottom, 38);
  // A raised edge along the top only.
  RECT raised{10, 45, 50, 55};
  ASSERT_TRUE(DrawEdge(dc, &raised, EDGE_RAISED, BF_TOP));
  // A focus rectangle drawn once, and one drawn twice (gone again).
  const RECT focus{60, 10, 80, 30}, twice{60, 35, 80, 55};
  ASSERT_TRUE(DrawFocusRect(dc, &focus));
  ASSERT_TRUE(DrawFocusRect(dc, &twice));
  ASSERT_TRUE(DrawFocusRect(dc, &twice));
  const RECT inverted{85, 10, 95, 20};
  ASSERT_TRUE(InvertRect(dc, &inverted));
  RECT check{100, 10, 113, 23}, radio{100, 30, 113, 43}, push{120, 10, 160, 30}, arrow{165, 10, 181, 26};
  ASSERT_TRUE(DrawFrameControl(dc, &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED));
  ASSERT_TRUE(DrawFrameControl(dc, &radio, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED));
  ASSERT_TRUE(DrawFrameControl(dc, &push, DFC_BUTTON, DFCS_BUTTONPUSH));
  ASSERT_TRUE(DrawFrameControl(dc, &arrow, DFC_SCROLL, DFCS_SCROLLDOWN));
  // What is not drawn says so.
  RECT any{0, 0, 10, 10};
  SetLastError(0);
  EXPECT_FALSE(DrawEdge(dc, &any, EDGE_RAISED, BF_DIAGONAL));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(DrawFrameControl(dc, &any, DFC_CAPTION, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  ReleaseDC(canvas, dc);
  SetLastError(0);
  EXPECT_FALSE(DrawFocusRect(nullptr, &focus));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetLayout(nullptr), GDI_ERROR);

  HBITMAP picture = ui::snapshot(canvas);
  const COLORREF white = GetSysColor(COLOR_WINDOW), black = RGB(0, 0, 0);
  struct Pixel {
    const char* what;
    int x, y;
    COLORREF expected;
  } pixels[] = {
      {"sunken: the outer band's top left", 10, 10, GetSysColor(COLOR_3DSHADOW)},
      {"sunken: the inner band's top left", 11, 11, GetSysColor(COLOR_3DDKSHADOW)},
      {"sunken: the outer band's bottom right", 49, 39, GetSysColor(COLOR_3DHIGHLIGHT)},
      {"sunken: the inner band's bottom right", 48, 38, GetSysColor(COLOR_3DLIGHT)},
      {"sunken: the middle", 30, 25, GetSysColor(COLOR_3DFACE)},
      {"raised top: the outer band", 30, 45, GetSysColor(COLOR_3DLIGHT)},
      {"raised top: the inner band", 30, 46, GetSysColor(COLOR_3DHIGHLIGHT)},
      {"raised top: no left side", 10, 50, white},
      {"focus: every other pixel inverted", 60, 10, black},
      {"focus: the next one left", 61, 10, white},
      {"focus: the inside left", 70, 20, white},
      {"focus drawn twice: gone", 60, 35, white},
      {"inverted", 90, 15, black},
      {"check box: its outline", 100, 10, GetSysColor(COLOR_3DDKSHADOW)},
      {"check box: white inside", 110, 20, white},
      {"push button: raised", 120, 10, GetSysColor(COLOR_BTNHIGHLIGHT)},
      {"push button: its face", 140, 20, GetSysColor(COLOR_BTNFACE)},
      {"scroll arrow: the arrow's middle", 173, 18, GetSysColor(COLOR_BTNTEXT)},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(pixel_of(picture, p.x, p.y), p.expected) << p.what;
  DeleteObject(picture);
  std::string error;
  EXPECT_TRUE(ui::save_png(canvas, picture_file("drawn_parts.png"), &error)) << error;
}

// ---------------------------------------------------------------- the picture of a dialog

INT_PTR CALLBACK picture_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    CheckRadioButton(dialog, 1002, 1003, 1002);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// A point of a control in the picture of its dialog.
POINT in_picture(HWND dialog, HWND control, int x, int y) {
  RECT d, c;
  GetWindowRect(dialog, &d);
  GetWindowRect(control, &c);
  return {c.left - d.left + x, c.top - d.top + y};
}

bool any_pixel(HBITMAP picture, POINT from, int cx, int cy, const std::function<bool(COLORREF)>& test) {
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x)
      if (test(pixel_of(picture, from.x + x, from.y + y))) return true;
  return false;
}

// Looks at a picture of the print options dialog while it is up.
void check_picture(HWND shown, HBITMAP picture) {
  // The frame, the active caption and the dialog's face.
  EXPECT_EQ(pixel_of(picture, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  const int frame = GetSystemMetrics(SM_CXDLGFRAME);
  EXPECT_EQ(pixel_of(picture, frame + 2, frame + 2), GetSysColor(COLOR_ACTIVECAPTION));
  RECT window;
  GetWindowRect(shown, &window);
  EXPECT_EQ(pixel_of(picture, frame + 2, window.bottom - window.top - frame - 2), GetSysColor(COLOR_BTNFACE));
  auto is_black = [](COLORREF c) { return c == RGB(0, 0, 0); };
  // The checked check box has its mark and its label in black.
  HWND collate = GetDlgItem(shown, 1004);
  RECT box;
  GetClientRect(collate, &box);
  const int mark_top = (box.bottom - 13) / 2;
  EXPECT_TRUE(any_pixel(picture, in_picture(shown, collate, 3, mark_top + 3), 7, 7, is_black));
  EXPECT_TRUE(any_pixel(picture, in_picture(shown, collate, 16, 0), 60, box.bottom, is_black));
  // Of the radio buttons only Large has its dot.
  GetClientRect(GetDlgItem(shown, 1002), &box);
  const int dot_top = (box.bottom - 13) / 2;
  const POINT small = in_picture(shown, GetDlgItem(shown, 1002), 6, dot_top + 6);
  const POINT large = in_picture(shown, GetDlgItem(shown, 1003), 6, dot_top + 6);
  EXPECT_EQ(pixel_of(picture, small.x, small.y), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(pixel_of(picture, large.x, large.y), GetSysColor(COLOR_BTNTEXT));
  // The default button's dark frame.
  const POINT ok = in_picture(shown, GetDlgItem(shown, IDOK), 0, 5);
  EXPECT_EQ(pixel_of(picture, ok.x, ok.y), GetSysColor(COLOR_WINDOWFRAME));
  // The disabled static's text is grey, never black.
  RECT label;
  GetClientRect(GetDlgItem(shown, 1006), &label);
  const POINT disabled = in_picture(shown, GetDlgItem(shown, 1006), 0, 0);
  EXPECT_FALSE(any_pixel(picture, disabled, label.right, label.bottom, is_black));
  EXPECT_TRUE(any_pixel(picture, disabled, label.right, label.bottom,
                        [](COLORREF c) { return c == GetSysColor(COLOR_GRAYTEXT); }));
}

TEST_F(Painting, ThePrintOptionsDialogAsAPicture) {
  const std::filesystem::path file = picture_file("print_options.png");
  int turn = 0;
  ui::ScopedModalScript script([&](HWND dialog) {
    switch (turn++) {
      case 0:
        ui::click(GetDlgItem(dialog, 1004));
        ui::choose(GetDlgItem(dialog, 1002), u"Large");
        ui::type(GetDlgItem(dialog, 1001), u"Quarterly report");
        ui::press(VK_TAB);  // the focus on the checked radio button, the group's tab stop
        return true;
      case 1: {
        std::string error;
        EXPECT_TRUE(ui::save_png(dialog, file, &error)) << error;
        HBITMAP picture = ui::snapshot(dialog);
        check_picture(dialog, picture);
        DeleteObject(picture);
        ui::press(VK_ESCAPE);
        return true;
      }
    }
    return false;
  });
  EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(100), nullptr, picture_proc, 0), IDCANCEL);
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

}  // namespace
