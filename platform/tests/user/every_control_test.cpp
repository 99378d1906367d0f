// A dialog holding every control, as a picture: saved as every_control.png
// in the pictures folder, and checked where the controls draw what the
// program gave them.
#include "every_control.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

// Opens dialog 110 through open_every_control, takes a snapshot in memory and compares single
// pixels with the colours the program supplied; the same window is then written out as a PNG.
// Positions are given in a control's client coordinates, and in_snapshot turns them into picture
// coordinates. The tooltip test adds a tip to the tray list of the same dialog, brings it up with
// a simulated mouse and checks its size, place and colours.
class EveryControlPicture : public UserTest {};

// Where a point of a control's client area lies in a snapshot of its dialog.
POINT in_snapshot(HWND dialog, HWND control, POINT p) {
  // A snapshot begins at the window's outer corner, caption and frame included, so the offset is
  // taken from GetWindowRect and not from the dialog's client area.
  RECT d;
  GetWindowRect(dialog, &d);
  ClientToScreen(control, &p);
  return {p.x - d.left, p.y - d.top};
}

TEST_F(EveryControlPicture, EachControlDrawsWhatItHolds) {
  HWND dialog = open_every_control(module());
  ASSERT_NE(dialog, nullptr);
  SetFocus(GetDlgItem(dialog, kName));
  ui::pump();
  HBITMAP shot = ui::snapshot(dialog);
  ASSERT_NE(shot, nullptr);
  auto at = [&](int id, POINT p) {
    const POINT s = in_snapshot(dialog, GetDlgItem(dialog, id), p);
    return pixel_of(shot, s.x, s.y);
  };
  RECT item{};
  // Item 2 is Blue. Its rectangle is in the list's client coordinates, so a point six pixels in
  // from its corner lands inside the 12-pixel swatch, which starts two pixels in.
  SendDlgItemMessageW(dialog, kColours, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  RECT field{};
  GetClientRect(GetDlgItem(dialog, kColourCombo), &field);
  struct Row {
    const char* what;
    COLORREF seen;
    COLORREF expected;
  } rows[] = {
      {"the icon's green light", at(kIcon, {23, 21}), RGB(0, 160, 0)},
      {"the icon's grey body", at(kIcon, {6, 14}), RGB(96, 96, 104)},
      {"the dialog through the icon's transparent corner", at(kIcon, {0, 0}), GetSysColor(COLOR_BTNFACE)},
      {"the bitmap's first band", at(kBitmap, {4, 4}), RGB(200, 0, 0)},
      {"the bitmap's last band", at(kBitmap, {44, 20}), RGB(0, 0, 200)},
      {"the selected owner-drawn list item's swatch", at(kColours, {item.left + 6, item.top + 6}), RGB(0, 0, 220)},
      {"the selected owner-drawn list item's background", at(kColours, {item.right - 3, item.top + 9}),
       GetSysColor(COLOR_HIGHLIGHT)},
      {"the owner-drawn combo box's field shows the selected swatch", at(kColourCombo, {10, field.bottom / 2}),
       RGB(0, 160, 0)},
  };
  for (const Row& r : rows) EXPECT_EQ(r.seen, r.expected) << r.what;
  DeleteObject(shot);
  std::string error;
  EXPECT_TRUE(ui::save_png(dialog, picture_file("every_control.png"), &error)) << error;
  DestroyWindow(dialog);
}

TEST_F(EveryControlPicture, ATooltipShowsItsTextBelowTheMouse) {
  vplat::ScopedClock clock(SYSTEMTIME{2024, 5, 0, 14, 9, 0, 0, 0}, 1000);
  HWND dialog = open_every_control(module());
  ASSERT_NE(dialog, nullptr);
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, dialog, nullptr, module(), nullptr);
  SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 120);
  HWND trays = GetDlgItem(dialog, kTrays);
  TOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = dialog;
  ti.uId = reinterpret_cast<UINT_PTR>(trays);
  ti.lpszText = const_cast<LPWSTR>(u"The trays of the printer and the paper loaded in each of them");
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  // TTF_SUBCLASS lets the tip watch the list's mouse messages itself, so moving the mouse over the
  // list is enough to start its delay; the time is then advanced past it.
  ui::move_mouse(trays, POINT{20, 10});
  ui::advance_time(500);
  ASSERT_TRUE(IsWindowVisible(tip));
  RECT r;
  GetWindowRect(tip, &r);
  // The 16 pixels over the limit of 120 leave room for the tip's margins and border around the
  // text.
  EXPECT_LE(r.right - r.left, 120 + 16) << "wrapped at the maximum width";
  EXPECT_GT(r.bottom - r.top, 30) << "on more than one line";
  POINT mouse{20, 10};
  ClientToScreen(trays, &mouse);
  EXPECT_EQ(r.left, mouse.x);
  EXPECT_GT(r.top, mouse.y);
  HBITMAP shot = ui::snapshot(tip);
  EXPECT_EQ(pixel_of(shot, 2, 2), GetSysColor(COLOR_INFOBK));
  bool ink = false;
  // The search stops at the first pixel of exactly the text colour; one is enough.
  for (int y = 0; y < r.bottom - r.top && !ink; ++y)
    for (int x = 0; x < r.right - r.left && !ink; ++x) ink = pixel_of(shot, x, y) == GetSysColor(COLOR_INFOTEXT);
  EXPECT_TRUE(ink) << "the text is drawn";
  DeleteObject(shot);
  std::string error;
  EXPECT_TRUE(ui::save_png(tip, picture_file("tooltip.png"), &error)) << error;
}

}  // namespace
