// Plain drawing of window parts with the application-side GDI.
#include "user/draw.h"

#include <algorithm>


namespace vplat::user::draw {

COLORREF sys(int index) { return GetSysColor(index); }

void fill(HDC dc, const RECT& r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void frame(HDC dc, const RECT& r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(color);
  FrameRect(dc, &r, b);
  DeleteObject(b);
}

void edge(HDC dc, RECT& r, COLORREF top_left, COLORREF bottom_right) {
  fill(dc, {r.left, r.top, r.right, r.top + 1}, top_left);
  fill(dc, {r.left, r.top, r.left + 1, r.bottom}, top_left);
  fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
  fill(dc, {r.right - 1, r.top, r.right, r.bottom}, bottom_right);
  r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

void sunken(HDC dc, RECT& r) {
  edge(dc, r, sys(COLOR_BTNSHADOW), sys(COLOR_BTNHIGHLIGHT));
  edge(dc, r, sys(COLOR_3DDKSHADOW), sys(COLOR_3DLIGHT));
}

void raised(HDC dc, RECT& r) {
  edge(dc, r, sys(COLOR_BTNHIGHLIGHT), sys(COLOR_3DDKSHADOW));
  edge(dc, r, sys(COLOR_3DLIGHT), sys(COLOR_BTNSHADOW));
}

void etched(HDC dc, const RECT& r) {
  frame(dc, {r.left, r.top, r.right - 1, r.bottom - 1}, sys(COLOR_BTNSHADOW));
  RECT light{r.left + 1, r.top + 1, r.right, r.bottom};
  fill(dc, {light.left, light.top, light.right - 2, light.top + 1}, sys(COLOR_BTNHIGHLIGHT));
  fill(dc, {light.left, light.top, light.left + 1, light.bottom - 2}, sys(COLOR_BTNHIGHLIGHT));
  fill(dc, {light.left - 1, light.bottom - 1, light.right, light.bottom}, sys(COLOR_BTNHIGHLIGHT));
  fill(dc, {light.right - 1, light.top - 1, light.right, light.bottom}, sys(COLOR_BTNHIGHLIGHT));
}

void focus_mark(HDC dc, const RECT& r) {
  // Every other pixel, as the platform's focus rectangle.
  LOGBRUSH lb{BS_SOLID, sys(COLOR_WINDOWTEXT), 0};
  HPEN pen = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
  const int saved = SaveDC(dc);
  SelectObject(dc, pen);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  RestoreDC(dc, saved);
  DeleteObject(pen);
}

int text(HDC dc, HFONT font, std::u16string_view s, RECT& r, UINT format, COLORREF color) {
  const int saved = SaveDC(dc);
  if (font) SelectObject(dc, font);
  SetTextColor(dc, color);
  SetBkMode(dc, TRANSPARENT);
  const int h = DrawTextW(dc, s.data(), static_cast<int>(s.size()), &r, format);
  RestoreDC(dc, saved);
  return h;
}

void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  const int saved = SaveDC(dc);
  SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  // LineTo leaves its last pixel out: go one step further.
  LineTo(dc, x1 + (x1 > x0) - (x1 < x0), y1 + (y1 > y0) - (y1 < y0));
  RestoreDC(dc, saved);
  DeleteObject(pen);
}

void arrow(HDC dc, const RECT& r, Arrow way, COLORREF color) {
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const int n = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  // Rows of a triangle n pixels deep, 2n - 1 wide at its base; only the rows
  // and the part of each that can show are drawn, so that a control however
  // large costs no more than the area it shows.
  RECT seen{};
  if (GetClipBox(dc, &seen) == NULLREGION || seen.right <= seen.left || seen.bottom <= seen.top) return;
  // The box is in logical units, rounded: a pixel more on each side.
  seen = {seen.left - 1, seen.top - 1, seen.right + 1, seen.bottom + 1};
  const bool across = way == Arrow::kUp || way == Arrow::kDown;  // its rows run across
  const int tip =
      across ? (way == Arrow::kUp ? cy - n / 2 : cy + n / 2) : (way == Arrow::kLeft ? cx - n / 2 : cx + n / 2);
  const int step = way == Arrow::kUp || way == Arrow::kLeft ? 1 : -1;  // from the tip towards the base
  const int middle = across ? cx : cy;
  const int low = across ? seen.top : seen.left, high = (across ? seen.bottom : seen.right) - 1;
  const int side_low = across ? seen.left : seen.top, side_high = (across ? seen.right : seen.bottom) - 1;
  // The rows k whose place tip + step * k lies within [low, high].
  const long long first = std::max(0LL, step > 0 ? 0LL + low - tip : 0LL + tip - high);
  const long long last = std::min(n - 1LL, step > 0 ? 0LL + high - tip : 0LL + tip - low);
  for (long long k = first; k <= last; ++k) {
    if (middle + k < side_low || middle - k > side_high) continue;
    const int at = static_cast<int>(tip + step * k);
    // A row cut short keeps a pixel beyond the clip, which does not show:
    // a row cut to one visible pixel still draws it.
    const int from = static_cast<int>(std::max<long long>(middle - k, side_low - 1LL));
    const int to = static_cast<int>(std::min<long long>(middle + k, side_high + 1LL));
    if (across) line(dc, from, at, to, at, color);
    else line(dc, at, from, at, to, color);
  }
}

void button_face(HDC dc, RECT& r, bool pushed) {
  fill(dc, r, sys(COLOR_BTNFACE));
  if (pushed) {
    frame(dc, r, sys(COLOR_BTNSHADOW));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  } else {
    raised(dc, r);
  }
}

void check_mark(HDC dc, const RECT& box, bool radio, UINT check, bool pushed, bool enabled, COLORREF ink) {
  const COLORREF inside = sys(pushed || !enabled ? COLOR_BTNFACE : COLOR_WINDOW);
  const COLORREF outline = sys(COLOR_3DDKSHADOW);
  if (radio) {
    // A round mark, and a dot in it when checked.
    const int saved = SaveDC(dc);
    HPEN rim = CreatePen(PS_SOLID, 1, outline);
    HBRUSH inner = CreateSolidBrush(inside);
    SelectObject(dc, rim);
    SelectObject(dc, inner);
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    HPEN dot_edge = CreatePen(PS_SOLID, 1, ink);
    HBRUSH dot = CreateSolidBrush(ink);
    if (check == BST_CHECKED) {
      SelectObject(dc, dot_edge);
      SelectObject(dc, dot);
      Ellipse(dc, box.left + 4, box.top + 4, box.left + 9, box.top + 9);
    }
    RestoreDC(dc, saved);
    DeleteObject(rim);
    DeleteObject(inner);
    DeleteObject(dot_edge);
    DeleteObject(dot);
    return;
  }
  fill(dc, box, inside);
  frame(dc, box, outline);
  if (check == BST_CHECKED) {
    for (int k = 0; k < 2; ++k) {
      line(dc, box.left + 3, box.top + 5 + k, box.left + 5, box.top + 7 + k, ink);
      line(dc, box.left + 5, box.top + 7 + k, box.left + 9, box.top + 3 + k, ink);
    }
  } else if (check == BST_INDETERMINATE) {
    fill(dc, {box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, sys(COLOR_BTNSHADOW));
  }
}

}  // namespace vplat::user::draw
