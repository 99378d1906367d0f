// Page colour detection: which colours count as gray, how pixels and
// palettes are classified, the colour table of a side with its limit, and
// the detection on a job's open side.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "job/job_sides.h"
#include "job/job_stream.h"
#include "pagecolor/page_color.h"
#include "pdev/pdev.h"
#include "replay/page_replay.h"

namespace vorlgfx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A colour is near gray when each channel lies within the tolerance around the mean of the three,
// edges included. For (251, 252, 253) the mean is 252 and the range 250 to 254, so it passes; for
// (255, 255, 250) the range starts at 251.33, so 250 fails.
TEST(PageColor, NearGrayHasATighterToleranceInTheBrightestQuarter) {
  struct Case {
    std::uint8_t r, g, b;
    bool near;
  };
  const Case cases[] = {
      {120, 124, 118, true},   // mean 120.67, tolerance 5
      {120, 127, 118, false},  // 127 lies beyond 125.67
      {250, 252, 255, false},  // mean 252.33, tolerance 2: 250 lies below 250.33
      {251, 252, 253, true},
      {0, 5, 10, true},        // mean 5: 0 and 10 lie on the tolerance's edges
      {0, 5, 11, false},       // mean 5.33: 0 lies below 0.33
      {37, 37, 37, true},
      {255, 255, 250, false},  // mean 253.33, tolerance 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
    EXPECT_EQ(IsNearGray(c.r, c.g, c.b), c.near);
    EXPECT_EQ(IsNearGray(c.b, c.r, c.g), c.near);  // the channels' order does not matter
  }
}

// The class names the test that was passed, not how gray the pixels are: exactly gray pixels still
// come back as near gray from the near test. One failing pixel makes the whole block colour.
TEST(PageColor, DirectPixelsAreGrayUntilTheFirstColouredOne) {
  Bytes gray = {10, 10, 10, 200, 200, 200, 0, 0, 0, 255, 255, 255};
  EXPECT_EQ(ClassifyRgbPixels(gray, 2, 2, kColorTestExact), kColorClassGray);
  EXPECT_EQ(ClassifyRgbPixels(gray, 2, 2, kColorTestNear), kColorClassNearGray);
  Bytes one_off = gray;
  // Byte 11 is the last channel of the fourth pixel, so the pixels before it are all gray and the
  // scan has to reach the end.
  one_off[11] = 254;  // (255, 255, 254) is near gray, not exact gray
  EXPECT_EQ(ClassifyRgbPixels(one_off, 2, 2, kColorTestExact), kColorClassColor);
  EXPECT_EQ(ClassifyRgbPixels(one_off, 2, 2, kColorTestNear), kColorClassNearGray);
  const Bytes tinted = {10, 10, 11};
  EXPECT_EQ(ClassifyRgbPixels(tinted, 1, 1, kColorTestExact), kColorClassColor);
  EXPECT_EQ(ClassifyRgbPixels({}, 5, 0, kColorTestExact), kColorClassGray);  // no rows
  // 3 is neither of the two tests, so no verdict is given, not even for gray pixels.
  EXPECT_EQ(ClassifyRgbPixels(gray, 2, 2, 3), kColorClassNotTested);
  EXPECT_EQ(ClassifyRgbPixels(gray, 2, 3, kColorTestExact), kColorClassNotTested);  // fewer pixels than asked
}

// The palette is looked at first. If its entries all pass, the pixels cannot add colour, so the
// empty pixel data for 100 x 100 is not an error here.
TEST(PageColor, AGrayPaletteAnswersWithoutThePixels) {
  const Bytes black_white = {0, 0, 0, 255, 255, 255};
  EXPECT_EQ(ClassifyIndexedPixels({}, 100, 100, black_white, 2, 1, kColorTestExact), kColorClassGray);

  // A palette with a red entry: only the pixels that use it make colour.
  const Bytes palette = {0, 0, 0, 0, 0, 255, 128, 128, 128};
  const Bytes no_red = {0x20, 0x02};  // 4 bits: entries 2, 0, 0, 2
  // The upper half of a byte is the left pixel: 0x20 0x01 reads as entries 2, 0, 0, 1.
  const Bytes red = {0x20, 0x01};     // the last pixel takes entry 1
  EXPECT_EQ(ClassifyIndexedPixels(no_red, 4, 1, palette, 3, 4, kColorTestExact), kColorClassGray);
  EXPECT_EQ(ClassifyIndexedPixels(red, 4, 1, palette, 3, 4, kColorTestExact), kColorClassColor);
  EXPECT_EQ(ClassifyIndexedPixels(red, 4, 1, palette, 3, 4, kColorTestNear), kColorClassColor);
  // One bit, from the top bit down: 0b01000000 puts entry 1 in the second pixel.
  EXPECT_EQ(ClassifyIndexedPixels(Bytes{0x40}, 1, 1, palette, 3, 1, kColorTestExact), kColorClassGray);
  // The same byte as above with a width of 2 now includes the pixel of entry 1; bits beyond the
  // width must not count.
  EXPECT_EQ(ClassifyIndexedPixels(Bytes{0x40}, 2, 1, palette, 3, 1, kColorTestExact), kColorClassColor);
  // An index beyond the palette is the padding's black.
  EXPECT_EQ(ClassifyIndexedPixels(Bytes{7}, 1, 1, palette, 3, 8, kColorTestExact), kColorClassGray);
  // Two bits per pixel is not a supported depth, so the result is "not tested" rather than a guess
  // from the palette.
  EXPECT_EQ(ClassifyIndexedPixels(red, 4, 1, palette, 3, 2, kColorTestExact), kColorClassNotTested);
  // Two rows of four 4-bit pixels need four bytes and only two are given.
  EXPECT_EQ(ClassifyIndexedPixels(red, 4, 2, palette, 3, 4, kColorTestExact), kColorClassNotTested);  // short rows
}

// The first argument carries a class found earlier. Gray is taken over even though the pixel (1,
// 2, 3) is coloured. Colour is taken over when the last argument is true; when it is false, the
// pixels are tested again and the gray one gives gray.
TEST(PageColor, TheColourContextTrustsAKnownClass) {
  const Bytes colour = {1, 2, 3}, gray = {9, 9, 9};
  std::int32_t word = kColorClassGray;
  EXPECT_EQ(ClassifyRgbRows(&word, colour, 1, 1, kPixelsDirect, 24, false), kColorClassGray);
  word = kColorClassColor;
  EXPECT_EQ(ClassifyRgbRows(&word, gray, 1, 1, kPixelsDirect, 24, true), kColorClassColor);
  EXPECT_EQ(ClassifyRgbRows(&word, gray, 1, 1, kPixelsDirect, 24, false), kColorClassGray);
  EXPECT_EQ(ClassifyRgbRows(nullptr, colour, 1, 1, kPixelsIndexed, 8, false), -1);
}

TEST(PageColor, GrayFromBlueGreenRed) {
  // Five pixels, blue byte first: red, green, blue, white and black, matching the five results
  // below in that order.
  const Bytes pixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0};
  Bytes gray(5);
  ASSERT_EQ(BgrToGray(pixels, gray, 5, 1), 0);
  EXPECT_EQ(gray, (Bytes{76, 150, 27, 255, 0}));
  // Three by two asks for six pixels, while source and destination hold five.
  EXPECT_EQ(BgrToGray(pixels, gray, 3, 2), -1);
}

// The table keeps distinct colours up to a limit. Going past the limit is not an error: the table
// switches itself off and the call still returns 0, so callers have to look at the on field before
// they rely on the count.
TEST(PageColor, TheTableSwitchesOffPastItsLimit) {
  PageColorTable t{};
  // A limit of 16 is refused, while 15 is accepted in the tests below. ColorKindCode puts the
  // count into the upper four bits of a byte, where 15 is the largest value that fits.
  EXPECT_EQ(InitPageColorTable(&t, true, 16, 0), -1);
  ASSERT_EQ(InitPageColorTable(&t, true, 3, 0), 0);
  for (std::uint32_t c : {0x0000FFu, 0x00FF00u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u}) ASSERT_EQ(AddPageColor(&t, c), 0);
  EXPECT_EQ(t.on, 1);
  EXPECT_EQ(t.count, 3);  // white does not count, green only once
  // Slot 0 never receives a colour; the recorded ones start at index 1, in the order they were
  // first seen.
  EXPECT_EQ(t.colors[0], kNoPageColor);
  EXPECT_EQ(t.colors[1], 0x0000FFu);
  EXPECT_EQ(t.colors[3], 0xFF0000u);
  // A fourth distinct colour against a limit of 3. It is not stored, as the empty slot 4 shows.
  ASSERT_EQ(AddPageColor(&t, 0x123456), 0);
  EXPECT_EQ(t.on, 0);
  EXPECT_EQ(t.colors[4], kNoPageColor);

  // Initialising again turns the table back on and drops the old colours: the count of 1 below
  // comes from white alone.
  ASSERT_EQ(InitPageColorTable(&t, true, 3, 1), 0);
  ASSERT_EQ(AddPageColor(&t, 0xFFFFFF), 0);
  EXPECT_EQ(t.count, 1);  // white counting
  // The white setting is checked on each add, and a value other than 0 or 1 makes the add fail.
  t.white_counts = 2;
  EXPECT_EQ(AddPageColor(&t, 0x1), -1);
}

// Pixels and palettes come in blue, green, red order and are recorded as 0x00BBGGRR, so the bytes
// 0, 0, 255 become 0x0000FF. In the 4-bit case 0x12 reads as entries 1 and 2, green then blue. The
// 1-bit case is 9 pixels wide so that the last one comes from the second byte. An index past the
// palette is recorded as black.
TEST(PageColor, RowsOfEachDepthRecordTheirColours) {
  struct Case {
    const char* name;
    Bytes pixels;
    std::uint32_t width, rows;
    int bits;
    bool color;
    Bytes palette;
    std::vector<std::uint32_t> recorded;
  };
  const Bytes bgr_palette = {0, 0, 255, 0, 255, 0, 255, 0, 0};  // red, green, blue as 0x00BBGGRR
  const std::vector<Case> cases = {
      {"24 bits", {0, 0, 255, 255, 0, 0, 0, 0, 255}, 3, 1, 24, true, {}, {0xFFu, 0xFF0000u}},
      {"8-bit gray", {0x10, 0x80}, 2, 1, 8, false, {}, {0x101010u, 0x808080u}},
      {"8-bit gray palette", {1}, 1, 1, 8, false, {0x00, 0x40}, {0x404040u}},
      {"4 bits", {0x12}, 2, 1, 4, true, bgr_palette, {0x00FF00u, 0xFF0000u}},
      {"1 bit", {0x80, 0x00}, 9, 1, 1, true, bgr_palette, {0x00FF00u, 0x0000FFu}},
      {"8 bits past the palette", {5}, 1, 1, 8, true, bgr_palette, {0x000000u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageColorTable t{};
    // White counts here and the limit is the highest allowed, so no case loses a colour to either
    // rule.
    ASSERT_EQ(InitPageColorTable(&t, true, 15, 1), 0);
    ASSERT_EQ(CollectRowColors(&t, c.pixels, c.width, c.rows, c.bits, c.color, c.palette), 0);
    ASSERT_EQ(t.count, c.recorded.size());
    for (std::size_t i = 0; i < c.recorded.size(); ++i) EXPECT_EQ(t.colors[i + 1], c.recorded[i]) << i;
  }
  PageColorTable t{};
  ASSERT_EQ(InitPageColorTable(&t, true, 15, 0), 0);
  // 16 bits per pixel is not a supported depth, and the call fails although the two bytes would be
  // enough for one such pixel.
  EXPECT_EQ(CollectRowColors(&t, Bytes{1, 2}, 1, 1, 16, true, {}), -1);
  EXPECT_EQ(CollectRowColors(&t, Bytes{1, 2}, 1, 1, 24, true, {}), -1);  // a short row
  TurnOffPageColorTable(&t);
  // Collecting rows into a table that is off is an error, whereas AddPageColor on such a table
  // still returns 0.
  EXPECT_EQ(CollectRowColors(&t, Bytes{1}, 1, 1, 8, false, {}), -1);
}

TEST(PageColor, MergedSidesShareOneCountAndOneTooManySwitchesBothOff) {
  PageColorTable a{}, b{};
  ASSERT_EQ(InitPageColorTable(&a, true, 5, 0), 0);
  ASSERT_EQ(InitPageColorTable(&b, true, 5, 0), 0);
  for (std::uint32_t c : {1u, 2u, 3u}) ASSERT_EQ(AddPageColor(&a, c), 0);
  for (std::uint32_t c : {3u, 4u}) ASSERT_EQ(AddPageColor(&b, c), 0);
  ASSERT_EQ(MergePageColorTable(&a, &b), 0);
  // Colour 3 is on both sides and counts once: {1, 2, 3} and {3, 4} give four.
  EXPECT_EQ(a.count, 4);
  std::uint8_t code = 0;
  ASSERT_EQ(ColorKindCode(&a, kPageColorColor, &code), 0);
  // 2 in the low four bits stands for colour and the count sits above it: 2 + 16 * 4 = 66. A
  // monochrome side gets its plain code even though the table still holds four colours.
  EXPECT_EQ(code, 2 + 16 * 4);
  ASSERT_EQ(ColorKindCode(&a, kPageColorMono, &code), 0);
  EXPECT_EQ(code, kPageColorMono);

  // The table holds two of its five, so 5, 6 and 7 fill it, 8 switches it off, and 9 and 10 are
  // accepted without effect.
  for (std::uint32_t c : {5u, 6u, 7u, 8u, 9u, 10u}) ASSERT_EQ(AddPageColor(&b, c), 0);
  ASSERT_EQ(b.on, 0);
  ASSERT_EQ(MergePageColorTable(&a, &b), 0);
  EXPECT_EQ(a.on, 0);
  ASSERT_EQ(ColorKindCode(&a, kPageColorColor, &code), 0);
  // Once the table is off its count means nothing, so the colour code goes out without one.
  EXPECT_EQ(code, kPageColorColor);
}

// The colour a replayed side goes out with, from its stored page and the
// partner sharing its booklet side: the BeginPage code, and the side's state
// and count after it. A side stored before its colour was known stays
// unknown, so that detection would still run on it.
TEST(PageColor, AReplayedSideTakesTheMergedColourOfItsPages) {
  // An empty colour list leaves the entry's table switched off, which is how a side without a
  // colour count is stored.
  const auto stored = [](std::int32_t state, std::initializer_list<std::uint32_t> colours) {
    StoredPageEntry e{};
    EXPECT_EQ(InitPageColorTable(&e.color_table, colours.size() > 0, 5, 0), 0);
    for (std::uint32_t c : colours) EXPECT_EQ(AddPageColor(&e.color_table, c), 0);
    e.color_state = state;
    return e;
  };
  const StoredPageEntry unknown = stored(kPageColorUnknown, {}), mono = stored(kPageColorMono, {}),
                        colour = stored(kPageColorColor, {}), counted = stored(kPageColorColor, {0xFF, 0xFF00}),
                        broken = stored(3, {});
  // The fixed setting changes only the code; the state still follows the pages. A single page of
  // unknown colour keeps its unknown state, but two of them merge to monochrome. For the page
  // counting two colours the code is 2 + 16 * 2 = 34.
  struct Case {
    const char* name;
    const StoredPageEntry *page, *partner;
    bool fixed;
    int result;
    ReplayColor color;
  } cases[] = {
      {"no page at all", nullptr, nullptr, false, 0, {kSideMonochrome, kPageColorMono, 0}},
      {"no page at all, fixed colour", nullptr, nullptr, true, 0, {kBlankSideFixedColor, kPageColorMono, 0}},
      {"a page whose colour was unknown", &unknown, nullptr, false, 0, {kSideMonochrome, kPageColorUnknown, 0}},
      {"only the partner, monochrome", nullptr, &mono, false, 0, {kSideMonochrome, kPageColorMono, 0}},
      {"a colour page counting two colours", &counted, nullptr, false, 0, {2 + 16 * 2, kPageColorColor, 2}},
      {"two pages of unknown colour", &unknown, &unknown, false, 0, {kSideMonochrome, kPageColorMono, 0}},
      {"an unknown page beside a colour one", &unknown, &colour, false, 0, {kSideColor, kPageColorColor, 0}},
      {"a colour page, fixed colour", &colour, nullptr, true, 0, {kBlankSideFixedColor, kPageColorColor, 0}},
      {"a state that is no colour state", &broken, nullptr, false, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplayColor got{};
    ASSERT_EQ(MergeReplayColor(c.page, c.partner, c.fixed, got), c.result);
    // A rejected state has no colour to compare; only the result code matters.
    if (c.result != 0) continue;
    EXPECT_EQ(got.code, c.color.code);
    EXPECT_EQ(got.state, c.color.state);
    EXPECT_EQ(got.count, c.color.count);
  }
}

class DetectionTest : public ::testing::Test {
 protected:
  // Detection runs only while a side is open, so all three flags are set together with the colour
  // state the test starts from.
  void Open(std::int32_t state) {
    pdev_->job.flags = kJobStarted | kJobOutputOpen | kJobSideOpen;
    pdev_->job.color_state = state;
  }
  std::unique_ptr<PrinterPdev> pdev_ = std::make_unique<PrinterPdev>();
};

// A gray image leaves the side undecided, because a later image may still be coloured. The first
// coloured one settles it, and the class then describes just the latest image.
TEST_F(DetectionTest, AColouredImageRaisesAnUndecidedSide) {
  const Bytes gray = {5, 5, 5}, colour = {10, 10, 11};
  Open(kPageColorUnknown);
  ASSERT_EQ(DetectImageColor(*pdev_, gray, 1, 1, {}, 0, kPixelsDirect, 24), 0);
  EXPECT_EQ(pdev_->job.color_class, kColorClassGray);
  EXPECT_EQ(pdev_->job.color_state, kPageColorUnknown);
  ASSERT_EQ(DetectImageColor(*pdev_, colour, 1, 1, {}, 0, kPixelsDirect, 24), 0);
  EXPECT_EQ(pdev_->job.color_class, kColorClassColor);
  EXPECT_EQ(pdev_->job.color_state, kPageColorColor);
  // Decided: no test runs any more.
  ASSERT_EQ(DetectImageColor(*pdev_, gray, 1, 1, {}, 0, kPixelsDirect, 24), 0);
  EXPECT_EQ(pdev_->job.color_class, kColorClassNotTested);
}

TEST_F(DetectionTest, TheNearTestFollowsTheJobsSwitch) {
  const Bytes nearly = {120, 124, 118};
  Open(kPageColorUnknown);
  // The switch selects the near test, without it the exact one. The near test has to come first:
  // it leaves the side undecided, while the colour result of the exact test settles the side and
  // would stop further tests.
  pdev_->options.auto_color_switch = 1;
  ASSERT_EQ(DetectImageColor(*pdev_, nearly, 1, 1, {}, 0, kPixelsDirect, 24), 0);
  EXPECT_EQ(pdev_->job.color_class, kColorClassNearGray);
  pdev_->options.auto_color_switch = 0;
  ASSERT_EQ(DetectImageColor(*pdev_, nearly, 1, 1, {}, 0, kPixelsDirect, 24), 0);
  EXPECT_EQ(pdev_->job.color_class, kColorClassColor);
}

// With no side open the call succeeds and touches nothing, even for a red pixel. Bad formats are
// reported only when a test is really due.
TEST_F(DetectionTest, NoSideOpenNoTestButAnUnknownFormatFailsADueTest) {
  const Bytes colour = {0, 0, 255};
  pdev_->job.flags = kJobStarted | kJobOutputOpen;
  ASSERT_EQ(DetectImageColor(*pdev_, colour, 1, 1, {}, 0, kPixelsDirect, 24), 0);
  EXPECT_EQ(pdev_->job.color_state, kPageColorUnknown);
  Open(kPageColorUnknown);
  EXPECT_EQ(DetectImageColor(*pdev_, colour, 1, 1, {}, 0, kPixelsIndexed, 8), -1);  // no palette
  EXPECT_EQ(DetectImageColor(*pdev_, colour, 1, 1, {}, 0, kPixelsDirect, 16), -1);
}

// Settling the side as colour ends the gray test but not the counting, since the count still goes
// into the colour code of the side. The pixels use entry 1 and then entry 0, which gives the order
// in the table.
TEST_F(DetectionTest, TheTableCountsColoursAlsoOnceTheSideIsColour) {
  Open(kPageColorColor);
  ASSERT_EQ(InitPageColorTable(&pdev_->job.color_table, true, 15, 0), 0);
  const Bytes palette = {0, 0, 255, 255, 0, 0, 0, 255, 0};
  ASSERT_EQ(DetectImageColor(*pdev_, Bytes{0x01, 0x00}, 2, 1, palette, 2, kPixelsIndexed, 8), 0);
  EXPECT_EQ(pdev_->job.color_table.count, 2);  // red and blue; the third entry is beyond the two given
  EXPECT_EQ(pdev_->job.color_table.colors[1], 0xFF0000u);  // blue, then red
}

}  // namespace
}  // namespace vorlgfx
