// The watermark preview's parts (its colours, the font and pen scaled to
// the preview, the framed item and its outline), the pictures beside the
// choices of the option lists and the annotation dialog's lock, over a
// sheet's own settings.
#include <cmath>
#include <cstring>

#include "controls/control_event.h"
#include "pages/pictures/option_pictures.h"
#include "pages/watermark/annotation_dialog.h"
#include "pages/watermark/watermark_preview.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/registry.h"
#include "watermark_fixture.h"
#include "vorldata/setting_values.h"

namespace vorlui_test {
namespace {

using vorl::DDMID;
using namespace vorlui;

class WatermarkPartsTest : public WatermarkFixture {};

TEST_F(WatermarkPartsTest, ThePreviewColourIsTheWatermarksLightenedOrGrey) {
  struct Case {
    const char* what;
    std::uint16_t colour_mode;
    int lightened;
    COLORREF colour;
    COLORREF shown;
  } cases[] = {
      {"colour as it is", vorl::setting_value::color_mode::kColour, 0, RGB(255, 0, 0), RGB(255, 0, 0)},
      {"lightened: each channel 128 + c / 2", vorl::setting_value::color_mode::kColour, 1, RGB(255, 0, 0), RGB(255, 128, 128)},
      {"lightened, odd channels halved down", vorl::setting_value::color_mode::kColour, 1, RGB(1, 99, 200), RGB(128, 177, 228)},
      // Printed in black and white: ((R + B) x 85 + G x 86) >> 8.
      {"grey", vorl::setting_value::color_mode::kMonochrome, 0, RGB(255, 0, 0), RGB(84, 84, 84)},
      {"grey of green", vorl::setting_value::color_mode::kMonochrome, 0, RGB(0, 255, 0), RGB(85, 85, 85)},
      {"grey of the lightened colour", vorl::setting_value::color_mode::kMonochrome, 1, RGB(255, 0, 0), RGB(170, 170, 170)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(DDMID::ColorMode, c.colour_mode);
    Set(DDMID::WatermarkLightColor, c.lightened);
    Set(DDMID::WatermarkColor, c.colour);
    PreviewColours colours;
    ASSERT_EQ(ComputePreviewColours(View(), data_->sheet->model, colours), 1);
    EXPECT_EQ(colours.preview, c.shown);
    COLORREF palette_colour = 0;
    HPALETTE palette = nullptr;
    ASSERT_EQ(BuildPreviewPalette(View(), data_->sheet->model, &palette_colour, &palette), 1);
    // Drawn in the palette's own colour.
    EXPECT_EQ(palette_colour, 0x02000000u | c.shown);
    PALETTEENTRY entries[16] = {};
    EXPECT_EQ(GetPaletteEntries(palette, 0, 16, entries), 16u);
    for (std::size_t i = 0; i < 16; ++i)
      EXPECT_EQ(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue), colours.entries[i]) << i;
    DeleteObject(palette);
  }
}

TEST_F(WatermarkPartsTest, TheFontAndPenAreScaledToThePreview) {
  // 600 dpi: 202 mm of the page are 106 preview pixels.
  const float s = PreviewScale(600);
  EXPECT_NEAR(s, 106.0f / (600.0f * 202.0f / 25.4f), 1e-9);
  Set(DDMID::PrintQuality, 600);
  Set(DDMID::WatermarkAngle, -455);
  Set(DDMID::WatermarkFontWeight, 700);
  Set(DDMID::WatermarkFontItalic, 1);
  struct Case {
    std::int32_t points, width;
    LONG height, font_width, pen;
  } cases[] = {
      // 72 points are 600 device pixels: 600 x s = 13.3 preview pixels; the
      // pen 600 x 0.06 x s = 0.8, at least 1.
      {72, 36, -13, 6, 1},
      {200, 0, -37, 0, 2},
      // 48 points are 8.9 preview pixels: shown 9 high, as near as the
      // preview comes to the print.
      {48, 0, -9, 0, 1},
      // A tiny font keeps 4 pixels.
      {4, 0, -4, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    Set(DDMID::WatermarkFontHeight, c.points);
    Set(DDMID::WatermarkFontWidth, c.width);
    LOGFONTW record{};
    std::memcpy(record.lfFaceName, u"DejaVu Sans", sizeof(u"DejaVu Sans"));
    LOGFONTW font{};
    LOGPEN pen{};
    ASSERT_EQ(PrepareWatermarkFont(View(), RGB(1, 2, 3), record, &font, &pen), 1);
    EXPECT_EQ(font.lfHeight, c.height);
    EXPECT_EQ(font.lfWidth, c.font_width);
    EXPECT_EQ(font.lfEscapement, -455);
    EXPECT_EQ(font.lfOrientation, -455);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(std::u16string(font.lfFaceName), u"DejaVu Sans");
    EXPECT_EQ(pen.lopnStyle, static_cast<UINT>(PS_SOLID));
    EXPECT_EQ(pen.lopnWidth.x, c.pen);
    EXPECT_EQ(pen.lopnColor, RGB(1, 2, 3));
  }
}

TEST(WatermarkFrame, TheFramedItemAndItsOutline) {
  // A box: each side x 1.2 plus the pen, the text in its middle.
  FramedItem box = FrameItem(1, 100, 20, 2);
  EXPECT_FLOAT_EQ(box.size.width, 122);
  EXPECT_FLOAT_EQ(box.size.height, 26);
  EXPECT_FLOAT_EQ(box.text_offset.x, 11);
  EXPECT_FLOAT_EQ(box.text_offset.y, 3);
  // A circle: the diagonal plus two pens, square.
  const FramedItem circle = FrameItem(2, 100, 20, 2);
  EXPECT_FLOAT_EQ(circle.size.width, std::sqrt(10400.0f) + 4);
  EXPECT_FLOAT_EQ(circle.size.height, circle.size.width);
  EXPECT_FLOAT_EQ(circle.text_offset.y, (circle.size.height - 20) / 2);
  const FramedItem none = FrameItem(0, 100, 20, 2);
  EXPECT_FLOAT_EQ(none.size.width, 100);
  EXPECT_FLOAT_EQ(none.text_offset.x, 0);

  // Aligned at the top left of a 151 x 106 paper at (7, 42), not turned.
  const StampSize area{151, 106};
  StampPlacement placement{};
  ASSERT_EQ(ComputeStampPlacement(&area, &box.size, 0, 1, 0x101, &placement), 1);
  std::array<POINT, 4> points{};
  ASSERT_EQ(ComputeFrameOutline(placement, 1, box.size, 2, 0, {7, 42}, points), 1);
  EXPECT_EQ(points[0].x, 8);
  EXPECT_EQ(points[0].y, 43);
  EXPECT_EQ(points[1].x, 128);
  EXPECT_EQ(points[2].y, 67);
  EXPECT_EQ(points[3].x, 8);
  // No frame has no outline, and a placement it does not have fails.
  EXPECT_EQ(ComputeFrameOutline(placement, 0, box.size, 2, 0, {7, 42}, points), 0);
  EXPECT_EQ(ComputeFrameOutline(placement, 1, box.size, 2, 1, {7, 42}, points), 0);
}

TEST(WatermarkPaper, EachOrientationHasItsPictureAndArea) {
  const PreviewPaper portrait = PreviewPaperFor(1);
  EXPECT_EQ(portrait.bitmap_id, 530);
  EXPECT_EQ(portrait.x, 40);
  EXPECT_EQ(portrait.y, 5);
  EXPECT_FLOAT_EQ(portrait.area.width, 106);
  EXPECT_FLOAT_EQ(portrait.area.height, 151);
  EXPECT_FLOAT_EQ(portrait.origin.x, 42);
  EXPECT_FLOAT_EQ(portrait.origin.y, 7);
  for (int orientation : {2, 0, 3}) {
    const PreviewPaper landscape = PreviewPaperFor(orientation);
    EXPECT_EQ(landscape.bitmap_id, 529);
    EXPECT_EQ(landscape.x, 5);
    EXPECT_FLOAT_EQ(landscape.area.width, 151);
    EXPECT_FLOAT_EQ(landscape.origin.y, 42);
  }
}

TEST_F(WatermarkPartsTest, EachListChoiceHasThePictureOfItsValueAndOrientation) {
  using Callback = std::int32_t (*)(std::int32_t, const OptionEntry*, std::uint8_t*, std::uint8_t*);
  struct Case {
    const char* what;
    Callback callback;
    std::int32_t value;
    std::int16_t orientation;
    std::int32_t layout, pages;
    std::int32_t icon;
  } cases[] = {
      {"pages per sheet, portrait", &PagesPerSheetPictureIcon, 2, 1, 0, 1, 2358},
      {"pages per sheet, landscape", &PagesPerSheetPictureIcon, 2, 2, 0, 1, 2359},
      {"page order 0 has none", &PageOrderPictureIcon, 0, 1, 0, 1, 0},
      {"page order, landscape", &PageOrderPictureIcon, 1, 2, 0, 1, 2371},
      // Two pages a side turn the sheet: the duplex choices show portrait.
      {"duplex, 2 up landscape", &DuplexPictureIcon, 2, 2, 0, 2, 2355},
      {"duplex, 4 up landscape", &DuplexPictureIcon, 2, 2, 0, 4, 2406},
      {"duplex, booklet keeps the orientation", &DuplexPictureIcon, 3, 2, 2, 2, 2407},
      {"colour mode by value", &ColourModePictureIcon, 1, 2, 0, 1, 2377},
      {"colour mode 7 has no row", &ColourModePictureIcon, 7, 1, 0, 1, 0},
      {"poster 3 x 3", &PosterPictureIcon, 0x303, 1, 0, 1, 2380},
      {"colour engine", &ColourEnginePictureIcon, 6, 1, 0, 1, 2404},
      {"oriented choice 11, landscape", &OrientedChoicePictureIcon, 11, 2, 0, 1, 2423},
      {"value table", &ValuePictureIcon, 4, 1, 0, 1, 2397},
      {"variant A", &VariantPictureIcon, 2, 1, 0, 1, 2410},
      {"variant, value 5 landscape", &VariantPictureIcon, 5, 2, 0, 1, 2422},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(DDMID::Orientation, c.orientation);
    Set(DDMID::PageLayout, c.layout);
    Set(DDMID::PagesPerSheet, c.pages);
    OptionEntry entry{};
    std::memcpy(entry.value, &c.value, sizeof c.value);
    EXPECT_EQ(c.callback(1, &entry, data_->current.settings, data_->current.priv), c.icon);
  }
  // Variants B and C follow their settings.
  OptionEntry entry{};
  entry.value[0] = 3;
  Set(DDMID::FinisherVariant, 1);
  EXPECT_EQ(VariantPictureIcon(1, &entry, data_->current.settings, data_->current.priv), 2419);
  Set(DDMID::PunchVariantA, 1);
  EXPECT_EQ(VariantPictureIcon(1, &entry, data_->current.settings, data_->current.priv), 2415);
  // No control, entry or settings: no picture.
  EXPECT_EQ(PagesPerSheetPictureIcon(0, &entry, data_->current.settings, data_->current.priv), 0);
  EXPECT_EQ(PagesPerSheetPictureIcon(1, nullptr, data_->current.settings, data_->current.priv), 0);
  EXPECT_EQ(PagesPerSheetPictureIcon(1, &entry, data_->current.settings, nullptr), 0);
}


INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST_F(WatermarkPartsTest, TheAnnotationLockFollowsTheSheetTheUserAndThePrinter) {
  // The machine's software key exists, as on any machine.
  HKEY software = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &software, nullptr),
            ERROR_SUCCESS);
  HWND page = CreateDialogParamW(GetResourceInstance(), MAKEINTRESOURCEW(867), nullptr, &PlainDialog, 0);
  ASSERT_NE(page, nullptr);
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(data_));
  struct Case {
    const char* what;
    std::int16_t kind;
    const char* admin;
    int lock_setting;
    int lock;
  } cases[] = {
      {"device sheet", kSheetDevice, "0", 1, 0},
      {"administrator, printers folder", kSheetUserDefaults, "1", 1, -1},
      {"user, locked", kSheetUserDefaults, "0", 1, 1},
      {"user, not locked", kSheetUserDefaults, "0", 0, 0},
      // An application's sheet does not exempt administrators.
      {"administrator, application", kSheetDocument, "1", 1, 1},
      {"administrator, application, not locked", kSheetDocument, "1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data_->sheet->kind = c.kind;
    ASSERT_TRUE(vplat::set_machine_fact("IsAdmin", c.admin));
    Set(DDMID::AnnotationLock, c.lock_setting);
    EXPECT_EQ(GetAnnotationLock(page), c.lock);
  }
  // The user's token decides: nothing is written to the machine's key.
  {
    vplat::ScopedFailure refused("RegSetValueExW", ERROR_ACCESS_DENIED);
    data_->sheet->kind = kSheetUserDefaults;
    ASSERT_TRUE(vplat::set_machine_fact("IsAdmin", "1"));
    EXPECT_EQ(GetAnnotationLock(page), -1);
  }
  EXPECT_EQ(RegQueryValueExW(software, u"WriteCheck", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  RegCloseKey(software);
  DestroyWindow(page);
}

}  // namespace
}  // namespace vorlui_test
