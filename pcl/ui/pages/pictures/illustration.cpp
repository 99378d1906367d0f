// Drawing the pictures: loading their bitmaps, the magenta transparency, the
// backgrounds, and the picture controls' window procedure and item hook.
#include "pages/pictures/illustration.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "controls/tooltip_tools.h"
#include "drivershared/packed_dib.h"
#include "pclcommon/base/resource_ids.h"
#include "vplat/bytes.h"

namespace vorlui {
namespace {

// Repaints picture controls from scratch at each WM_PAINT: IllustrationItemHook keeps a control's
// own procedure under this property and installs IllustrationWndProc, whose PaintControl has the
// layers built and passes them through PaintIllustration to DrawLayers. A settings change only
// invalidates the control, and the new picture is chosen in the paint that follows. Controls with
// a saved background also share a ControlBackground record, renewed on WM_ERASEBKGND and read when
// the background is filled. The property has to be set before the procedure is replaced, because
// the new procedure looks there for the one to forward to.
constexpr WCHAR kPreviousProcProperty[] = u"VorlIllustrationProc";

// The control ids that get the picture procedure, and those redrawn when
// the settings change; those that keep a copy of what lies under them are
// the rows of the saved background.
constexpr std::int32_t kPictureControls[] = {1105, 1186, 1187, 1212, 1217, 1282, 1285, 1310, 1340, 1527, 1534,
                                             1556, 1761, 1762, 1766, 3841, 4026, 4027, 4028, 4308, 4309};
// Refreshed on kMsgRefresh and when the page becomes active. A picture that depends on settings
// has to be listed here, or it keeps its old look until something else invalidates it.
constexpr std::int32_t kRefreshedControls[] = {1186, 1187, 1212, 1282, 1285, 1310, 1340, 1527, 1534, 1556, 1766};

constexpr std::int32_t kBindingPortrait = 1199;
constexpr std::int32_t kBindingLandscape = 1205;

// The binding sheets by edge: each edge names one edge of the sheet (the
// values that differ only in how the page stands on it share it), upright
// and with the page turned by half a turn.
struct BindingIcons {
  vorlres::IconId portrait, portrait_turned, landscape, landscape_turned;
};
using vorlres::IconId;
constexpr BindingIcons kNoBinding{IconId::kBindingNonePortrait, IconId::kBindingNonePortraitTurned,
                                  IconId::kBindingNoneLandscape, IconId::kBindingNoneLandscapeTurned};
constexpr BindingIcons kLeftBinding{IconId::kBindingLeftPortrait, IconId::kBindingLeftPortraitTurned,
                                    IconId::kBindingLeftLandscape, IconId::kBindingLeftLandscapeTurned};
constexpr BindingIcons kRightBinding{IconId::kBindingRightPortrait, IconId::kBindingRightPortraitTurned,
                                     IconId::kBindingRightLandscape, IconId::kBindingRightLandscapeTurned};
constexpr BindingIcons kTopBinding{IconId::kBindingTopPortrait, IconId::kBindingTopPortraitTurned,
                                   IconId::kBindingTopLandscape, IconId::kBindingTopLandscapeTurned};
constexpr BindingIcons kBottomBinding{IconId::kBindingBottomPortrait, IconId::kBindingBottomPortraitTurned,
                                      IconId::kBindingBottomLandscape, IconId::kBindingBottomLandscapeTurned};
// Indexed by the low word of the FinishingPosition setting, so the order of the entries matters.
// Values 1 and 3 share the left sheet, 2 and 7 the right, 4 and 8 the top, 5 and 6 the bottom;
// BindingEdgeIconId refuses 9 and above.
constexpr const BindingIcons* kBindingByEdge[] = {&kNoBinding,     &kLeftBinding,   &kRightBinding,
                                                  &kLeftBinding,   &kTopBinding,    &kBottomBinding,
                                                  &kBottomBinding, &kRightBinding,  &kTopBinding};

// Sets the icon of a control that pictures a setting (the binding sheet's,
// from the page's settings); a setting that cannot be read or an edge
// without an icon leaves the one shown.
void SetSettingIcon(ControlEvent* event, HWND page, std::int32_t control_id) {
  SettingValue edge, half_turn;
  if (!ReadEventSetting(event, vorl::DDMID::FinishingPosition, &edge) ||
      !ReadEventSetting(event, vorl::DDMID::HalfTurn, &half_turn))
    return;
  std::int32_t icon_id = 0;
  // The masks drop the upper bits of the settings, so the edge arrives as 0 to 65535 and is never
  // negative; the table's bound is checked in BindingEdgeIconId.
  if (BindingEdgeIconId(control_id, static_cast<std::int32_t>(edge.Bits() & 0xFFFF),
                        static_cast<std::int32_t>(half_turn.Bits() & 0xFF), &icon_id) != 0)
    return;
  HICON icon = LoadIconW(GetResourceInstance(), MAKEINTRESOURCEW(icon_id));
  if (!icon) return;
  SendDlgItemMessageW(page, control_id, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  DestroyIcon(icon);
}

template <std::size_t N>
bool Listed(const std::int32_t (&ids)[N], std::int32_t id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// True for a declared table of 256 colours, or for 8 bits per pixel with the count left at 0,
// which in a DIB header means the full table. An 8-bit DIB that declares 16 colours is therefore
// not sent through a palette.
bool UsesPalette(const PackedDib& d) {
  return d.header.biClrUsed == 256 || (d.header.biClrUsed == 0 && d.header.biBitCount == 8);
}

// A palette of the DIB's colour table, blue and red swapped into palette
// order.
HPALETTE CreatePaletteFromDib(std::span<const std::uint8_t> dib, const PackedDib& d) {
  // LOGPALETTE already holds one entry, so the buffer has room for one more than is needed, and a
  // count of 0 still gives a valid structure.
  std::vector<std::uint8_t> buffer(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * d.colours);
  auto* log = reinterpret_cast<LOGPALETTE*>(buffer.data());
  // Windows expects the version number 0x300 in a logical palette.
  log->palVersion = 0x300;
  log->palNumEntries = static_cast<WORD>(d.colours);
  for (std::uint32_t i = 0; i < d.colours; ++i)
    if (!ReadPackedDibColour(dib, d, i, log->palPalEntry[i])) return nullptr;
  return CreatePalette(log);
}

// Converts the DIB's pixels into a screen-compatible bitmap while the palette is selected, so that
// its colours are matched against that palette. The caller owns the result; null means that a DC,
// the bitmap or the pixel transfer failed.
HBITMAP CreateBitmapThroughPalette(HWND window, std::span<const std::uint8_t> dib, const PackedDib& d,
                                   HPALETTE palette) {
  HDC screen = GetDC(window);
  if (!screen) return nullptr;
  HBITMAP bitmap = nullptr;
  if (HDC memory = CreateCompatibleDC(screen)) {
    HPALETTE old = SelectPalette(memory, palette, FALSE);
    RealizePalette(memory);
    // Made compatible with the screen DC, not the memory DC: a new memory DC holds a monochrome
    // bitmap, and a bitmap compatible with it would lose the colours. The height is negative in a
    // top-down DIB, hence the absolute value.
    bitmap = CreateCompatibleBitmap(screen, d.header.biWidth, std::abs(d.header.biHeight));
    // SetDIBits needs a bitmap that is not selected into a DC, so this one is never selected here.
    // It returns the number of lines set, and 0 discards the bitmap.
    if (bitmap && !SetDIBits(memory, bitmap, 0, static_cast<UINT>(std::abs(d.header.biHeight)),
                             dib.data() + d.bits_offset, reinterpret_cast<const BITMAPINFO*>(dib.data()),
                             DIB_RGB_COLORS)) {
      DeleteObject(bitmap);
      bitmap = nullptr;
    }
    if (old) SelectPalette(memory, old, FALSE);
    DeleteDC(memory);
  }
  ReleaseDC(window, screen);
  return bitmap;
}

// The first paletted DIB of a paint makes the palette and later ones reuse it, so their colours
// are matched to the first one's table. The palette stays with the caller even when the bitmap
// then fails.
int FromDib(HWND window, std::span<const std::uint8_t> dib, const PackedDib& d, HPALETTE* palette, HBITMAP* out) {
  if (!*palette) *palette = CreatePaletteFromDib(dib, d);
  if (!*palette) return kLoadNoPalette;
  *out = CreateBitmapThroughPalette(window, dib, d, *palette);
  return *out ? kLoadOk : kLoadBitmapFailed;
}

// A mask whose pixels are white exactly where the layer is magenta, black
// elsewhere: magenta inverted (green) XOR the layer gives white for magenta.
HBITMAP MakeTransparencyMask(HDC dc, HDC layer_dc, int width, int height, HDC* mask_dc) {
  *mask_dc = CreateCompatibleDC(dc);
  // Compatible with the drawing DC, so the mask has that DC's colour format; the exclusive-or
  // below compares full colours, which a monochrome mask could not hold.
  HBITMAP mask = *mask_dc ? CreateCompatibleBitmap(dc, width, height) : nullptr;
  if (!mask) {
    if (*mask_dc) DeleteDC(*mask_dc);
    *mask_dc = nullptr;
    return nullptr;
  }
  SelectObject(*mask_dc, mask);
  const RECT all{0, 0, width, height};
  HBRUSH magenta = CreateSolidBrush(kTransparentColour);
  FillRect(*mask_dc, &all, magenta);
  DeleteObject(magenta);
  // Inverting the fill turns FF00FF into 00FF00. The next step combines it with the layer: a
  // magenta pixel gives 00FF00 xor FF00FF = FFFFFF, while FF04FF gives FFFBFF, which is not white.
  PatBlt(*mask_dc, 0, 0, width, height, DSTINVERT);
  BitBlt(*mask_dc, 0, 0, width, height, layer_dc, 0, 0, SRCINVERT);
  return mask;
}

// On screens of 16 or 32 bits a colour near magenta would leave stray
// pixels: every pixel that is not white becomes black. The picture is read
// at 32 bits per pixel, which every screen depth gives exactly.
bool ApplyColourKeyMask(HDC dc, HBITMAP mask, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height asks for rows from the top down. Reading and writing use the same header, so
  // the rows return to where they came from.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  if (GetDIBits(dc, mask, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) != height) return false;
  // The top byte of a 32-bit pixel carries no colour and is masked off before the comparison.
  // FFFBFF, left by a near-magenta pixel, becomes 0, so that pixel is drawn as part of the
  // picture.
  for (std::uint32_t& p : pixels) p = (p & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFF : 0;
  return SetDIBits(dc, mask, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) == height;
}

// The background under the layers: the pattern of bitmap 374, the copy of
// what lay under the control, or the button face.
void FillIllustrationBackground(HMODULE module, HWND window, HDC dc, const RECT& rect, COLORREF colour) {
  // Without the bitmap or the brush the area is still filled, with the button face, because the
  // off-screen bitmap has no defined content of its own.
  if (colour == kPatternBackground) {
    HBITMAP pattern = LoadBitmapW(module, MAKEINTRESOURCEW(vorlres::id(vorlres::BitmapId::kBackgroundPattern)));
    HBRUSH brush = pattern ? CreatePatternBrush(pattern) : nullptr;
    if (brush) {
      FillRect(dc, &rect, brush);
      DeleteObject(brush);
    } else {
      FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    }
    // Deleting a pattern brush does not delete the bitmap it was made from, so both are released.
    // The system colour brushes belong to Windows and are left alone.
    if (pattern) DeleteObject(pattern);
    return;
  }
  // Colour 0 stands for the saved copy. The copy has the control's size, so it is read from 0, 0
  // whatever the target's origin is; a control without a saved copy falls through to the button
  // face.
  if (colour == 0) {
    if (const ControlBackground* saved = FindControlBackground(window)) {
      BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, saved->dc, 0, 0, SRCCOPY);
      return;
    }
  }
  FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
}

// Ties each control id to the way its layers are found and what lies under them. A new picture
// control needs a row here as well as its id in kPictureControls: without the row PaintControl
// draws nothing.
constexpr PictureControl kPictureControlTable[] = {
    {1105, PictureSource::kSingle, PictureBackground::kSaved},
    {1761, PictureSource::kSingle, PictureBackground::kSaved},
    {1762, PictureSource::kSingle, PictureBackground::kSaved},
    {3841, PictureSource::kSingle, PictureBackground::kSaved},
    {4026, PictureSource::kSingle, PictureBackground::kSaved},
    {4027, PictureSource::kSingle, PictureBackground::kSaved},
    {4028, PictureSource::kSingle, PictureBackground::kSaved},
    {4308, PictureSource::kSingle, PictureBackground::kButtonFace},
    {4309, PictureSource::kSingle, PictureBackground::kButtonFace},
    {1186, PictureSource::kFinishing, PictureBackground::kPattern},
    {1212, PictureSource::kFinishing, PictureBackground::kPattern},
    {1340, PictureSource::kFinishing, PictureBackground::kPattern},
    {1534, PictureSource::kFinishing, PictureBackground::kPattern},
    {1556, PictureSource::kFinishing, PictureBackground::kPattern},
    {1527, PictureSource::kPaperPath, PictureBackground::kPattern},
    {1187, PictureSource::kOptionImages, PictureBackground::kSaved},
    {1310, PictureSource::kOptionImages, PictureBackground::kSaved},
    {1217, PictureSource::kModelImage, PictureBackground::kButtonFace},
    {1282, PictureSource::kColourSample, PictureBackground::kNone},
    {1285, PictureSource::kColourModeSample, PictureBackground::kNone},
};


// Answers one WM_PAINT. BeginPaint sends WM_ERASEBKGND first when an erase is pending, so a saved
// background is renewed before the layers are drawn over it. If the layers cannot be built nothing
// is drawn, but EndPaint still runs, as Windows would otherwise keep sending WM_PAINT.
void PaintControl(HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  const std::int32_t id = GetDlgCtrlID(window);
  HPALETTE palette = nullptr;
  LayerList layers;
  const PictureControl* picture = FindPictureControl(id);
  if (picture && BuildIllustrationLayers(window, id, &palette, layers) == kPictureOk) {
    // One flag decides three things: with a background the picture is composed off screen, filled
    // and drawn transparently; with kNone, as for 1282 and 1285, the layers are copied opaquely
    // straight to the window.
    const bool offscreen = picture->background != PictureBackground::kNone;
    const COLORREF background = picture->background == PictureBackground::kPattern ? kPatternBackground
                                : picture->background == PictureBackground::kSaved ? 0
                                                                                   : GetSysColor(COLOR_BTNFACE);
    (void)PaintIllustration(window, dc, layers.layers(), palette, offscreen, offscreen, background);
  }
  // DrawLayers has already put the DC's former palette back, so this one is no longer selected
  // when it is deleted.
  if (palette) DeleteObject(palette);
  EndPaint(window, &paint);
}

}  // namespace

// Copies the page's pixels at the control's rectangle into a memory DC of the same size. Call it
// when the page has drawn its background there and the control has not yet painted, or the old
// picture becomes part of the copy.
void SaveControlBackground(HWND control, std::int32_t erase) {
  HWND page = GetParent(control);
  const RECT r = ControlRectOnPage(page, control);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC page_dc = GetDC(page);
  if (!page_dc) return;
  HDC memory = CreateCompatibleDC(page_dc);
  HBITMAP copy = memory ? CreateCompatibleBitmap(page_dc, width, height) : nullptr;
  if (copy) {
    SelectObject(memory, copy);
    BitBlt(memory, 0, 0, width, height, page_dc, r.left, r.top, SRCCOPY);
  }
  ReleaseDC(page, page_dc);
  // On success the record takes over the DC and the bitmap. Otherwise both are freed here, the DC
  // first, because a bitmap cannot be deleted while it is selected into one.
  if (!copy || !RegisterControlBackground(control, memory, copy, erase, 0)) {
    if (memory) DeleteDC(memory);
    if (copy) DeleteObject(copy);
  }
}

const PictureControl* FindPictureControl(std::int32_t id) {
  for (const PictureControl& c : kPictureControlTable)
    if (c.id == id) return &c;
  return nullptr;
}

// Frees the bitmaps of one paint. The list cannot be copied, so no bitmap is deleted twice; once
// added, a bitmap must not be deleted elsewhere.
LayerList::~LayerList() {
  for (const IllustrationLayer& layer : layers_)
    if (layer.bitmap) DeleteObject(layer.bitmap);
}

void LayerList::Add(HBITMAP bitmap, std::int32_t x, std::int32_t y) { layers_.push_back({bitmap, x, y}); }

// A bitmap resource holds a packed DIB without a file header. The span points into the module's
// resource data and takes its length from SizeofResource, which gives ReadPackedDib its bound.
// Only the low 16 bits of the id are used.
std::span<const std::uint8_t> LoadDibResource(HMODULE module, std::int32_t bitmap_id, HGLOBAL* loaded) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(bitmap_id)), RT_BITMAP);
  *loaded = found ? LoadResource(module, found) : nullptr;
  const void* data = *loaded ? LockResource(*loaded) : nullptr;
  if (!data) return {};
  return {static_cast<const std::uint8_t*>(data), SizeofResource(module, found)};
}

// Reads the DIB first to decide the route: a malformed one gives kLoadBitmapFailed, a 256-colour
// one goes through FromDib, and others are left to LoadBitmapW, which finds the resource again by
// name. On failure the output stays null.
int LoadIllustrationBitmap(HMODULE module, HWND window, std::int32_t bitmap_id, HPALETTE* palette, HBITMAP* out) {
  *out = nullptr;
  const LPCWSTR name = MAKEINTRESOURCEW(static_cast<WORD>(bitmap_id));
  HGLOBAL loaded = nullptr;
  const std::span<const std::uint8_t> dib = LoadDibResource(module, bitmap_id, &loaded);
  if (dib.empty()) return kLoadNoResource;
  PackedDib parts;
  int status = kLoadBitmapFailed;
  if (!ReadPackedDib(dib, parts)) {
    status = kLoadBitmapFailed;
  } else if (UsesPalette(parts)) {
    status = FromDib(window, dib, parts, palette, out);
  } else {
    *out = LoadBitmapW(module, name);
    status = *out ? kLoadOk : kLoadBitmapFailed;
  }
  // Released only now, because FromDib reads the pixels straight from the resource.
  FreeResource(loaded);
  return status;
}

// The result is a view into the DIB, four bytes per entry, not a copy: changing it changes the
// DIB, so adjust the colours before a bitmap is made from it.
std::span<std::uint8_t> DibColourTable(std::span<std::uint8_t> dib) {
  PackedDib parts;
  if (!ReadPackedDib(dib, parts)) return {};
  return dib.subspan(parts.table_offset, static_cast<std::size_t>(parts.colours) * 4);
}

// Any failure is reported as kLoadBitmapFailed, so a missing palette, 2 from CreateBitmapFromDib,
// comes back as 6 here. The palette may have been created even then and remains the caller's.
int AddLayerFromDib(HWND window, std::span<const std::uint8_t> dib, std::int32_t x, std::int32_t y,
                    HPALETTE* palette, LayerList& out) {
  HBITMAP bitmap = nullptr;
  if (CreateBitmapFromDib(window, dib, palette, &bitmap) != kLoadOk) return kLoadBitmapFailed;
  out.Add(bitmap, x, y);
  return kLoadOk;
}

// Chooses the route like LoadIllustrationBitmap, but for a DIB in memory, so CreateDIBitmap takes
// the place of LoadBitmapW. The bitmap is compatible with the window's screen DC and holds its own
// pixels.
int CreateBitmapFromDib(HWND window, std::span<const std::uint8_t> dib, HPALETTE* palette, HBITMAP* out) {
  *out = nullptr;
  PackedDib parts;
  if (!ReadPackedDib(dib, parts)) return kLoadBitmapFailed;
  if (UsesPalette(parts)) return FromDib(window, dib, parts, palette, out);
  HDC screen = GetDC(window);
  if (!screen) return kLoadBitmapFailed;
  *out = CreateDIBitmap(screen, &parts.header, CBM_INIT, dib.data() + parts.bits_offset,
                        reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
  ReleaseDC(window, screen);
  return *out ? kLoadOk : kLoadBitmapFailed;
}

bool DrawLayer(HDC dc, const IllustrationLayer& layer, std::int32_t width, bool transparent) {
  BITMAP info{};
  if (!layer.bitmap || !GetObjectW(layer.bitmap, sizeof info, &info)) return false;
  const int w = info.bmWidth, h = info.bmHeight;
  std::int32_t x = layer.x;
  const DWORD layout = GetLayout(dc);
  // In a right-to-left DC x counts from the right edge. With a picture 100 wide, a layer 20 wide
  // at x 10 moves to 100 - 20 - 10 = 70, which leaves it 10 pixels from the left edge on screen.
  // GDI_ERROR has all bits set and would pass for right-to-left, hence the check.
  if (layout != GDI_ERROR && (layout & LAYOUT_RTL)) x = width - w - x;
  HDC layer_dc = CreateCompatibleDC(dc);
  if (!layer_dc) return false;
  HGDIOBJ old = SelectObject(layer_dc, layer.bitmap);
  bool ok = true;
  if (!transparent) {
    ok = BitBlt(dc, x, layer.y, w, h, layer_dc, 0, 0, SRCCOPY) != FALSE;
  } else {
    HDC mask_dc = nullptr;
    HBITMAP mask = MakeTransparencyMask(dc, layer_dc, w, h, &mask_dc);
    ok = mask != nullptr;
    if (ok) {
      const int depth = GetDeviceCaps(dc, BITSPIXEL);
      if (depth == 16 || depth == 32) ok = ApplyColourKeyMask(mask_dc, mask, w, h);
    }
    if (ok) {
      // The mask is white where the layer is transparent, so this keeps the destination there and
      // blackens it where the layer will show.
      BitBlt(dc, x, layer.y, w, h, mask_dc, 0, 0, SRCAND);
      PatBlt(mask_dc, 0, 0, w, h, DSTINVERT);
      // With the mask inverted this blackens the layer's magenta pixels, so the final OR adds
      // nothing there: a magenta pixel leaves destination D as D or 0, while 112233 lands on black
      // and stays 112233. It changes the layer's own bitmap, so a bitmap can be drawn
      // transparently only once; each paint builds new ones.
      BitBlt(layer_dc, 0, 0, w, h, mask_dc, 0, 0, SRCAND);
      BitBlt(dc, x, layer.y, w, h, layer_dc, 0, 0, SRCPAINT);
    }
    // The mask is still selected into its DC, so the DC has to go first for the mask to be
    // deleted.
    if (mask_dc) DeleteDC(mask_dc);
    if (mask) DeleteObject(mask);
  }
  SelectObject(layer_dc, old);
  DeleteDC(layer_dc);
  return ok;
}

int DrawLayers(HMODULE module, HWND window, HDC dc, const RECT& rect, std::span<const IllustrationLayer> layers,
               HPALETTE palette, bool offscreen, bool fill, COLORREF background) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // An empty area counts as a failure, and nothing has been created yet that would need releasing.
  if (width <= 0 || height <= 0) return kPictureFailed;
  HPALETTE old_palette = nullptr;
  if (palette) {
    old_palette = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  HDC target = dc;
  HDC memory = nullptr;
  HBITMAP picture = nullptr;
  HGDIOBJ old_picture = nullptr;
  POINT origin{rect.left, rect.top};
  int status = kPictureOk;
  if (offscreen) {
    memory = CreateCompatibleDC(dc);
    picture = memory ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (!picture) status = kPictureFailed;
    else {
      old_picture = SelectObject(memory, picture);
      if (palette) SelectPalette(memory, palette, FALSE);
      target = memory;
      // The off-screen picture starts at 0, 0, while direct drawing is shifted by the rectangle's
      // corner. The layers' places are relative to the picture and get this origin added.
      origin = {0, 0};
    }
  }
  if (status == kPictureOk) {
    if (fill) {
      FillIllustrationBackground(module, window, target, {origin.x, origin.y, origin.x + width, origin.y + height},
                                 background);
    }
    for (const IllustrationLayer& layer : layers) {
      // A layer that cannot be drawn leaves the ones after it undrawn.
      if (!DrawLayer(target, {layer.bitmap, layer.x + origin.x, layer.y + origin.y}, width, offscreen)) {
        status = kPictureFailed;
        break;
      }
    }
    // Also runs after a layer has failed, so the background and the layers drawn before it still
    // reach the screen, although the status reports the failure.
    if (offscreen) BitBlt(dc, rect.left, rect.top, width, height, memory, 0, 0, SRCCOPY);
  }
  if (memory) {
    if (old_picture) SelectObject(memory, old_picture);
    DeleteDC(memory);
  }
  if (picture) DeleteObject(picture);
  if (palette && old_palette) SelectPalette(dc, old_palette, FALSE);
  return status;
}

int PaintIllustration(HWND window, HDC dc, std::span<const IllustrationLayer> layers, HPALETTE palette,
                      bool offscreen, bool fill, COLORREF background) {
  RECT client{};
  GetClientRect(window, &client);
  return DrawLayers(GetResourceInstance(), window, dc, client, layers, palette, offscreen, fill, background);
}

// Handles painting and erasing itself and forwards other messages to the control's former
// procedure. The procedure and id are read up front because WM_NCDESTROY removes the property
// before it forwards.
LRESULT CALLBACK IllustrationWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, kPreviousProcProperty));
  const std::int32_t id = GetDlgCtrlID(window);
  switch (message) {
    case WM_PAINT:
      PaintControl(window);
      return 0;
    case WM_ERASEBKGND: {
      const PictureControl* picture = FindPictureControl(id);
      // Answering 1 tells Windows that the erasing is done, so the control's own erase does not
      // run. Pictures with another background need no copy of the page.
      if (!picture || picture->background != PictureBackground::kSaved) return 1;
      std::int32_t erase = 0;
      if (id == 1187 || id == 1310) {
        // Read before the record is removed below. A count above 0 means that
        // InvalidateIllustration asked for this erase, so the new record starts with the flag off;
        // with a count of 0 the erase came from elsewhere, and the flag is set so that the next
        // refresh redraws the page too.
        if (const ControlBackground* saved = FindControlBackground(window)) erase = !saved->b;
      }
      if (SheetState* sheet = GetSheetState(GetParent(window))) RemoveControlBackground(sheet, id);
      SaveControlBackground(window, erase);
      return 1;
    }
    case WM_NCDESTROY: {
      RemovePropW(window, kPreviousProcProperty);
      // The former procedure is put back before it gets this message, so nothing reaches
      // IllustrationWndProc once the property is gone.
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      return previous ? CallWindowProcW(previous, window, message, wParam, lParam) : 0;
    }
    default:
      return previous ? CallWindowProcW(previous, window, message, wParam, lParam)
                      : DefWindowProcW(window, message, wParam, lParam);
  }
}

void InvalidateIllustration(HWND page, std::int32_t control_id) {
  HWND control = GetDlgItem(page, control_id);
  if (!control) return;
  // With the flag set, the page's own area is invalidated with erase, so the page redraws what
  // lies under the control and a new copy is taken. The flag is cleared and the count raised, so
  // later refreshes take the cheaper path below and repaint the control alone over the copy it
  // has.
  if (ControlBackground* saved = FindControlBackground(control); saved && saved->a) {
    saved->a = 0;
    saved->b += 1;
    const RECT r = ControlRectOnPage(page, control);
    InvalidateRect(page, &r, TRUE);
    return;
  }
  InvalidateRect(control, nullptr, FALSE);
}

// For example, control 1199 with edge 3 and half turn 2 takes the left row and its turned portrait
// icon; half turn 1 would leave that sheet upright. On status 1 the output is not written.
int BindingEdgeIconId(std::int32_t control_id, std::int32_t edge, std::int32_t half_turn, std::int32_t* icon_id) {
  if (!icon_id || edge < 0 || edge >= static_cast<std::int32_t>(std::size(kBindingByEdge))) return 1;
  const BindingIcons& icons = *kBindingByEdge[edge];
  // Half turn 2 turns portrait pages, 1 landscape pages, 3 both.
  if (control_id == kBindingPortrait) {
    *icon_id = vorlres::id(half_turn == 2 || half_turn == 3 ? icons.portrait_turned : icons.portrait);
    return 0;
  }
  if (control_id == kBindingLandscape) {
    *icon_id = vorlres::id(half_turn == 1 || half_turn == 3 ? icons.landscape_turned : icons.landscape);
    return 0;
  }
  return 1;
}

std::int32_t BookletPictureFor(std::int32_t control_id, bool creep_on, bool right_binding) {
  using vorlres::IconId;
  IconId icon;
  if (control_id == kBookletPicture)
    icon = creep_on ? (right_binding ? IconId::kBookletCreepRight : IconId::kBookletCreepLeft)
                    : (right_binding ? IconId::kBookletRight : IconId::kBookletLeft);
  else if (control_id == kFoldedSheetsPicture)
    icon = creep_on ? (right_binding ? IconId::kFoldedCreepRight : IconId::kFoldedCreepLeft)
                    : (right_binding ? IconId::kFoldedRight : IconId::kFoldedLeft);
  else
    return 0;
  return vorlres::id(icon);
}

namespace {

// The callback by which ShowOptionIcon gets its icon: 0 with the id, 1 when the control has no
// such picture, 3 when either setting cannot be read.
int BookletPictureId(ControlEvent* event, const ControlItem* item, const void*, std::int32_t* icon_id) {
  SettingValue creep, binding;
  if (!ReadEventSetting(event, vorl::DDMID::BookletCreepOn, &creep) ||
      !ReadEventSetting(event, vorl::DDMID::BookletBinding, &binding))
    return 3;
  *icon_id = BookletPictureFor(item->control_id, creep.Int() != 0, binding.Int() != 0);
  return *icon_id != 0 ? 0 : 1;
}

}  // namespace

INT_PTR IllustrationItemHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                             const void*) {
  if (!event || !item) return 0;
  // The booklet's pictures are icons chosen by the creep and the binding.
  if (item->control_id == kBookletPicture || item->control_id == kFoldedSheetsPicture) {
    (void)ShowOptionIcon(event, message, lParam, item, nullptr, &BookletPictureId);
    return 0;
  }
  HWND page = EventGetPage(event);
  const std::int32_t id = item->control_id;
  HWND control = GetDlgItem(page, id);
  switch (message) {
    case WM_INITDIALOG:
      // The test for the property keeps a second WM_INITDIALOG from storing IllustrationWndProc as
      // its own predecessor, which would make it call itself without end.
      if (control && Listed(kPictureControls, id) && !GetPropW(control, kPreviousProcProperty)) {
        const LONG_PTR previous = GetWindowLongPtrW(control, GWLP_WNDPROC);
        // The procedure is replaced only if the property could be stored; otherwise the control
        // keeps its own procedure and merely lacks the picture.
        if (SetPropW(control, kPreviousProcProperty, reinterpret_cast<HANDLE>(previous)))
          SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IllustrationWndProc));
      }
      break;
    case WM_NOTIFY:
      if (IsNotify(message, lParam, PSN_SETACTIVE)) {
        if (id == 1187 || id == 1310) {
          // Forces the page path in InvalidateIllustration, so these two controls get a fresh copy
          // of the background each time their page becomes active.
          if (ControlBackground* saved = control ? FindControlBackground(control) : nullptr) saved->a = 1;
          InvalidateIllustration(page, id);
        } else if (id == kBindingPortrait || id == kBindingLandscape) {
          SetSettingIcon(event, page, id);
        } else if (Listed(kRefreshedControls, id)) {
          InvalidateIllustration(page, id);
        }
      }
      break;
    case WM_QUERYNEWPALETTE:
      if (control) InvalidateRect(control, nullptr, FALSE);
      break;
    case WM_PALETTECHANGED:
      // wParam names the window that changed the palette. Skipping that one keeps a control from
      // answering its own change with another repaint, over and over.
      if (control && reinterpret_cast<HWND>(wParam) != control) InvalidateRect(control, nullptr, FALSE);
      break;
    case kMsgRefresh:
      if (Listed(kRefreshedControls, id)) InvalidateIllustration(page, id);
      if (id == kBindingPortrait || id == kBindingLandscape) SetSettingIcon(event, page, id);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace vorlui
