// The watermark preview: a small sheet of paper in the current orientation
// with the watermark drawn on it as it will be printed (face, size, weight,
// slant, angle, colour, frame, position or repetition). Its window
// procedure composes everything in a memory bitmap and copies it to the
// control in one step. Control 1451 is the watermark page's preview, drawn
// over the page's saved background; 1453 the editing dialogs', drawn over
// the button face.
#pragma once

#include <array>
#include <cstdint>

#include "controls/engine_records.h"
#include "pclcommon/stamps/stamp_placement.h"

namespace vorlui {

inline constexpr std::int32_t kPagePreview = 1451;
inline constexpr std::int32_t kEditorPreview = 1453;

// The preview's 16 colours: the seven swatches and the watermark's colour,
// then the same eight lightened (each channel 128 + c / 2); all grey when
// the settings print in grey. The preview colour is entry 7, or 15 when the
// lightened form is asked for.
struct PreviewColours {
  std::array<COLORREF, 16> entries{};
  COLORREF preview = 0;  // the chosen entry, without the palette-relative flag
};
// 1 with the colours; 0 when the device class or a swatch is not known.
int ComputePreviewColours(const SettingsView& settings, ModelContext* model, PreviewColours& out);
// The colours as a new palette (entries flagged PC_NOCOLLAPSE) and the
// preview colour in its palette-relative form: 1; 0 on failure. The caller
// deletes the palette.
int BuildPreviewPalette(const SettingsView& settings, ModelContext* model, COLORREF* colour, HPALETTE* palette);

// Where the paper lies in the preview, by orientation (1 portrait, any
// other landscape): its bitmap and that bitmap's place, and the paper
// area's size and origin in control pixels.
struct PreviewPaper {
  std::uint16_t bitmap_id;
  std::int32_t x, y;
  StampSize area;
  StampPoint origin;
};
PreviewPaper PreviewPaperFor(std::int32_t orientation);

// The paper bitmap of the orientation drawn over `rect` of the memory DC
// on the background colour (0: the control's saved background); the area's
// size and origin are handed out even when drawing fails. 1 when drawn.
int DrawPreviewPaper(HMODULE module, HWND control, HDC dc, const RECT& rect, std::int32_t orientation,
                     StampSize* size, StampPoint* origin, COLORREF background);

// Preview pixels per device pixel at `dpi`: 202 mm of the page are 106
// preview pixels.
float PreviewScale(std::int32_t dpi);

// The watermark's font scaled to the preview from `record` (the face's font
// record) and the settings, and its frame pen: 1; 0 when a setting cannot
// be read.
int PrepareWatermarkFont(const SettingsView& settings, COLORREF colour, const LOGFONTW& record, LOGFONTW* font,
                         LOGPEN* pen);

// The frame of placement `index`: a box's four corners, or a circle's
// bounding rectangle in the first two points; the paper origin added and
// truncated. 1 when made; 0 for no frame or a failed mapping.
int ComputeFrameOutline(const StampPlacement& placement, std::uint16_t frame, StampSize item, float pen,
                        std::int32_t index, StampPoint origin, std::array<POINT, 4>& points);
// Draws the outline with a pen of `pen` and a hollow brush: non-zero when
// drawn.
int DrawFrameOutline(HDC dc, std::uint16_t frame, const LOGPEN& pen, const std::array<POINT, 4>& points);

// The placed item of a text of w x h: the text itself, its box (each side
// times 1.2 plus the pen) or its circle (the diagonal plus two pens), and
// where the text starts inside it.
struct FramedItem {
  StampSize size;
  StampPoint text_offset;
};
FramedItem FrameItem(std::uint16_t frame, float w, float h, float pen);

// The subclassed procedure of both previews.
LRESULT CALLBACK WatermarkPreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The item hook of 1451 and 1453: subclasses the control, and repaints it
// when the page becomes active or a setting changed. Answers 0.
INT_PTR WatermarkPreviewHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                             const void* extra);

}  // namespace vorlui
