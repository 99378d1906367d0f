// The pages' pictures: which layers each setting combination chooses (no
// drawing), the magenta transparency and the right-to-left mirroring in
// pixels, and the composites drawn from the resource file's pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "controls/control_event.h"
#include "pages/pictures/composite_rows.h"
#include "pages/pictures/illustration.h"
#include "resource_host.h"
#include "vplat/user/driver.h"

namespace vorlui {
namespace {

// A row as the tests write it: picture, x, y.
struct Row {
  std::int32_t id;
  int x, y;
  bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Row& r) { return os << "{" << r.id << ", " << r.x << ", " << r.y << "}"; }

std::vector<Row> Rows(const std::vector<LayerRow>& rows) {
  std::vector<Row> out;
  for (const LayerRow& r : rows) out.push_back({r.bitmap_id, r.x, r.y});
  return out;
}

// The sheet's place by direction, and the summary icons' places.
constexpr int kPx = 95, kPy = 15, kLx = 87, kLy = 27;

TEST(FinishingRows, EachSettingCombinationChoosesItsLayers) {
  struct Case {
    const char* what;
    FinishingPictureState state;
    bool kind2;
    int status;
    std::vector<Row> rows;
  };
  FinishingPictureState portrait;  // the defaults: one portrait page, colour, one-sided
  FinishingPictureState landscape = portrait;
  landscape.orientation = 2;
  FinishingPictureState two_up = portrait;
  two_up.pages_per_sheet = 2, two_up.arrangement = 1;
  FinishingPictureState four_up_landscape = landscape;
  four_up_landscape.pages_per_sheet = 4, four_up_landscape.arrangement = 4;
  FinishingPictureState mono = portrait;
  mono.colour_mode = 1;
  FinishingPictureState stapled = portrait;
  stapled.staple = 1;
  FinishingPictureState stapled_landscape = landscape;
  stapled_landscape.staple = 2;
  FinishingPictureState duplex = portrait;
  duplex.duplex = 2;
  FinishingPictureState collated_marks = portrait;
  collated_marks.collate = 1, collated_marks.watermark_text = true, collated_marks.annotation = 1;
  FinishingPictureState booklet = portrait;
  booklet.layout = 2, booklet.booklet = 1;
  FinishingPictureState poster = portrait;
  poster.layout = 1, poster.grid = 0x303, poster.poster_overlay = 1;
  FinishingPictureState thirty_two = portrait;
  thirty_two.pages_per_sheet = 32, thirty_two.arrangement = 3;
  FinishingPictureState turned = portrait;
  turned.orientation = 3;
  FinishingPictureState layout3 = portrait;
  layout3.layout = 3;
  FinishingPictureState bad_staple = portrait;
  bad_staple.staple = 12;

  const Case cases[] = {
      {"portrait", portrait, false, 0, {{7000, kPx, kPy}, {7100, kPx, kPy}, {7170, kPx, kPy}, {7300, 2, 0}, {7714, 2, 32}}},
      {"landscape", landscape, false, 0, {{7001, kLx, kLy}, {7104, kLx, kLy}, {7171, kLx, kLy}, {7302, 2, 0}, {7714, 2, 32}}},
      // Two portrait pages lie side by side on a sheet turned to landscape.
      {"2-up", two_up, false, 0, {{7001, kLx, kLy}, {7110, kLx, kLy}, {7180, kLx, kLy}, {7300, 2, 0}, {7714, 2, 32}}},
      {"4-up landscape, down then right", four_up_landscape, false, 0,
       {{7001, kLx, kLy}, {7125, kLx, kLy}, {7183, kLx, kLy}, {7302, 2, 0}, {7714, 2, 32}}},
      {"32-up with its order", thirty_two, false, 0,
       {{7001, kLx, kLy}, {7150, kLx, kLy}, {7188, kLx, kLy}, {7160, kLx, kLy}, {7300, 2, 0}, {7714, 2, 32}}},
      // Black and white draws no colour frame.
      {"mono", mono, false, 0, {{7000, kPx, kPy}, {7100, kPx, kPy}, {7300, 2, 0}, {7714, 2, 32}}},
      {"staple top left", stapled, false, 0,
       {{7000, kPx, kPy}, {7100, kPx, kPy}, {7170, kPx, kPy}, {7220, kPx, kPy}, {7300, 2, 0}, {7714, 2, 32}}},
      {"staple top right, landscape", stapled_landscape, false, 0,
       {{7001, kLx, kLy}, {7104, kLx, kLy}, {7171, kLx, kLy}, {7223, kLx, kLy}, {7302, 2, 0}, {7714, 2, 32}}},
      {"long-edge duplex", duplex, false, 0,
       {{7000, kPx, kPy}, {7100, kPx, kPy}, {7170, kPx, kPy}, {7200, kPx, kPy}, {7210, kPx, kPy}, {7300, 2, 0},
        {7714, 2, 32}}},
      {"collated, watermark and annotation", collated_marks, false, 0,
       {{7000, kPx, kPy}, {7100, kPx, kPy}, {7170, kPx, kPy}, {7300, 2, 0}, {7715, 2, 32}, {7322, 2, 96}}},
      // A direct-fax model has no collation icon.
      {"direct-fax model", portrait, true, 0, {{7000, kPx, kPy}, {7100, kPx, kPy}, {7170, kPx, kPy}, {7300, 2, 0}}},
      {"booklet", booklet, false, 0,
       {{7280, kLx, kLy}, {7282, kLx, kLy}, {7286, kLx, kLy}, {7290, kLx, kLy}, {7300, 2, 0}, {7714, 2, 32}}},
      {"poster 3 x 3 with cut lines", poster, false, 0,
       {{7257, kPx, kPy}, {7271, kPx, kPy}, {7300, 2, 0}, {7714, 2, 32}}},
      // An orientation neither portrait nor landscape fails every step that
      // needs it: no picture. (Its sheet counts as turned.)
      {"orientation 3", turned, false, kPictureFailed, {{7001, kLx, kLy}, {7714, 2, 32}}},
      {"layout 3", layout3, false, kPictureSettingUnreadable, {{7300, 2, 0}, {7714, 2, 32}}},
      {"staple value 12", bad_staple, false, kPictureFailed,
       {{7000, kPx, kPy}, {7100, kPx, kPy}, {7170, kPx, kPy}, {7300, 2, 0}, {7714, 2, 32}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LayerRow> rows;
    EXPECT_EQ(SelectFinishingRows(c.state, kPictureOk, c.kind2, rows), c.status);
    EXPECT_EQ(Rows(rows), c.rows);
  }
  // A failed read of the state gives no picture though the rows are chosen.
  std::vector<LayerRow> rows;
  EXPECT_EQ(SelectFinishingRows(portrait, kPictureSettingUnreadable, false, rows), kPictureSettingUnreadable);
  EXPECT_EQ(rows.size(), 5u);
}

TEST(FinishingRows, ThePageDirectionFollowsOrientationAndPagesPerSheet) {
  for (int pages : {1, 2, 4, 8, 16, 32}) {
    SCOPED_TRACE(pages);
    FinishingPictureState s;
    s.pages_per_sheet = pages;
    const bool square = pages == 1 || pages == 4 || pages == 16;
    s.orientation = 1;
    EXPECT_EQ(PageDirection(s), square ? 1 : 2);
    s.orientation = 2;
    EXPECT_EQ(PageDirection(s), square ? 2 : 1);
  }
}

TEST(PaperPathRows, TheTablesHoldTheirTellingRows) {
  const auto first = [](int table, std::size_t n) {
    const std::span<const LayerRow> rows = PaperPathTableRows(table);
    std::vector<LayerRow> out(rows.begin(), rows.begin() + std::min(n, rows.size()));
    return Rows(out);
  };
  EXPECT_EQ(PaperPathTableRows(0).size(), 8u);
  EXPECT_EQ(first(0, 4), (std::vector<Row>{{7583, 32, 31}, {7584, 40, 19}, {7585, 32, 31}, {7586, 40, 19}}));
  EXPECT_EQ(PaperPathTableRows(5).size(), 1u);
  EXPECT_EQ(first(5, 1), (std::vector<Row>{{7705, 52, 39}}));
  EXPECT_EQ(PaperPathTableRows(6).size(), 12u);
  EXPECT_EQ(first(6, 3), (std::vector<Row>{{0, 0, 0}, {7505, 29, 28}, {7504, 29, 42}}));
  EXPECT_EQ(PaperPathTableRows(7).size(), 16u);
  EXPECT_EQ(first(7, 4), (std::vector<Row>{{0, 0, 0}, {7518, 30, 53}, {7522, 30, 36}, {7520, 30, 36}}));
}

TEST(PaperPathRows, TheIndexesPickTheTellingRows) {
  EXPECT_EQ(Rows({FinishingBaseRows().begin(), FinishingBaseRows().end()}),
            (std::vector<Row>{{7000, 95, 15}, {7001, 87, 27}}));
  struct Case {
    const char* what;
    PaperPathSettings settings;
    PaperPathIndexes indexes;
    std::vector<Row> rows;
  };
  PaperPathSettings a4;  // A4 (class 0, flag 0), portrait
  a4.paper_size = 9, a4.direction = 1;
  PaperPathSettings a4_side_punch = a4;
  a4_side_punch.side = 1, a4_side_punch.punch = 1;
  PaperPathSettings a3_output = a4;  // A3: class 0, flag 1
  a3_output.paper_size = 8, a3_output.orientation = 2, a3_output.output = 1, a3_output.side = 2;
  a3_output.punch = 1, a3_output.punch_variant_a = 1;
  PaperPathSettings unlisted = a4;
  unlisted.paper_size = 5, unlisted.punch = 1, unlisted.punch_variant_b = 1;
  const Case cases[] = {
      {"A4", a4, {0, 0, kNoRow, 0, 0}, {{7583, 32, 31}, {7590, 4, 58}, {7610, 70, 56}}},
      {"A4, side 1, punched", a4_side_punch, {0, 0, kNoRow, 1, 1},
       {{7583, 32, 31}, {7590, 4, 58}, {7610, 70, 56}, {7505, 29, 28}, {7518, 30, 53}}},
      // i1 = ((((4 + 0) 2 + 1) 2 + 0) 2 + 1) 4 + 0 = 148; the output unit of row P5.
      {"A3 landscape to the output unit", a3_output, {6, 148, 0, 8, 10},
       {{7585, 32, 31}, {7590, 4, 58}, {7600, 64, 6}, {7610, 70, 56}, {7705, 52, 39}, {7504, 29, 42},
        {7522, 30, 36}}},
      // A paper of no listed class leaves the class, face and binding rows out.
      {"Legal", unlisted, {3, kNoRow, kNoRow, 9, 15}, {{7586, 40, 19}, {7520, 30, 36}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PaperPathIndexes x = ComputePaperPathIndexes(c.settings);
    EXPECT_EQ(x.i0, c.indexes.i0);
    EXPECT_EQ(x.i1, c.indexes.i1);
    EXPECT_EQ(x.i2, c.indexes.i2);
    EXPECT_EQ(x.i3, c.indexes.i3);
    EXPECT_EQ(x.i4, c.indexes.i4);
    std::vector<LayerRow> rows;
    SelectPaperPathRows(x, rows);
    EXPECT_EQ(Rows(rows), c.rows);
  }
}

TEST(ColourSample, TheAdjustmentsChangeOnlyTheirRangesOfTheTable) {
  // A table of 256 colours: entry i holds (i, 255 - i, 128) as blue, green, red.
  std::vector<std::uint8_t> original(4 * 256);
  for (int i = 0; i < 256; ++i) {
    original[4 * i] = static_cast<std::uint8_t>(i);
    original[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
    original[4 * i + 2] = 128;
  }
  const auto changed = [&](const std::vector<std::uint8_t>& t, int i) {
    return !std::equal(t.begin() + 4 * i, t.begin() + 4 * i + 3, original.begin() + 4 * i);
  };
  SampleAdjustments none{};
  // Nothing adjusted and colour: the colours of the picture.
  std::vector<std::uint8_t> table = original;
  AdjustSampleColours(table, false, 0, none);
  EXPECT_EQ(table, original);
  // Black and white: entries 2-127 grey, the rest as they were.
  table = original;
  AdjustSampleColours(table, false, 1, none);
  for (int i : {2, 64, 127}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[4 * i], table[4 * i + 1]);
    EXPECT_EQ(table[4 * i], table[4 * i + 2]);
  }
  for (int i : {0, 1, 128, 255}) EXPECT_FALSE(changed(table, i)) << i;
  // Text brightness alone, objects adjusted apart: entries 98-113 only.
  SampleAdjustments text = none;
  text[0] = {50, 0, 0};
  table = original;
  AdjustSampleColours(table, true, 0, text);
  for (int i : {98, 105, 113}) EXPECT_TRUE(changed(table, i)) << i;
  for (int i : {2, 97, 114, 127}) EXPECT_FALSE(changed(table, i)) << i;
}

TEST(ColourModeSample, TheColourModeAndTheMatchingChooseThePicture) {
  struct Case {
    std::int32_t mode, choice, rendering, management, picture;
  };
  for (const Case c : {
           // Automatic colour and colour, by the colour management.
           Case{0, 0, 0, 1, 895}, Case{3, 0, 0, 3, 914}, Case{0, 7, 7, 4, 916}, Case{2, 0, 0, 1, 896},
           Case{2, 0, 0, 3, 915}, Case{2, 5, 5, 4, 917}, Case{0, 0, 0, 5, 0},
           // The driver's matching: by the choice and the rendering.
           Case{0, 1, 0, 2, 900}, Case{3, 264, 9, 2, 1015}, Case{0, 776, 6, 2, 946}, Case{0, 513, 9, 2, 1013},
           Case{0, 257, 1, 2, 0}, Case{0, 1032, 2, 2, 948}, Case{0, 1032, 9, 2, 0},
           Case{2, 257, 8, 2, 922}, Case{2, 769, 4, 2, 942}, Case{2, 1032, 6, 2, 930}, Case{2, 264, 0, 2, 0},
           // Black and white, by the choice alone.
           Case{1, 1, 5, 2, 903}, Case{1, 513, 0, 1, 901}, Case{1, 776, 0, 3, 902}, Case{1, 1025, 9, 4, 901},
           Case{1, 0, 0, 1, 0},
           // Any other mode has none.
           Case{4, 1, 0, 1, 0}}) {
    EXPECT_EQ(ColourModeSamplePicture(c.mode, c.choice, c.rendering, c.management), c.picture)
        << c.mode << " " << c.choice << " " << c.rendering << " " << c.management;
  }
}

TEST(ImageConditions, AnOperandIsReadByItsTypeWithinItsLength) {
  // Operands as a model file holds them: the bytes and the length it gave.
  const std::uint8_t minus_two[] = {0xFE, 0xFF, 0xFF, 0xFF};
  struct Case {
    const char* what;
    std::uint16_t type;
    std::uint16_t length;
    bool read;
    std::int64_t value;
  };
  const Case cases[] = {
      {"signed 32 bits", 10, 4, true, -2},
      {"unsigned 32 bits", 5, 4, true, 0xFFFFFFFE},
      {"signed 16 bits", 2, 2, true, -2},
      {"unsigned 16 bits", 3, 2, true, 0xFFFE},
      {"a byte", 8, 1, true, 0xFE},
      {"32 bits given one byte", 10, 1, false, 0},
      {"unsigned 32 bits given two bytes", 5, 2, false, 0},
      {"16 bits given one byte", 3, 1, false, 0},
      {"a type without a number", 7, 4, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelTypedValue operand;
    operand.type = c.type;
    operand.length = c.length;
    operand.value = minus_two;
    operand.count = 1;
    std::int64_t value = 0;
    EXPECT_EQ(ImageOperandNumber(operand, value), c.read);
    if (c.read) EXPECT_EQ(value, c.value);
  }
  // No operand at all.
  std::int64_t value = 0;
  EXPECT_FALSE(ImageOperandNumber(ModelTypedValue{}, value));
}

// ---------------------------------------------------------------- drawing

// A memory DC over a bitmap filled with one colour.
class Canvas {
 public:
  Canvas(int w, int h, COLORREF fill) : w_(w), h_(h) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    const RECT all{0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  COLORREF at(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }
  int count(COLORREF colour) const {
    int n = 0;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) n += at(x, y) == colour;
    return n;
  }
  // Takes the bitmap out of its DC for a layer.
  HBITMAP release() {
    SelectObject(dc_, old_);
    HBITMAP b = bitmap_;
    bitmap_ = nullptr;
    return b;
  }

 private:
  int w_, h_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

constexpr COLORREF kBlue = 0xFF0000;  // COLORREF is 0x00BBGGRR
constexpr COLORREF kRed = 0x0000FF;

// A layer 8 x 4: the left half magenta, the right half red.
HBITMAP HalfMagentaLayer() {
  Canvas layer(8, 4, kTransparentColour);
  const RECT right{4, 0, 8, 4};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(layer.dc(), &right, red);
  DeleteObject(red);
  return layer.release();
}

TEST(Transparency, MagentaShowsWhatLiesUnderTheLayerAndNeverReachesTheScreen) {
  HBITMAP layer = HalfMagentaLayer();
  Canvas screen(20, 10, kBlue);
  ASSERT_TRUE(DrawLayer(screen.dc(), {layer, 2, 3}, 20, true));
  EXPECT_EQ(screen.at(2, 3), kBlue);  // under the magenta half
  EXPECT_EQ(screen.at(5, 6), kBlue);
  EXPECT_EQ(screen.at(6, 3), kRed);  // the red half
  EXPECT_EQ(screen.at(9, 6), kRed);
  EXPECT_EQ(screen.at(10, 3), kBlue);  // beside the layer
  EXPECT_EQ(screen.count(kTransparentColour), 0);
  EXPECT_EQ(screen.count(kRed), 16);
  DeleteObject(layer);

  // Copied without the transparent flag the magenta is drawn as it is.
  layer = HalfMagentaLayer();
  Canvas opaque(20, 10, kBlue);
  ASSERT_TRUE(DrawLayer(opaque.dc(), {layer, 2, 3}, 20, false));
  EXPECT_EQ(opaque.at(2, 3), kTransparentColour);
  EXPECT_EQ(opaque.count(kTransparentColour), 16);
  DeleteObject(layer);
}

TEST(Transparency, ARightToLeftDcMirrorsTheLayersPlace) {
  HBITMAP layer = HalfMagentaLayer();
  Canvas screen(20, 10, kBlue);
  ASSERT_EQ(SetLayout(screen.dc(), LAYOUT_RTL), 0u);
  ASSERT_TRUE(DrawLayer(screen.dc(), {layer, 2, 3}, 20, true));
  // x = 20 - 8 - 2 = 10: the layer lies at 10-17, its red half at 14-17.
  EXPECT_EQ(screen.at(6, 3), kBlue);
  EXPECT_EQ(screen.at(10, 3), kBlue);
  EXPECT_EQ(screen.at(14, 3), kRed);
  EXPECT_EQ(screen.at(17, 6), kRed);
  EXPECT_EQ(screen.count(kRed), 16);
  DeleteObject(layer);
}

// A model's picture: a packed DIB of 2 x 1 pixels at 32 bits, the left one
// red and the right one blue, its bits behind the header and, with colour
// masks, behind the three masks.
std::vector<std::uint8_t> TwoPixelDib(std::uint32_t compression, bool with_masks) {
  std::vector<std::uint8_t> d = {
      40, 0, 0, 0,  2, 0, 0, 0,  1, 0, 0, 0,  1, 0,  32, 0,  // size, width, height, planes, bits
      static_cast<std::uint8_t>(compression), 0, 0, 0,  8, 0, 0, 0,  // compression, image bytes
      0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  // resolution, colours used and important
  };
  if (with_masks) d.insert(d.end(), {0, 0, 0xFF, 0,  0, 0xFF, 0, 0,  0xFF, 0, 0, 0});  // red, green, blue
  d.insert(d.end(), {0, 0, 0xFF, 0,  0xFF, 0, 0, 0});  // red, blue
  return d;
}

TEST(ModelPictures, ADibIsReadWithinItsBytesWithItsColourMasks) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> dib;
    int status;
  };
  std::vector<std::uint8_t> short_masks = TwoPixelDib(BI_BITFIELDS, true);
  short_masks.resize(40 + 8);  // the masks cut short, no bits
  const Case cases[] = {
      {"uncompressed", TwoPixelDib(BI_RGB, false), kLoadOk},
      {"colour masks before the bits", TwoPixelDib(BI_BITFIELDS, true), kLoadOk},
      {"masks and bits beyond the bytes", short_masks, kLoadBitmapFailed},
      {"run-length coded", TwoPixelDib(BI_RLE8, false), kLoadBitmapFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HPALETTE palette = nullptr;
    HBITMAP bitmap = nullptr;
    ASSERT_EQ(CreateBitmapFromDib(nullptr, c.dib, &palette, &bitmap), c.status);
    EXPECT_EQ(palette, nullptr);
    if (c.status != kLoadOk) {
      EXPECT_EQ(bitmap, nullptr);
      continue;
    }
    Canvas canvas(2, 1, 0);
    ASSERT_TRUE(DrawLayer(canvas.dc(), {bitmap, 0, 0}, 2, false));
    EXPECT_EQ(canvas.at(0, 0), kRed);
    EXPECT_EQ(canvas.at(1, 0), kBlue);
    DeleteObject(bitmap);
  }
}

TEST(ModelPictures, TheColourTableLiesBetweenHeaderAndBits) {
  // 1 x 1 at 8 bits with two colours used: blue, then red, then one row.
  std::vector<std::uint8_t> dib = {
      40, 0, 0, 0,  1, 0, 0, 0,  1, 0, 0, 0,  1, 0,  8, 0,
      0, 0, 0, 0,  4, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  2, 0, 0, 0,  0, 0, 0, 0,
      0xFF, 0, 0, 0,  0, 0, 0xFF, 0,
      1, 0, 0, 0,
  };
  const std::span<std::uint8_t> table = DibColourTable(dib);
  ASSERT_EQ(table.size(), 8u);
  EXPECT_EQ(table.data(), dib.data() + 40);
  // Without its row the DIB is not read, nor its table.
  dib.resize(48);
  EXPECT_TRUE(DibColourTable(dib).empty());
  // Without a colour table.
  std::vector<std::uint8_t> direct = TwoPixelDib(BI_RGB, false);
  EXPECT_TRUE(DibColourTable(direct).empty());
}

class CompositePictures : public vorlui_test::ResourceHostTest {};

// Draws the rows from the resource file as the picture control would.
void DrawRows(const std::vector<LayerRow>& rows, Canvas& canvas, HWND window) {
  LayerList layers;
  HPALETTE palette = nullptr;
  for (const LayerRow& r : rows) {
    HBITMAP bitmap = nullptr;
    ASSERT_EQ(LoadIllustrationBitmap(GetResourceInstance(), window, r.bitmap_id, &palette, &bitmap), kLoadOk)
        << r.bitmap_id;
    layers.Add(bitmap, r.x, r.y);
  }
  const RECT rect{0, 0, 138, 128};
  EXPECT_EQ(DrawLayers(GetResourceInstance(), window, canvas.dc(), rect, layers.layers(), palette, true, true,
                       kPatternBackground),
            kPictureOk);
  if (palette) DeleteObject(palette);
}

TEST_F(CompositePictures, EveryChosenPictureIsInTheResourceFileAndDrawsWithoutMagenta) {
  FinishingPictureState portrait;
  FinishingPictureState busy = portrait;
  busy.orientation = 2, busy.pages_per_sheet = 4, busy.arrangement = 3, busy.staple = 3, busy.duplex = 3;
  busy.collate = 1, busy.watermark_text = true, busy.punch = 2, busy.cover_sheet = 1;
  for (const FinishingPictureState& s : {portrait, busy}) {
    std::vector<LayerRow> rows;
    ASSERT_EQ(SelectFinishingRows(s, kPictureOk, false, rows), kPictureOk);
    Canvas canvas(138, 128, 0);
    DrawRows(rows, canvas, nullptr);
    EXPECT_EQ(canvas.count(kTransparentColour), 0);
    // The sheet is white where the pages leave it so.
    EXPECT_GT(canvas.count(0xFFFFFF), 500);
  }
  // The pictures of every table row exist: each N-up arrangement, staple,
  // punch, duplex, poster and booklet row, loaded one by one.
  HPALETTE palette = nullptr;
  int loaded = 0;
  for (int o : {1, 2})
    for (int pages : {1, 2, 4, 8, 16, 32})
      for (int arrangement : {1, 2, 3, 4, 5, 6})
        for (int staple : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11})
          for (int duplex : {1, 2, 3}) {
            FinishingPictureState s;
            s.orientation = o, s.pages_per_sheet = pages, s.arrangement = arrangement, s.staple = staple;
            s.duplex = duplex, s.punch = staple % 5;
            std::vector<LayerRow> rows;
            if (SelectFinishingRows(s, kPictureOk, false, rows) != kPictureOk) continue;
            for (const LayerRow& r : rows) {
              HBITMAP bitmap = nullptr;
              ASSERT_EQ(LoadIllustrationBitmap(GetResourceInstance(), nullptr, r.bitmap_id, &palette, &bitmap),
                        kLoadOk)
                  << r.bitmap_id;
              DeleteObject(bitmap);
              ++loaded;
            }
          }
  EXPECT_GT(loaded, 1000);
  if (palette) DeleteObject(palette);
}

TEST_F(CompositePictures, TheColourSampleHasTheTableItsAdjustmentsChange) {
  HMODULE module = GetResourceInstance();
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(373), RT_BITMAP);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const auto* data = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
  ASSERT_NE(data, nullptr);
  std::vector<std::uint8_t> dib(data, data + SizeofResource(module, found));
  FreeResource(loaded);
  // Entries 2 to 127 are adjusted: the table holds all 256.
  EXPECT_EQ(DibColourTable(dib).size(), 4u * 256);
}

}  // namespace
}  // namespace vorlui
