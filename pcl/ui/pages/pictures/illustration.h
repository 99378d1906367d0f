// The pictures the pages show: static controls whose window procedure is
// replaced by IllustrationWndProc, which at each paint builds a list of
// layers (bitmaps with their places) from the page's current settings and
// draws them, most with magenta as the transparent colour, over a
// background. The item hook IllustrationItemHook installs the procedure and
// asks for a new paint when the settings change.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "controls/engine_records.h"
#include "pages/pictures/composite_rows.h"
#include "pclcommon/model/model_records.h"

namespace vorlui {

// The colour that never reaches the screen: a layer's pixels of this colour
// show what lies under them.
inline constexpr COLORREF kTransparentColour = 0xFF00FF;
// The background colour that asks for the pattern of bitmap 374.
inline constexpr COLORREF kPatternBackground = 0x808000;

// One layer: a bitmap at x, y of the control (pixels from its top left).
struct IllustrationLayer {
  HBITMAP bitmap = nullptr;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The layers of one paint and the bitmaps they own, freed with the list.
class LayerList {
 public:
  LayerList() = default;
  LayerList(const LayerList&) = delete;
  LayerList& operator=(const LayerList&) = delete;
  ~LayerList();
  // Takes the bitmap.
  void Add(HBITMAP bitmap, std::int32_t x, std::int32_t y);
  std::span<const IllustrationLayer> layers() const { return layers_; }
  bool empty() const { return layers_.empty(); }

 private:
  std::vector<IllustrationLayer> layers_;
};

// Status codes of loading a picture.
inline constexpr int kLoadOk = 0;
inline constexpr int kLoadNoPalette = 2;
inline constexpr int kLoadNoResource = 5;
inline constexpr int kLoadBitmapFailed = 6;

// A bitmap of the resource file: pictures of 256 colours go through a
// palette made from their colour table (made once per paint and kept in
// `palette`), others are loaded as they are.
int LoadIllustrationBitmap(HMODULE module, HWND window, std::int32_t bitmap_id, HPALETTE* palette, HBITMAP* out);
// A bitmap resource's packed DIB, locked in the resource file (`loaded`
// for FreeResource); empty when it is missing.
std::span<const std::uint8_t> LoadDibResource(HMODULE module, std::int32_t bitmap_id, HGLOBAL* loaded);
// A packed DIB made a bitmap and added to the layers at x, y: kLoadOk, or
// kLoadBitmapFailed with nothing added.
int AddLayerFromDib(HWND window, std::span<const std::uint8_t> dib, std::int32_t x, std::int32_t y,
                    HPALETTE* palette, LayerList& out);
// A bitmap from a packed DIB in memory (a model's pictures), read within
// its size.
int CreateBitmapFromDib(HWND window, std::span<const std::uint8_t> dib, HPALETTE* palette, HBITMAP* out);

// The colour table (RGBQUADs) of a packed DIB read within its size; empty
// when the DIB is not one or has no table.
std::span<std::uint8_t> DibColourTable(std::span<std::uint8_t> dib);

// Draws one layer at its place of `dc`, whose picture is `width` pixels
// wide: with `transparent` its magenta pixels leave the destination as it
// was. A right-to-left DC mirrors the layer's place. False when a drawing
// object could not be made.
bool DrawLayer(HDC dc, const IllustrationLayer& layer, std::int32_t width, bool transparent);

// Draws the layers into `rect` of `dc` (off-screen first when asked, then
// transparently), over the background the fill flag and colour ask for.
// 0 drawn, 6 on failure.
int DrawLayers(HMODULE module, HWND window, HDC dc, const RECT& rect, std::span<const IllustrationLayer> layers,
               HPALETTE palette, bool offscreen, bool fill, COLORREF background);
// The same on the control's own DC and its whole client area.
int PaintIllustration(HWND window, HDC dc, std::span<const IllustrationLayer> layers, HPALETTE palette,
                      bool offscreen, bool fill, COLORREF background);

// How a picture control gets its layers, and how they are drawn: off
// screen and transparent over a background (the copy of what lies under the
// control, the button face, or the pattern of bitmap 374), or directly.
enum class PictureSource { kSingle, kFinishing, kPaperPath, kOptionImages, kModelImage, kColourSample, kColourModeSample };
enum class PictureBackground { kNone, kSaved, kButtonFace, kPattern };
struct PictureControl {
  std::int32_t id;
  PictureSource source;
  PictureBackground background;
};
// The row of a picture control, or null for an id without a picture.
const PictureControl* FindPictureControl(std::int32_t id);

// The layers of a picture control by its id, from the page's current
// settings; the palette made on the way is the caller's to delete. The
// picture-builder status (composite_rows.h).
int BuildIllustrationLayers(HWND control, std::int32_t control_id, HPALETTE* palette, LayerList& out);

// Keeps a copy of what the page shows under the control, taken from the
// page's own pixels at the control's place, as the control's saved
// background (its first flag `erase`).
void SaveControlBackground(HWND control, std::int32_t erase);

// The subclassed window procedure of the picture controls.
LRESULT CALLBACK IllustrationWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The layout dialog's booklet pictures: the open booklet and its folded
// sheets, icons chosen by the creep switch and the binding (right for a
// non-zero value); 0 for another control.
inline constexpr std::int32_t kBookletPicture = 1531;
inline constexpr std::int32_t kFoldedSheetsPicture = 1508;
std::int32_t BookletPictureFor(std::int32_t control_id, bool creep_on, bool right_binding);

// The item hook of the picture controls; answers 0.
INT_PTR IllustrationItemHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                             const void* extra);
// Asks for a new paint of the control, erasing its saved background when
// it asked for that.
void InvalidateIllustration(HWND page, std::int32_t control_id);

// The icon of the binding page's sheets, 1199 (portrait) and 1205
// (landscape), for a binding edge and the half-turn setting's low byte: 0
// with the icon id; 1 for no icon (another control or an edge beyond the
// table), the control then keeping the icon it shows.
int BindingEdgeIconId(std::int32_t control_id, std::int32_t edge, std::int32_t half_turn, std::int32_t* icon_id);

// The extra descriptor of a single picture: the bitmap it shows.
struct SinglePicture {
  std::uint32_t bitmap_id;
};

// The colour sample's adjustments: brightness, saturation and contrast of
// set 0 (text), 1 (graphics), 2 (images) and 3 (all objects).
using SampleAdjustments = std::array<std::array<std::int16_t, 3>, 4>;
// Adjusts the colour table (RGBQUADs) of the colour sample: entries 2-97
// by set 2, 98-113 by set 0 and 114-127 by set 1 when the objects are
// adjusted apart, else 2-127 by set 3; in black and white (colour mode 1)
// without saturation and each colour made grey.
void AdjustSampleColours(std::span<std::uint8_t> table, bool separate, std::int32_t colour_mode,
                         const SampleAdjustments& sets);

// The colour-mode sample's picture for the colour mode, the colour
// settings choice, the colour rendering and the colour management; 0 for a
// combination without one.
std::int32_t ColourModeSamplePicture(std::int32_t colour_mode, std::int32_t choice, std::int32_t rendering,
                                     std::int32_t management);

// The number an image condition compares with: its operand read by its
// type, within the length the model gave it. False for a text, a type
// without a number, or an operand shorter than its type.
bool ImageOperandNumber(const ModelTypedValue& operand, std::int64_t& out);

// The finishing picture's state from the page's settings: the status (0 or
// 3), every field read that could be, its default where the page shows the
// setting disabled or hidden.
int ReadFinishingPictureState(HWND page, const SettingsView& settings, FinishingPictureState& state);

}  // namespace vorlui
