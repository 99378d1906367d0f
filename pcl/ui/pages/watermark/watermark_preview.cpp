// The watermark preview: its palette, paper, scaled font, placement and
// frame, composed off-screen and copied to the control at once.
#include "pages/watermark/watermark_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "core/utilities/font_lists.h"
#include "core/utilities/sheet_queries.h"
#include "pages/pictures/illustration.h"
#include "pclcommon/base/colour_adjust.h"
#include "pclcommon/base/resource_ids.h"

using vorl::DDMID;
using vorl::SettingValueType;
using vorl::to_u16;

namespace vorlui {
namespace {

// Draws a small sheet of paper with the watermark of the current settings on it, in a control
// whose window procedure it replaces. WatermarkPreviewHook installs that procedure, and each
// WM_PAINT leads to PaintPreview, which makes the palette, an off-screen bitmap and the paper
// before DrawWatermark adds the text and its frame. The order matters: the palette supplies the
// colour for text and pen, and the paper supplies the area and origin that placement and clipping
// work with. The settings are read again at every paint, so a change shows as soon as the control
// is invalidated.
constexpr WCHAR kPreviousProcProperty[] = u"VorlWatermarkPreviewProc";

// Widening of an italic text by its slant (tan 15 degrees), and the frame
// pen's part of the font height.
constexpr float kItalicSlant = 0.2679492f;
// Taken from the font height in device dots before scaling, see PrepareWatermarkFont.
constexpr double kPenPart = 0.06;
constexpr float kBoxMargin = 1.2f;
// Keeps very small stamps visible: a 6-point font at 600 dpi is 50 dots, which scales to about 1
// pixel and is raised to 4.
constexpr LONG kSmallestHeight = 4;

// Moves a channel halfway to white: 0 becomes 128, 100 becomes 178 and 255 stays 255, so the sum
// cannot overflow a byte.
constexpr BYTE Lightened(BYTE c) { return static_cast<BYTE>(128 + c / 2); }
// The weights 85, 85 and 86 add up to 256, so the shift by 8 gives a plain average and white stays
// 255. Pure red gives 21675 >> 8 = 84.
constexpr BYTE Grey(COLORREF c) {
  return static_cast<BYTE>(((GetRValue(c) + GetBValue(c)) * 85 + GetGValue(c) * 86) >> 8);
}

// A number setting that must hand out its own type.
bool ReadTyped(const SettingsView& settings, DDMID id, SettingValueType type, std::int32_t& out) {
  // A setting that is absent or of another type fails the read and leaves the output alone;
  // callers take that as a failed paint, not as a zero.
  const SettingResult<SettingValue> value = settings.Read(id);
  if (!value || value->type != to_u16(type)) return false;
  out = value->Int();
  return true;
}

bool ReadText(const SettingsView& settings, DDMID id, std::u16string& out) {
  const SettingResult<SettingValue> value = settings.Read(id);
  if (!value || value->type != to_u16(SettingValueType::Text)) return false;
  out = std::u16string(value->Text());
  return true;
}

// What one paint makes, released in any case.
struct PaintObjects {
  HDC memory = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old_bitmap = nullptr;
  HPALETTE palette = nullptr;
  HPALETTE old_screen_palette = nullptr;
  HPALETTE old_memory_palette = nullptr;
  HFONT font = nullptr;
  HGDIOBJ old_font = nullptr;
  HRGN clip = nullptr;
  HDC screen = nullptr;

  // GDI does not delete a bitmap, font or palette properly while it is selected, so the old
  // objects go back first, the new ones are deleted next and the memory DC goes last. Members
  // still null are skipped, which lets a paint stop at any step. The screen DC is only borrowed
  // and is not released here.
  ~PaintObjects() {
    if (memory) {
      if (old_font) SelectObject(memory, old_font);
      SelectClipRgn(memory, nullptr);
      if (old_bitmap) SelectObject(memory, old_bitmap);
      if (old_memory_palette) SelectPalette(memory, old_memory_palette, FALSE);
    }
    if (screen && old_screen_palette) SelectPalette(screen, old_screen_palette, FALSE);
    if (clip) DeleteObject(clip);
    if (font) DeleteObject(font);
    if (palette) DeleteObject(palette);
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
  }
};

// Draws the watermark of the settings into the memory DC over the paper.
bool DrawWatermark(PaintObjects& objects, const SettingsView& settings, ModelContext* model, const SheetState& sheet,
                   COLORREF colour, StampSize area, StampPoint origin) {
  HDC memory = objects.memory;
  std::u16string name, text;
  // The read has to succeed even for an empty text: a missing setting is a failure, an empty one
  // is handled below.
  if (!ReadText(settings, DDMID::WatermarkName, name) || !ReadText(settings, DDMID::WatermarkText, text)) return false;
  // A watermark without a name or text leaves the paper alone.
  if (name.empty() || text.empty()) return true;

  // The entry is null when the face is not in the sheet's table, as for a printer's resident font,
  // which BuildWatermarkFontLists offers by name only.
  const FontValue face = FindFontForValue(model, settings, sheet.watermark_fonts, sheet.watermark_font_count,
                                          DDMID::WatermarkFontFace);
  LOGFONTW record{};
  if (face.entry) {
    record = *face.entry;
  } else {
    // A face outside the page's table keeps the stored font under the
    // name the page shows for it.
    const SettingResult<LOGFONTW> stored = settings.Font(DDMID::WatermarkFont);
    if (!stored) return false;
    record = *stored;
    // At most 31 characters are copied, and the name is cleared first, so it stays terminated and
    // nothing of the stored name shows behind a shorter one.
    const std::size_t n = std::min(face.face.size(), std::size(record.lfFaceName) - 1);
    std::fill(std::begin(record.lfFaceName), std::end(record.lfFaceName), u'\0');
    std::copy_n(face.face.begin(), n, record.lfFaceName);
  }
  LOGFONTW font{};
  LOGPEN pen{};
  if (!PrepareWatermarkFont(settings, colour, record, &font, &pen)) return false;

  // Top-left alignment matches the text offset from FrameItem, which is measured from the item's
  // top left corner.
  if (SetTextAlign(memory, TA_LEFT | TA_TOP) == GDI_ERROR || SetTextColor(memory, colour) == CLR_INVALID) return false;
  SetBkMode(memory, TRANSPARENT);
  objects.font = CreateFontIndirectW(&font);
  if (!objects.font) return false;
  objects.old_font = SelectObject(memory, objects.font);
  if (!objects.old_font) return false;

  std::int32_t italic = 0, position = 0;
  if (!ReadTyped(settings, DDMID::WatermarkFontItalic, SettingValueType::Byte, italic) ||
      !ReadTyped(settings, DDMID::WatermarkPosition, SettingValueType::UShort, position))
    return false;
  // DT_CALCRECT only measures. It needs the scaled font selected already, since the size is that
  // of the font in the DC.
  RECT measured{0, 0, 0, 0};
  if (!DrawTextW(memory, text.c_str(), -1, &measured, DT_CALCRECT | DT_NOCLIP)) return false;
  float w = static_cast<float>(measured.right - measured.left);
  const float h = static_cast<float>(measured.bottom - measured.top);
  // The measured box leaves out the lean of the letters: a text 20 pixels high gets about 5.4
  // pixels more width.
  if (italic) w += h * kItalicSlant;

  // Tiles and rotated text may reach past the paper, so drawing is limited to its printable area.
  // For portrait that is x 42 to 148 and y 7 to 158. SelectClipRgn works with a copy, so the
  // region remains ours to delete.
  objects.clip = CreateRectRgn(static_cast<int>(origin.x), static_cast<int>(origin.y),
                               static_cast<int>(origin.x + area.width), static_cast<int>(origin.y + area.height));
  if (!objects.clip || SelectClipRgn(memory, objects.clip) == RGN_ERROR) return false;

  std::int32_t frame = 0, angle = 0, repeat = 0;
  if (!ReadTyped(settings, DDMID::WatermarkFrame, SettingValueType::UShort, frame) ||
      !ReadTyped(settings, DDMID::WatermarkAngle, SettingValueType::FontLong, angle) ||
      !ReadTyped(settings, DDMID::WatermarkRepeat, SettingValueType::Int32, repeat))
    return false;
  // Checked while still signed and wide, because the casts to 16 bits below could turn a bad value
  // into a valid frame.
  if (frame < 0 || frame > 2) return false;
  // Repeating overrides the stored position. The placement is not given the repeat flag itself; it
  // learns of it only through position 0.
  if (repeat) position = 0;

  const float p = static_cast<float>(pen.lopnWidth.x);
  const FramedItem item = FrameItem(static_cast<std::uint16_t>(frame), w, h, p);
  // The angle is stored in tenths of a degree, as a LOGFONT wants it, while the placement gets
  // whole degrees: 450 becomes 45.
  StampPlacement placement{};
  const std::int32_t n = ComputeStampPlacement(&area, &item.size, static_cast<std::int16_t>(angle / 10),
                                               static_cast<std::uint16_t>(frame), static_cast<std::uint16_t>(position),
                                               &placement);
  // A negative count is a failure; zero is not, and leaves the paper without a stamp.
  if (n < 0) return false;
  const int length = static_cast<int>(text.size());
  for (std::int32_t i = 0; i < n; ++i) {
    StampPoint at{};
    // The mapping works relative to the printable area, so the origin of the area is added
    // afterwards to reach bitmap coordinates.
    if (MapTiledPoint(&placement, &item.text_offset, i, &at) != 0) return false;
    TextOutW(memory, static_cast<int>(at.x + origin.x), static_cast<int>(at.y + origin.y), text.c_str(), length);
    // The outline uses the same tile index as the text, which keeps each frame around its own
    // copy.
    if (frame != 0) {
      std::array<POINT, 4> points{};
      if (!ComputeFrameOutline(placement, static_cast<std::uint16_t>(frame), item.size, p, i, origin, points) ||
          !DrawFrameOutline(memory, static_cast<std::uint16_t>(frame), pen, points))
        return false;
    }
  }
  return true;
}

void PaintPreview(HWND window, std::int32_t id, SheetState& sheet) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  {
    // The inner block makes the destructor run before EndPaint, while the screen DC that gets its
    // old palette back is still valid.
    PaintObjects objects;
    objects.screen = dc;
    RECT client{};
    GetClientRect(window, &client);
    const COLORREF background = id == kPagePreview ? 0 : GetSysColor(COLOR_BTNFACE);
    std::uint8_t* block = nullptr;
    std::uint8_t* priv = nullptr;
    bool ok = false;
    COLORREF colour = 0;
    objects.memory = CreateCompatibleDC(dc);
    if (objects.memory && GetPageSettings(GetParent(window), &block, &priv)) {
      const SettingsView settings = SettingsView::OfBlock(block, priv);
      // From here on each step runs only if the ones before it succeeded, so ok tells at the end
      // whether the bitmap is complete.
      ok = BuildPreviewPalette(settings, sheet.model, &colour, &objects.palette) != 0;
      if (ok) {
        // The palette goes into both DCs before anything is drawn, so drawing and the final copy
        // use the same colours on a palette display.
        objects.old_screen_palette = SelectPalette(dc, objects.palette, FALSE);
        objects.old_memory_palette = SelectPalette(objects.memory, objects.palette, FALSE);
        RealizePalette(objects.memory);
        // Made compatible with the screen DC: a fresh memory DC holds a monochrome bitmap, and one
        // made to match it would have no colours.
        objects.bitmap = CreateCompatibleBitmap(dc, client.right - client.left, client.bottom - client.top);
        objects.old_bitmap = objects.bitmap ? SelectObject(objects.memory, objects.bitmap) : nullptr;
        ok = objects.old_bitmap != nullptr;
      }
      std::int32_t orientation = 0;
      ok = ok && ReadTyped(settings, DDMID::Orientation, SettingValueType::Short, orientation);
      StampSize area{};
      StampPoint origin{};
      // Fills in area and origin, which DrawWatermark needs, so the paper cannot be drawn after
      // the text.
      ok = ok && DrawPreviewPaper(GetResourceInstance(), window, objects.memory, client, orientation, &area, &origin,
                                  background);
      ok = ok && DrawWatermark(objects, settings, sheet.model, sheet, colour, area, origin);
    }
    // A failed step shows nothing new: the control keeps what it showed.
    if (ok) BitBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top,
                   objects.memory, 0, 0, SRCCOPY);
  }
  // Reached after a failed paint too. BeginPaint has validated the window, so a failure does not
  // bring an endless run of WM_PAINT.
  EndPaint(window, &paint);
}

// Keeps a copy of what the page shows under the control.
bool SaveBackground(HWND window, SheetState& sheet, std::int32_t id) {
  // The old copy is removed before a new one is taken. Success is judged by looking the copy up
  // afterwards.
  RemoveControlBackground(&sheet, id);
  SaveControlBackground(window, 0);
  return FindControlBackground(window) != nullptr;
}

}  // namespace

// Fills 16 entries: 0 to 6 are the swatches, 7 is the watermark's colour, and 8 to 15 are the
// lightened forms of 0 to 7. The preview colour is therefore entry 7 or, when the light setting is
// on, entry 15. An unknown device class or a missing swatch returns 0.
int ComputePreviewColours(const SettingsView& settings, ModelContext* model, PreviewColours& out) {
  const int device_class = GetEffectiveDeviceClass(settings, model);
  if (device_class == -1) return 0;
  const bool lightened = settings.Int(DDMID::WatermarkLightColor).value_or(0) != 0;
  for (std::int32_t i = 0; i < 7; ++i) {
    COLORREF swatch = 0;
    if (!GetColorSwatch(0, &swatch, i)) return 0;
    out.entries[static_cast<std::size_t>(i)] = swatch;
  }
  // The mask keeps the three colour bytes and drops the top one, which in a COLORREF can select a
  // palette mode. A missing colour becomes black.
  out.entries[7] = settings.Unsigned(DDMID::WatermarkColor).value_or(0) & 0xFFFFFF;
  for (std::size_t i = 0; i < 8; ++i) {
    const COLORREF c = out.entries[i];
    out.entries[i + 8] = RGB(Lightened(GetRValue(c)), Lightened(GetGValue(c)), Lightened(GetBValue(c)));
  }
  // Grey comes after lightening, so both halves are converted: black lightened is 128 in each
  // channel and stays 128 as grey.
  if (device_class == 1)
    for (COLORREF& c : out.entries) c = RGB(Grey(c), Grey(c), Grey(c));
  out.preview = out.entries[lightened ? 15 : 7];
  return 1;
}

// Both outputs are written only on success, and the palette then belongs to the caller, who must
// take it out of every DC before deleting it.
int BuildPreviewPalette(const SettingsView& settings, ModelContext* model, COLORREF* colour, HPALETTE* palette) {
  if (!colour || !palette) return 0;
  PreviewColours colours;
  if (!ComputePreviewColours(settings, model, colours)) return 0;
  // A zero-filled block of the header and 16 entries, freed again once
  // the palette is made.
  std::vector<std::uint8_t> block(72, 0);
  auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = 16;
  for (std::size_t i = 0; i < colours.entries.size(); ++i) {
    const COLORREF c = colours.entries[i];
    // PC_NOCOLLAPSE asks for an entry of its own instead of a match with a colour the system
    // palette already has.
    logical->palPalEntry[i] = {GetRValue(c), GetGValue(c), GetBValue(c), PC_NOCOLLAPSE};
  }
  HPALETTE made = CreatePalette(logical);
  if (!made) return 0;
  *palette = made;
  *colour = PALETTERGB(GetRValue(colours.preview), GetGValue(colours.preview), GetBValue(colours.preview));
  return 1;
}

// Every orientation other than 1 is treated as landscape. In both cases the printable area begins
// 2 pixels right of and below the bitmap's corner, 40, 5 against 42, 7, so a bitmap that is moved
// needs its origin moved with it.
PreviewPaper PreviewPaperFor(std::int32_t orientation) {
  if (orientation == 1) return {vorlres::id(vorlres::BitmapId::kPortraitPage), 40, 5, {106, 151}, {42, 7}};
  return {vorlres::id(vorlres::BitmapId::kLandscapePage), 5, 40, {151, 106}, {7, 42}};
}

int DrawPreviewPaper(HMODULE module, HWND control, HDC dc, const RECT& rect, std::int32_t orientation,
                     StampSize* size, StampPoint* origin, COLORREF background) {
  const PreviewPaper paper = PreviewPaperFor(orientation);
  // Size and origin are set even if the bitmap then fails to load; either pointer may be null.
  if (size) *size = paper.area;
  if (origin) *origin = paper.origin;
  HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(paper.bitmap_id));
  if (!bitmap) return 0;
  LayerList layers;
  layers.Add(bitmap, paper.x, paper.y);
  return DrawLayers(module, control, dc, rect, layers.layers(), nullptr, true, true, background) == kPictureOk;
}

// Preview pixels per device dot: 106 is the width of the portrait area, and the divisor is the
// number of dots in 202 mm. At 600 dpi that is 106 / 4771.7, about 0.0222. Landscape uses the same
// scale, as its area is the portrait one turned.
float PreviewScale(std::int32_t dpi) { return 106.0f / (static_cast<float>(dpi) * 202.0f / 25.4f); }

// Turns the stored point sizes into a font and a pen at preview size. All six settings are read
// before anything is written, so a failed read leaves both outputs as they were.
int PrepareWatermarkFont(const SettingsView& settings, COLORREF colour, const LOGFONTW& record, LOGFONTW* font,
                         LOGPEN* pen) {
  if (!font || !pen) return 0;
  std::int32_t dpi = 0, height = 0, width = 0, angle = 0, weight = 0, italic = 0;
  if (!ReadTyped(settings, DDMID::PrintQuality, SettingValueType::Short, dpi) ||
      !ReadTyped(settings, DDMID::WatermarkFontHeight, SettingValueType::FontLong, height) ||
      !ReadTyped(settings, DDMID::WatermarkFontWidth, SettingValueType::FontLong, width) ||
      !ReadTyped(settings, DDMID::WatermarkAngle, SettingValueType::FontLong, angle) ||
      !ReadTyped(settings, DDMID::WatermarkFontWeight, SettingValueType::FontLong, weight) ||
      !ReadTyped(settings, DDMID::WatermarkFontItalic, SettingValueType::Byte, italic))
    return 0;
  const float s = PreviewScale(dpi);
  // Stored heights are character heights, negative as in a LOGFONTW; the
  // preview draws either sign at its size. The height is rounded to the
  // nearest pixel: cut, a 48-point stamp came out a tenth smaller than
  // printed.
  const int h = std::abs(MulDiv(height, dpi, 72));
  *font = record;
  // The minus sign asks GDI for character height instead of cell height. With 48 points at 600
  // dpi, h is 400, which scales to 8.89 and rounds to 9, giving -9.
  font->lfHeight = -std::max(kSmallestHeight, static_cast<LONG>(std::lround(static_cast<float>(h) * s)));
  // A stored width of 0 stays 0, which lets GDI choose the width that suits the height.
  font->lfWidth = static_cast<LONG>(static_cast<float>(MulDiv(width, dpi, 72)) * s);
  // Both are set alike, as GDI's default graphics mode expects the letters to turn with the
  // baseline.
  font->lfEscapement = font->lfOrientation = angle;
  font->lfWeight = weight;
  font->lfItalic = static_cast<BYTE>(italic);
  *pen = LOGPEN{PS_SOLID, {std::max(1, static_cast<int>(h * kPenPart * s)), 0}, colour};
  return 1;
}

// Gives the size of text plus frame and where the text begins in it. A text of 50 by 10 with a pen
// of 1 gets a box of 61 by 13 and an offset of 5.5, 1.5. For a circle, 40 by 30 has the diagonal
// 50, so the item is 52 square and the offset 6, 11. Without a frame the text size is returned
// with no offset.
FramedItem FrameItem(std::uint16_t frame, float w, float h, float pen) {
  FramedItem out{{w, h}, {0, 0}};
  if (frame == 1) {
    out.size = {w * kBoxMargin + pen, h * kBoxMargin + pen};
  } else if (frame == 2) {
    const float d = std::sqrt(w * w + h * h) + 2 * pen;
    out.size = {d, d};
  } else {
    return out;
  }
  out.text_offset = {(out.size.width - w) * 0.5f, (out.size.height - h) * 0.5f};
  return out;
}

// Gives the four corners of the box, or for a circle its bounding rectangle in the first two
// points and zeros in the rest; DrawFrameOutline reads them by the same rule.
int ComputeFrameOutline(const StampPlacement& placement, std::uint16_t frame, StampSize item, float pen,
                        std::int32_t index, StampPoint origin, std::array<POINT, 4>& points) {
  // Half the pen width, since a stroke lies to both sides of its line. Drawn that far inside, a
  // box of 61 by 13 with a pen of 1 runs from 0.5, 0.5 to 60.5, 12.5 and its stroke stays within
  // the item.
  const float W = item.width, H = item.height, q = pen / 2;
  if (frame == 1) {
    // Each corner is mapped on its own, so the box turns with the text.
    const StampPoint corners[4] = {{q, q}, {W - q, q}, {W - q, H - q}, {q, H - q}};
    for (std::size_t i = 0; i < 4; ++i) {
      StampPoint at{};
      if (MapTiledPoint(&placement, &corners[i], index, &at) != 0) return 0;
      points[i] = {static_cast<LONG>(at.x + origin.x), static_cast<LONG>(at.y + origin.y)};
    }
    return 1;
  }
  if (frame == 2) {
    // The circle's item is square: its centre is the middle of either side.
    const StampPoint middle{W / 2, W / 2};
    // Only the centre is mapped, because a circle looks the same at any angle. The rectangle
    // around it stays upright, as Ellipse requires: an item of 52 with a pen of 1 gets a half
    // width of 25.5.
    StampPoint c{};
    if (MapTiledPoint(&placement, &middle, index, &c) != 0) return 0;
    const double half_w = (static_cast<double>(W) - pen) / 2, half_h = (static_cast<double>(H) - pen) / 2;
    points[0] = {static_cast<LONG>(c.x - half_w + origin.x), static_cast<LONG>(c.y - half_h + origin.y)};
    points[1] = {static_cast<LONG>(c.x + half_w + origin.x), static_cast<LONG>(c.y + half_h + origin.y)};
    points[2] = points[3] = POINT{0, 0};
    return 1;
  }
  return 0;
}

int DrawFrameOutline(HDC dc, std::uint16_t frame, const LOGPEN& pen, const std::array<POINT, 4>& points) {
  if (frame != 1 && frame != 2) return 0;
  HPEN outline = CreatePenIndirect(&pen);
  // A null brush leaves the inside unpainted. The frame is drawn after the text, which a filled
  // shape would cover.
  const LOGBRUSH hollow{BS_NULL, 0xFFFFFF, 4};
  HBRUSH brush = CreateBrushIndirect(&hollow);
  int drawn = 0;
  if (outline && brush) {
    HGDIOBJ old_pen = SelectObject(dc, outline);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    drawn = frame == 1 ? Polygon(dc, points.data(), 4)
                       : Ellipse(dc, points[0].x, points[0].y, points[1].x, points[1].y);
    // The old objects go back before the deletes below, as a pen or brush must not be deleted
    // while selected.
    if (old_brush) SelectObject(dc, old_brush);
    if (old_pen) SelectObject(dc, old_pen);
  }
  if (brush) DeleteObject(brush);
  if (outline) DeleteObject(outline);
  return drawn;
}

// Takes over painting, and for the page's own preview also background erasing; other messages go
// on to the procedure the control had before.
LRESULT CALLBACK WatermarkPreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, kPreviousProcProperty));
  const auto pass_on = [&] {
    return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                    : DefWindowProcW(window, message, wParam, lParam);
  };
  // The last message a window gets, handled ahead of the sheet lookup so the clean-up does not
  // depend on it. The previous procedure was read above, so it can still be called after the
  // property is gone.
  if (message == WM_NCDESTROY) {
    RemovePropW(window, kPreviousProcProperty);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    return pass_on();
  }
  const std::int32_t id = GetDlgCtrlID(window);
  if (id == 0) return 0;
  SheetState* sheet = GetSheetState(GetParent(window));
  if (!sheet) return 0;
  // The editor's preview does not take this path; its erasing goes on to the previous procedure.
  if (message == WM_ERASEBKGND && id == kPagePreview) return SaveBackground(window, *sheet, id) ? 1 : 0;
  if (message == WM_PAINT) {
    PaintPreview(window, id, *sheet);
    return 0;
  }
  return pass_on();
}

// Serves both the page and the editor, told apart by the control id; any other id is ignored.
INT_PTR WatermarkPreviewHook(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem* item,
                             const void*) {
  if (!event || !item) return 0;
  HWND page = EventGetPage(event);
  const std::int32_t id = item->control_id;
  if (!page || (id != kPagePreview && id != kEditorPreview)) return 0;
  HWND control = GetDlgItem(page, id);
  if (!control) return 0;
  if (message == WM_INITDIALOG) {
    // Guards against a second installation, which would store our own procedure as the previous
    // one and make it call itself without end.
    if (!GetPropW(control, kPreviousProcProperty)) {
      const LONG_PTR previous = GetWindowLongPtrW(control, GWLP_WNDPROC);
      // The property is stored before the procedure is switched, because the new one looks it up
      // from its first message on. If it cannot be stored, the control keeps its old procedure.
      if (SetPropW(control, kPreviousProcProperty, reinterpret_cast<HANDLE>(previous)))
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatermarkPreviewWndProc));
    }
  } else if (IsShowMessage(message, lParam)) {
    // Only asks for a repaint; the drawing itself happens when WM_PAINT reaches the replaced
    // procedure.
    InvalidateIllustration(page, id);
  }
  return 0;
}

}  // namespace vorlui
