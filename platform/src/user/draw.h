// Plain drawing of window parts (frames, edges, focus marks, texts) with
// the application-side GDI, shared by the frames and the controls. Internal
// to the platform library.
#pragma once

#include <string_view>

#include "vplat/gdi.h"
#include "vplat/user.h"

namespace vplat::user::draw {

COLORREF sys(int index);
void fill(HDC dc, const RECT& r, COLORREF color);
// A one-pixel frame.
void frame(HDC dc, const RECT& r, COLORREF color);
// A one-pixel edge, lighter or darker on the top and left sides; `r`
// shrinks by the edge.
void edge(HDC dc, RECT& r, COLORREF top_left, COLORREF bottom_right);
// The two-pixel edges of a sunken area (an edit box) and a raised one (a button).
void sunken(HDC dc, RECT& r);
void raised(HDC dc, RECT& r);
// A groove (group boxes, etched lines): shadow, then highlight one pixel in.
void etched(HDC dc, const RECT& r);
// The dotted rectangle around what has the focus.
void focus_mark(HDC dc, const RECT& r);
// Text in `r` with `format` (DrawTextW's), over what is there; answers its
// height. With DT_CALCRECT only measures, into `r`.
int text(HDC dc, HFONT font, std::u16string_view s, RECT& r, UINT format, COLORREF color);
// A one-pixel line from (x0, y0) to (x1, y1), both ends included.
void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color);

// A small solid triangle in the middle of `r`, pointing that way.
enum class Arrow { kUp, kDown, kLeft, kRight };
void arrow(HDC dc, const RECT& r, Arrow way, COLORREF color);
// A push button's face: raised, or flat with a shadow frame when pushed;
// `r` shrinks to the face's inside.
void button_face(HDC dc, RECT& r, bool pushed);
// A check box's square mark (a radio button's round one) in `box`: white
// inside unless pushed or disabled, with the check (the dot, the third
// state's grey) in `ink`.
void check_mark(HDC dc, const RECT& box, bool radio, UINT check, bool pushed, bool enabled, COLORREF ink);

}  // namespace vplat::user::draw
