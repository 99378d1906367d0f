// The overlays vorlui draws at the end of each page and of the document:
// the watermark (a text of the settings, with an optional frame, once in
// place or repeated over the page) and the annotation (user, owner, document
// name, page number, date and time at their places). The graphics DLL tells
// which are due (escape 0x5001) and draws what vorlui draws on the
// application's DC like any text of the document, bracketed by escapes 0x5003
// and 0x5008, each repetition moved into place with escape 0x5004.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "pclcommon/stamps/stamp_placement.h"
#include "pclshared/private_escapes.h"
#include "vplat/windows.h"

namespace vorlui {

// The private escapes' vocabulary, shared with vorlgfx.
namespace escape = vorl::escape;

// The answer of escape 0x5001.
struct PageFrame {
  std::int32_t sheet_due = 0;
  std::int32_t page_due = 0;
  std::int32_t annotation_due = 0;
  float area_a[4] = {};  // left, top, right, bottom in device pixels
  float area_b[4] = {};
};

// Reads exactly 44 bytes; false for another size.
[[nodiscard]] bool ReadPageFrame(std::span<const std::uint8_t> bytes, PageFrame& out);

// At ENDPAGE (`when` 0) or ENDDOC (1): asks which overlays are due and draws
// them; at ENDDOC one extra page carries the overlays of an unfinished sheet,
// marked in the printer's job record as vorlui's own page while it lasts.
// 1 when every overlay due was drawn, none is due or the graphics DLL takes
// no such escapes; -1 when any failed, or the escapes failed.
[[nodiscard]] int DrawPageEndOverlays(HANDLE printer, HDC dc, std::uint32_t when);

// True while the printer's DC shows vorlui's own extra page: its page events
// draw nothing and send nothing.
bool IsOwnOverlayPage(HANDLE printer);

// The frame around an overlay text.
enum class FrameKind : std::uint16_t { None = 0, Rectangle = 1, Circle = 2 };

// One overlay text as DrawOverlayText draws it.
struct OverlayText {
  const WCHAR* text = u"";
  LOGFONTW font{};  // lfHeight and lfWidth in points, lfEscapement in tenths of a degree
  COLORREF colour = 0;
  std::int32_t resolution = 0;  // dots per inch
  std::uint16_t placement = 0;  // 0 repeated over the area; else aligned (bits 8-11 across, 0-3 down)
  FrameKind frame = FrameKind::None;
  bool area_a = false;  // the logical page's area (else the output paper's)
};

// Where an overlay text lies on its area: the box of the text with its
// frame, where the text starts in the box, the frame's pen, and the box's
// placement with the number of places (1 when aligned).
struct OverlayLayout {
  StampSize box{};
  StampPoint text_at{};
  float pen = 0;
  StampPlacement placement{};
  std::int32_t count = 0;
};

// The overlay's font in device units.
LOGFONTW OverlayDeviceFont(const OverlayText& overlay);
// Lays the text out on an area of `area` device pixels, measured in the
// font selected into the DC (OverlayDeviceFont's). 1, or -1 when it cannot
// be measured or placed.
[[nodiscard]] int LayOutOverlayText(HDC dc, const OverlayText& overlay, StampSize area, OverlayLayout& out);

// Draws the text on the DC at every place the placement gives, telling the
// graphics DLL the offset of each repetition. The DC's state is restored. 1,
// or -1 when a GDI call or an escape fails.
[[nodiscard]] int DrawOverlayText(HDC dc, const PageFrame& frame, const OverlayText& overlay);

// The corners of the frame of repetition `index`: for a rectangle the four
// corners inside the pen's half width, for a circle its bounding box (left,
// top, right, bottom in the first two points). 1, or 0 for another kind or a
// repetition the placement does not have.
[[nodiscard]] int ComputeFrameCorners(const StampPlacement& placement, FrameKind kind, StampSize box, float pen,
                                      std::int32_t index, std::array<POINT, 4>& corners);

}  // namespace vorlui
