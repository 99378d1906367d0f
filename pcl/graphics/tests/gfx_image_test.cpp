// Images printed through vorlgfx by the application-side GDI, read back
// from the spooled job by the test decoder (image blocks expanded, JPEG
// decoded with libjpeg) and compared with the source pixels; and rendered
// by the real interpreter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <unistd.h>

#include "colour/color_table.h"
#include "gfx_fixture.h"
#include "runner.h"
#include "vplat/gdi.h"
#include "vplat/message_box_services.h"
#include "xl_decoder.h"
#include "xl_image.h"
#include "stream_read.h"

namespace {

using vorlgfx::testing::GfxDcTest;
using vorlgfx::testing::RenderTool;
using vtest::xl::DecodedImage;

// A device-independent bitmap and the colour (0xRRGGBB) each of its pixels
// has, rows top-down.
struct TestDib {
  int bpp = 24, width = 0, height = 0;
  // True for rows stored last to first, which hdr.biHeight states by its sign; it affects info and
  // bits only.
  bool bottom_up = false;
  std::vector<std::uint8_t> info;  // header and colour table
  std::vector<std::uint8_t> bits;
  // One entry for each pixel at y * width + x, row 0 at the top whatever bottom_up says, so tests
  // compare decoded images without knowing how the rows were stored.
  std::vector<std::uint32_t> colour;

  // Points into info, so the pointer holds only as long as that vector is neither resized nor
  // destroyed.
  const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
  std::uint32_t at(int x, int y) const { return colour[static_cast<std::size_t>(y * width + x)]; }
};

// The palette colours of the indexed depths.
std::uint32_t PaletteColour(int bpp, int i) {
  // The red channel differs for each index of a depth, so a wrong index or a wrong palette entry
  // shows up as a wrong colour. Index 15 at 4 bits gives 0xF00F2B: 15 * 16 = 240, 255 - 240 = 15,
  // and 15 * 37 = 555, whose low byte is 43.
  switch (bpp) {
    case 1: return i ? 0xF0E060 : 0x803020;
    case 4: return static_cast<std::uint32_t>((i * 16) << 16 | (255 - i * 16) << 8 | ((i * 37) & 255));
    default: return static_cast<std::uint32_t>(i << 16 | ((i * 7) & 255) << 8 | (255 - i));
  }
}

// Scales 0..31 to 0..255; the added 15 rounds to the nearest value. 16 gives (4080 + 15) / 31 =
// 132 and 31 gives 255. The 16-bit cases are compared without tolerance, so the printed image has
// to be widened to these same values.
std::uint32_t Widen5(std::uint32_t v) { return (v * 255 + 15) / 31; }

// `value` gives an index for indexed depths, else a colour 0xRRGGBB.
TestDib MakeDib(int bpp, int w, int h, bool bottom_up, const std::function<std::uint32_t(int, int)>& value) {
  // Builds header, colour table, pixel bytes and expected colours in one pass, so that the bytes
  // handed to GDI and the colours a test compares with come from the same values.
  TestDib d;
  d.bpp = bpp;
  d.width = w;
  d.height = h;
  d.bottom_up = bottom_up;
  // Only the indexed depths carry a table, of 2, 16 or 256 entries. biClrUsed stays 0, which in a
  // DIB header means the full table for the depth.
  const int entries = bpp <= 8 ? 1 << bpp : 0;
  d.info.assign(sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(entries), 0);
  BITMAPINFOHEADER hdr{};
  hdr.biSize = sizeof hdr;
  hdr.biWidth = w;
  // The sign of the height tells GDI the row order: positive for a bottom-up DIB, negative for a
  // top-down one. It has to agree with the row chosen in the pixel loop below.
  hdr.biHeight = bottom_up ? h : -h;
  hdr.biPlanes = 1;
  hdr.biBitCount = static_cast<WORD>(bpp);
  // With BI_RGB a 16-bit pixel has five bits each of red, green and blue, the layout packed below.
  hdr.biCompression = BI_RGB;
  std::memcpy(d.info.data(), &hdr, sizeof hdr);
  for (int i = 0; i < entries; ++i) {
    const std::uint32_t c = PaletteColour(bpp, i);
    std::uint8_t* e = d.info.data() + sizeof hdr + 4 * static_cast<std::size_t>(i);
    // A table entry is stored blue, green, red, reserved, so the low byte of 0xRRGGBB comes first;
    // the fourth byte stays 0.
    e[0] = static_cast<std::uint8_t>(c);
    e[1] = static_cast<std::uint8_t>(c >> 8);
    e[2] = static_cast<std::uint8_t>(c >> 16);
  }
  // DIB rows are padded to whole 32-bit words. 37 pixels at 24 bits are 888 bits: (888 + 31) / 32
  // = 28 words, 112 bytes of which 111 hold pixels. At 1 bit the same width takes 8 bytes.
  const std::size_t stride = (static_cast<std::size_t>(w) * bpp + 31) / 32 * 4;
  d.bits.assign(stride * static_cast<std::size_t>(h), 0);
  d.colour.resize(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    // Row y of the picture lies at h - 1 - y in a bottom-up DIB; only the place in bits changes,
    // the expected colour below is stored at y either way.
    std::uint8_t* row = d.bits.data() + stride * static_cast<std::size_t>(bottom_up ? h - 1 - y : y);
    for (int x = 0; x < w; ++x) {
      // Called once for each pixel, row by row from the top, so a generator that keeps state, such
      // as the noise picture's, gives the same value to the bits and to the expected colour.
      const std::uint32_t v = value(x, y);
      std::uint32_t& c = d.colour[static_cast<std::size_t>(y * w + x)];
      switch (bpp) {
        // The leftmost pixel is the highest bit of its byte. Pixels are ORed in, which needs the
        // zero fill of bits above.
        case 1: row[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8)); c = PaletteColour(1, v & 1); break;
        // Two pixels share a byte, the even one in the high half.
        case 4: row[x / 2] |= static_cast<std::uint8_t>((v & 15) << (x % 2 ? 0 : 4)); c = PaletteColour(4, v & 15); break;
        case 8: row[x] = static_cast<std::uint8_t>(v); c = PaletteColour(8, v & 255); break;
        case 16: {
          // Keeps the top five bits of each 8-bit channel. The expected colour is then widened
          // from these five bits, not taken from v, because the lower three never reach the
          // bitmap.
          const std::uint32_t r = (v >> 19) & 31, g = (v >> 11) & 31, b = (v >> 3) & 31;
          const std::uint16_t p = static_cast<std::uint16_t>(r << 10 | g << 5 | b);
          std::memcpy(row + 2 * x, &p, 2);
          c = Widen5(r) << 16 | Widen5(g) << 8 | Widen5(b);
          break;
        }
        default: {
          // Three bytes a pixel at 24 bits, four at 32; the fourth is left 0 and is no part of the
          // expected colour.
          const int n = bpp / 8;
          row[n * x] = static_cast<std::uint8_t>(v);
          row[n * x + 1] = static_cast<std::uint8_t>(v >> 8);
          row[n * x + 2] = static_cast<std::uint8_t>(v >> 16);
          c = v & 0xFFFFFF;
        }
      }
    }
  }
  return d;
}

// Pictures with runs, as drawings have: blocks of 4 x 3 pixels (8 x 3 at 4
// bits, whose bytes hold two pixels).
std::uint32_t Blocks(int bpp, int x, int y) {
  // At 4 bits a block of eight pixels fills four equal bytes, so byte-wise compression still finds
  // runs; four pixels would give only two.
  const int bx = x / (bpp == 4 ? 8 : 4), by = y / 3;
  // The modulo keeps the index inside the palette: the block at x = 8, y = 3 of a 4-bit picture
  // has index (3 + 5) % 16 = 8. At 1 bit the blocks alternate, so the full bytes of a row are all
  // 0x0F or all 0xF0.
  if (bpp <= 8) return static_cast<std::uint32_t>((bx * 3 + by * 5) % (1 << bpp));
  return static_cast<std::uint32_t>(((bx * 40) & 255) << 16 | ((by * 50) & 255) << 8 | ((bx + by) * 30 & 255));
}

// Prints one-page jobs and decodes them. PrintPage may be called several times in a test; each
// call opens a new DC, while the base class deletes the last one in TearDown.
class GfxImageTest : public GfxDcTest {
 protected:
  // One page with `settings` set for the job, `draw` on it; the decoded job.
  vtest::xl::Job PrintPage(const std::vector<std::pair<vorl::DDMID, std::int64_t>>& settings,
                           const std::function<void(HDC)>& draw) {
    // The settings come before Start, whose second argument opens the DC with the DEVMODE of the
    // fixture's settings block: the job has them from its beginning and needs no escape.
    for (const auto& [id, value] : settings) Set(id, value);
    // A DC of an earlier page of the test goes first: it holds the driver's modules.
    if (dc_) DeleteDC(dc_);
    // TearDown deletes whatever dc_ holds, so it must not go on naming a deleted DC.
    dc_ = nullptr;
    // EXPECT and not ASSERT here: gtest's ASSERT macros return without a value, which a function
    // returning a job cannot do. After a failure the steps therefore go on, and the caller gets
    // whatever job was decoded.
    EXPECT_GT(Start(u"Images", true), 0);
    EXPECT_TRUE(Page(draw));
    stream_ = Finish();
    const auto decoded = vtest::xl::DecodeJob(stream_);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    return decoded.job;
  }

  // Draws the whole source. A negative w or h mirrors or flips it, as StretchDIBits defines; the
  // result is that call's count of scan lines.
  static int Draw(HDC dc, const TestDib& d, int x, int y, int w, int h, DWORD rop = SRCCOPY) {
    return StretchDIBits(dc, x, y, w, h, 0, 0, d.width, d.height, d.bits.data(), d.bmi(), DIB_RGB_COLORS, rop);
  }

  // Every pixel of the decoded image against `expected(x, y)`; the count
  // of pixels that differ by more than `tolerance` in a channel.
  static int Mismatches(const DecodedImage& im, const std::function<std::uint32_t(int, int)>& expected,
                        int tolerance = 0) {
    // Counts pixels, not channels: the break leaves the channel loop at the first one out of
    // tolerance. The loops follow the decoded image's own size, so an image without rows gives 0,
    // and its width and height need checks of their own.
    int bad = 0;
    for (std::uint32_t y = 0; y < im.height; ++y)
      for (std::uint32_t x = 0; x < im.width; ++x) {
        const std::uint32_t a = im.rgb(x, y), b = expected(static_cast<int>(x), static_cast<int>(y));
        for (int s = 0; s < 24; s += 8)
          if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tolerance) {
            // The first three differing pixels are reported as failures with place and colours;
            // later ones are only counted, which keeps a wholly wrong image from flooding the log.
            if (bad++ < 3) ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << a << " not " << b;
            break;
          }
      }
    return bad;
  }

  // The spooled bytes of the latest PrintPage, kept so that a test can hand them to EXPECT_RENDERS
  // after the decoded job has been examined.
  vtest::Bytes stream_;
};

// Prints each depth twice, top-down with ImageDataMode 1 and bottom-up with mode 0, and requires
// the exact source colours back both times.
TEST_F(GfxImageTest, EveryDepthComesBackPixelForPixel) {
  struct Case {
    int bpp;
    bool bottom_up;
    std::int64_t image_data;
    int mapping, bits, components;
    int compress;     // expected of every block
  };
  // Up to 8 bits the image stays indexed (mapping 1, one component) at its own depth; 16, 24 and
  // 32 bits all arrive as three components of 8 bits. Mode 1 is expected to give compression 1 for
  // indexed images and 3 for RGB ones, mode 0 none.
  const Case cases[] = {
      {1, false, 1, 1, 1, 1, 1},  {1, true, 0, 1, 1, 1, 0},   {4, false, 1, 1, 4, 1, 1},
      {4, true, 0, 1, 4, 1, 0},   {8, false, 1, 1, 8, 1, 1},  {8, true, 0, 1, 8, 1, 0},
      {16, false, 1, 0, 8, 3, 3}, {16, true, 0, 0, 8, 3, 0},  {24, false, 1, 0, 8, 3, 3},
      {24, true, 0, 0, 8, 3, 0},  {32, false, 1, 0, 8, 3, 3}, {32, true, 0, 0, 8, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bpp) + " bits, " + (c.bottom_up ? "bottom-up" : "top-down") + ", mode " +
                 std::to_string(c.image_data));
    // A width of 37 fills neither the last byte at 1 and 4 bits nor the last 32-bit word of a row
    // at any depth below 32, so padding taken for pixels would show.
    const TestDib dib = MakeDib(c.bpp, 37, 23, c.bottom_up, [&](int x, int y) { return Blocks(c.bpp, x, y); });
    const auto job = PrintPage({{vorl::DDMID::ImageDataMode, c.image_data}}, [&](HDC dc) { EXPECT_EQ(Draw(dc, dib, 100, 80, 37, 23), 23); });
    const auto images = vtest::xl::ExtractImages(job.ops);
    // An ASSERT, since images[0] is read next.
    ASSERT_EQ(images.size(), 1u);
    const DecodedImage& im = images[0];
    EXPECT_EQ(im.error, "");
    EXPECT_EQ(im.mapping, c.mapping);
    EXPECT_EQ(im.bits, c.bits);
    EXPECT_EQ(im.components, c.components);
    EXPECT_EQ(im.width, 37u);
    EXPECT_EQ(im.height, 23u);
    EXPECT_EQ(im.dest_width, 37u);
    EXPECT_EQ(im.dest_height, 23u);
    EXPECT_TRUE(im.has_cursor);
    EXPECT_EQ(im.cursor_x, 100);
    EXPECT_EQ(im.cursor_y, 80);
    // Three bytes for each possible index, used by the picture or not: 6 at 1 bit, 48 at 4 bits,
    // 768 at 8 bits.
    if (c.mapping == 1) {
      EXPECT_EQ(im.palette.size(), (1u << c.bits) * 3) << "a palette for the index depth";
    }
    // A vector of one element: the small picture has to arrive as a single block.
    EXPECT_EQ(im.compress_modes, std::vector<int>{c.compress});
    EXPECT_EQ(Mismatches(im, [&](int x, int y) { return dib.at(x, y); }), 0);
  }
}

TEST_F(GfxImageTest, StretchedMirroredAndFlippedImages) {
  // No two pixels have the same colour, so a reversal along the wrong axis, or along one axis too
  // many, cannot pass.
  const TestDib dib = MakeDib(24, 10, 6, false, [](int x, int y) { return static_cast<std::uint32_t>(x * 20 << 16 | y * 40 << 8 | 7); });
  struct Case {
    const char* what;
    int x, y, w, h;  // the destination as StretchDIBits takes it
    bool mirrored, flipped;
    int left, top;   // where the image goes
  };
  // With a negative extent the destination reaches back from the given point, so the expected
  // corner is the sum: 300 - 10 = 290 when mirrored, 200 - 6 = 194 when flipped, and 270, 182 for
  // the last case.
  const Case cases[] = {
      {"twice the size", 300, 200, 20, 12, false, false, 300, 200},
      {"mirrored", 300, 200, -10, 6, true, false, 290, 200},
      {"flipped", 300, 200, 10, -6, false, true, 300, 194},
      {"both, and stretched", 300, 200, -30, -18, true, true, 270, 182},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto job = PrintPage({{vorl::DDMID::ImageDataMode, 1}}, [&](HDC dc) { Draw(dc, dib, c.x, c.y, c.w, c.h); });
    const auto images = vtest::xl::ExtractImages(job.ops);
    ASSERT_EQ(images.size(), 1u);
    const DecodedImage& im = images[0];
    EXPECT_EQ(im.error, "");
    // The source's pixels are sent; the printer stretches them.
    EXPECT_EQ(im.width, 10u);
    EXPECT_EQ(im.height, 6u);
    // The destination size in the stream is positive even for mirrored images; the reversal is in
    // the order of the pixels, which the last check of the loop reads back to front.
    EXPECT_EQ(im.dest_width, static_cast<std::uint32_t>(std::abs(c.w)));
    EXPECT_EQ(im.dest_height, static_cast<std::uint32_t>(std::abs(c.h)));
    EXPECT_EQ(im.cursor_x, c.left);
    EXPECT_EQ(im.cursor_y, c.top);
    EXPECT_EQ(Mismatches(im, [&](int x, int y) { return dib.at(c.mirrored ? 9 - x : x, c.flipped ? 5 - y : y); }), 0);
  }
}

// A photograph-like picture: gradients, a soft spot and some fine texture.
std::uint32_t Photo(int x, int y) {
  // Computes one channel; each next one is 30 levels brighter before clamping. The sum can leave
  // 0..255 at both ends, hence the clamp. At (100, 60) d is 0 and red is 40 + 75 + 40 less about
  // 4, so 150; the pixel is 0x96B4D2.
  auto channel = [&](int c) {
    const double d = std::hypot(x - 100.0, y - 60.0) / 200.0;
    const double v = 40 + 150.0 * x / 200 + 30 * c + 40 * std::cos(6 * d) + 12 * std::sin(0.9 * x) * std::cos(0.7 * y);
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0));
  };
  return channel(0) << 16 | channel(1) << 8 | channel(2);
}

// Prints three images in the JPEG mode: one that is coded as JPEG, one too small for it and an
// indexed one. The decoded images are expected in the order they were drawn.
TEST_F(GfxImageTest, JpegBandsDecodeWithinTheStatedError) {
  const TestDib photo = MakeDib(24, 200, 120, true, Photo);
  const TestDib small = MakeDib(24, 18, 18, false, Photo);    // 972 bytes: too small to code
  // The indices run from 0 to 126, inside the palette of 256.
  const TestDib indexed = MakeDib(8, 64, 64, false, [](int x, int y) { return static_cast<std::uint32_t>(x + y); });
  const auto job = PrintPage({{vorl::DDMID::ImageDataMode, 2}}, [&](HDC dc) {
    Draw(dc, photo, 100, 100, 200, 120);
    Draw(dc, small, 400, 100, 18, 18);
    Draw(dc, indexed, 500, 100, 64, 64);
  });
  const auto images = vtest::xl::ExtractImages(job.ops);
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0].error, "");
  EXPECT_EQ(images[0].compress_modes, std::vector<int>{2});
  EXPECT_EQ(images[0].components, 3);
  // Quality 83: no channel more than 24 levels off, and on average within 2.
  EXPECT_EQ(Mismatches(images[0], [&](int x, int y) { return photo.at(x, y); }, 24), 0);
  // The mean goes over 200 * 120 * 3 = 72000 channel values. It catches a general shift of the
  // colours that stays under the limit of 24 for each single pixel.
  double sum = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x)
      for (int s = 0; s < 24; s += 8)
        sum += std::abs(int((images[0].rgb(x, y) >> s) & 255) - int((photo.at(x, y) >> s) & 255));
  EXPECT_LE(sum / (200 * 120 * 3), 2.0);
  // JPEG mode sends the others as rows without compression.
  EXPECT_EQ(images[1].compress_modes, std::vector<int>{0});
  EXPECT_EQ(Mismatches(images[1], [&](int x, int y) { return small.at(x, y); }), 0);
  EXPECT_EQ(images[2].compress_modes, std::vector<int>{0});
  // The indexed picture keeps its palette in this mode instead of being turned into RGB.
  EXPECT_EQ(images[2].mapping, 1);
  EXPECT_EQ(Mismatches(images[2], [&](int x, int y) { return indexed.at(x, y); }), 0);
}

TEST_F(GfxImageTest, LargeImagesGoInBlocksAndUnprofitableCompressionIsDropped) {
  // 600 x 250 at 24 bits: 1800 bytes a row, 194 rows a block of 350000 bytes.
  const TestDib big = MakeDib(24, 600, 250, false, [](int x, int y) { return Blocks(24, x, y); });
  // A generator whose 32-bit state wraps around by unsigned arithmetic. The lambda's comma
  // expression first steps seed, then yields it without its low eight bits, which repeat after few
  // steps; the first pixel is 0x41C67E. The picture is built once, so both modes print the same
  // noise.
  std::uint32_t seed = 1;
  const TestDib noise = MakeDib(24, 40, 30, false, [&](int, int) { return seed = seed * 1103515245 + 12345, seed >> 8; });
  for (std::int64_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    const auto job = PrintPage({{vorl::DDMID::ImageDataMode, mode}}, [&](HDC dc) {
      Draw(dc, big, 50, 50, 600, 250);
      Draw(dc, noise, 50, 400, 40, 30);
    });
    const auto images = vtest::xl::ExtractImages(job.ops);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].error, "");
    // 350000 / 1800 is 194.4, so the first block takes 194 whole rows (349200 bytes) and the
    // second, starting at row 194, the other 56.
    EXPECT_EQ(images[0].block_starts, (std::vector<std::uint32_t>{0, 194}));
    // Parentheses, not braces: two elements of the same value, one for each block.
    EXPECT_EQ(images[0].compress_modes, (std::vector<int>(2, mode ? 3 : 0)));
    EXPECT_EQ(Mismatches(images[0], [&](int x, int y) { return big.at(x, y); }), 0);
    // Expected in both modes: in mode 1 too, a block that compression cannot shorten goes out
    // uncompressed.
    EXPECT_EQ(images[1].compress_modes, std::vector<int>{0}) << "noise does not shrink";
    EXPECT_EQ(Mismatches(images[1], [&](int x, int y) { return noise.at(x, y); }), 0);
  }
}

TEST_F(GfxImageTest, ImagesAreReducedToTheTargetResolution) {
  // 400 x 200 drawn 200 x 100 device pixels at 600 dpi, target 150 dpi:
  // 50 x 25 pixels of 8 x 8 source pixels each.
  const TestDib dib = MakeDib(32, 400, 200, false, [](int x, int y) { return static_cast<std::uint32_t>((x / 8) % 2 ? 0xFF8040 : 0x2040C0) ^ static_cast<std::uint32_t>((y / 8) % 2 ? 0x000000 : 0x101010); });
  // 200 device pixels at 600 dpi are a third of an inch, which is 50 pixels at 150 dpi, so eight
  // source pixels fall on one output pixel along each axis.
  const auto job = PrintPage({{vorl::DDMID::ImageDataMode, 1}, {vorl::DDMID::ReductionOn, 1},
                              {vorl::DDMID::TargetResolution, 150}},
                             [&](HDC dc) { Draw(dc, dib, 100, 100, 200, 100); });
  const auto images = vtest::xl::ExtractImages(job.ops);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 50u);
  EXPECT_EQ(images[0].height, 25u);
  // The reduction changes only the pixels sent; the image still covers the area it was drawn on.
  EXPECT_EQ(images[0].dest_width, 200u);
  EXPECT_EQ(images[0].dest_height, 100u);
  // Each output pixel is the mean of an 8 x 8 cell of one colour.
  EXPECT_EQ(Mismatches(images[0], [&](int x, int y) { return dib.at(8 * x, 8 * y); }), 0);
}

TEST_F(GfxImageTest, BlackAndWhiteSourcesUnderAMaskRopGoAsOneBitImages) {
  // A 24-bit picture that holds just black and white, black where x + y is a multiple of 3. Its
  // colours, not its depth, are what allow the one-bit form expected below.
  const TestDib bw = MakeDib(24, 16, 8, false, [](int x, int y) { return (x + y) % 3 ? 0xFFFFFFu : 0u; });
  const auto job = PrintPage({}, [&](HDC dc) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, red);
    // The ROP's index byte is 0xB8, decimal 184, the number looked for in the listing. It leaves
    // the page as it is where the source is white and puts the brush where it is black.
    Draw(dc, bw, 100, 100, 16, 8, 0x00B8074A);
    // The old brush goes back before the red one is deleted: GDI does not delete an object that is
    // still selected into a DC.
    SelectObject(dc, old);
    DeleteObject(red);
  });
  const auto images = vtest::xl::ExtractImages(job.ops);
  ASSERT_EQ(images.size(), 1u);
  const DecodedImage& im = images[0];
  EXPECT_EQ(im.mapping, 1);
  EXPECT_EQ(im.bits, 1);
  // Entry 0 is black and entry 1 white.
  EXPECT_EQ(im.palette, (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255}));
  EXPECT_EQ(Mismatches(im, [&](int x, int y) { return bw.at(x, y); }), 0);
  const auto listing = vtest::xl::Listing(job.ops);
  EXPECT_NE(std::find(listing.begin(), listing.end(), "SetROP ROP3=ubyte(184)"), listing.end());
  EXPECT_NE(std::find(listing.begin(), listing.end(), "SetBrushSource RGBColor=ubyte_array[3](255,0,0)"),
            listing.end())
      << "the solid brush the mask combines with";
}

TEST_F(GfxImageTest, FillsOfBlackWhiteAndTheBrushAreRectangles) {
  const auto job = PrintPage({}, [&](HDC dc) {
    PatBlt(dc, 10, 10, 50, 40, BLACKNESS);
    PatBlt(dc, 70, 10, 50, 40, WHITENESS);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(dc, blue);
    PatBlt(dc, 130, 10, 50, 40, PATCOPY);
    SelectObject(dc, old);
    DeleteObject(blue);
  });
  std::vector<std::string> fills;
  for (const auto& op : job.ops) {
    // Only brushes and rectangles are gathered, in stream order, so the comparison below also
    // fails on an extra fill or on a brush set after its rectangle. PatBlt takes width and height,
    // the box right and bottom edges: 10 + 50 = 60 and 10 + 40 = 50.
    if (op.op() == vorlgfx::XLOperator::SetBrushSource || op.op() == vorlgfx::XLOperator::Rectangle) fills.push_back(op.str());
  }
  // Black and white are converted as graphics colours: without gray levels
  // for graphics they go out in the RGB colour space.
  EXPECT_EQ(fills, (std::vector<std::string>{
                       "SetBrushSource RGBColor=ubyte_array[3](0,0,0)",
                       "Rectangle BoundingBox=ubyte_box(10,10,60,50)",
                       "SetBrushSource RGBColor=ubyte_array[3](255,255,255)",
                       "Rectangle BoundingBox=ubyte_box(70,10,120,50)",
                       "SetBrushSource RGBColor=ubyte_array[3](0,0,255)",
                       "Rectangle BoundingBox=ubyte_box(130,10,180,50)",
                   }));
}

TEST_F(GfxImageTest, EveryDepthRendersWithTheRealInterpreter) {
  for (std::int64_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    // The returned job is not needed; PrintPage has already checked that it decodes and left its
    // bytes in stream_.
    PrintPage({{vorl::DDMID::ImageDataMode, mode}}, [&](HDC dc) {
      int x = 100;
      for (int bpp : {1, 4, 8, 16, 24, 32}) {
        const TestDib dib = bpp >= 16 ? MakeDib(bpp, 200, 120, bpp == 24, Photo)
                                      : MakeDib(bpp, 64, 48, false, [&](int px, int py) { return Blocks(bpp, px, py); });
        Draw(dc, dib, x, 100, 600, 360);
        // The picture extends to the left of x. The first one covers -200 to 100 and so crosses
        // the page's left edge at 0.
        Draw(dc, dib, x, 600, -300, 180);  // mirrored
        // The stretched pictures are 600 wide, which leaves 50 between neighbours.
        x += 650;
      }
    });
    // The mode in the name gives each run its own files. Without a renderer the macro skips and
    // returns from the test at the first mode.
    EXPECT_RENDERS(stream_, 1, "depths" + std::to_string(mode));
  }
}

// The outside colour engine of the package (its data file: mode 2 stretches
// each batch over the full range). Colour settings apply under the driver's
// own colour management (ColorManagement = 2).
TEST_F(GfxImageTest, TheColourEngineMatchesImagesInBatches) {
  // Blue 100..150 in both pictures: the engine's stretch makes it 0..255.
  const TestDib a = MakeDib(24, 8, 4, false, [](int x, int) { return x < 4 ? 0x000064u : 0x000096u; });
  // The upper rows have blue 125 and the lower 150. Neither image alone contains both 125 and 100,
  // which is what makes the shared batch visible in the results.
  const TestDib b = MakeDib(24, 8, 6, false, [](int, int y) { return y < 3 ? 0x00007Du : 0x000096u; });
  const auto job = PrintPage({{vorl::DDMID::ColorManagement, 2}, {vorl::DDMID::ColorEngineMode, 2},
                              {vorl::DDMID::ImageDataMode, 0}},
                             [&](HDC dc) {
    Draw(dc, a, 100, 100, 8, 4);
    Draw(dc, b, 100, 200, 8, 6);  // the same width: the same batch
    // A drawing of another kind sends what waits before it.
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // This rectangle is the mark in the stream that separates the batch of two from the image
    // drawn after it.
    Rectangle(dc, 10, 10, 50, 50);
    SelectObject(dc, old);
    Draw(dc, a, 300, 100, 8, 4);  // matched alone at the page end
  });
  const auto images = vtest::xl::ExtractImages(job.ops);
  ASSERT_EQ(images.size(), 3u);
  // The first batch: a's blue (100 and 150) and b's (125 and 150) stretched together.
  EXPECT_EQ(images[0].rgb(0, 0), 0x000000u);
  // 150 is the top of the batch's range and becomes 255.
  EXPECT_EQ(images[0].rgb(7, 0), 0x0000FFu);
  // Proof of the shared batch: over 100..150 the value 125 becomes 25 * 255 / 50 = 127, or 0x7F.
  // Matched alone, b would range over 125..150 and this pixel would be 0.
  EXPECT_EQ(images[1].rgb(0, 0), 0x00007Fu);
  EXPECT_EQ(images[1].rgb(0, 5), 0x0000FFu);
  EXPECT_EQ(images[2].rgb(0, 0), 0x000000u);
  // Both images of the batch go out before the rectangle drawn after them.
  std::size_t rectangle = 0;
  // Takes the offset of the last such operator. Either one is accepted, since the rectangle is
  // drawn with the DC's pen as well as its brush.
  for (const auto& op : job.ops)
    if (op.op() == vorlgfx::XLOperator::PaintPath || op.op() == vorlgfx::XLOperator::Rectangle) rectangle = op.offset;
  // 0 stands for not found; without this check the comparisons below would be made with no
  // rectangle at all.
  ASSERT_NE(rectangle, 0u);
  EXPECT_LT(images[1].offset, rectangle);
  EXPECT_GT(images[2].offset, rectangle);
}

TEST_F(GfxImageTest, ImagesAndFillsGoThroughTheColourTables) {
  // The built-in table of a 9300 K monitor with gamma 2.2.
  const TestDib dib = MakeDib(24, 16, 4, false, [](int x, int y) { return static_cast<std::uint32_t>(x * 16 << 16 | y * 60 << 8 | 0x40); });
  const auto job = PrintPage({{vorl::DDMID::ColorManagement, 2}, {vorl::DDMID::ColorMatchingMethod, 1},
                              {vorl::DDMID::WhitePoint, 2}, {vorl::DDMID::Gamma, 3}, {vorl::DDMID::ImageDataMode, 0}},
                             [&](HDC dc) {
                               Draw(dc, dib, 100, 100, 16, 4);
                               HBRUSH brush = CreateSolidBrush(RGB(200, 100, 50));
                               HGDIOBJ old = SelectObject(dc, brush);
                               PatBlt(dc, 10, 10, 20, 20, PATCOPY);
                               SelectObject(dc, old);
                               DeleteObject(brush);
                             });
  // The expected colours come from a table built and applied here by the library's own functions.
  // The test thus shows that the settings select this table and that images and fills both pass
  // through it, not that the table's numbers are right.
  vorlgfx::ColorTable table;
  ASSERT_EQ(vorlgfx::BuildBuiltinColorTable(&table, 9300, 22), 0);
  // ApplyColorTable is given one pixel as blue, green, red, the byte order of a DIB; the result is
  // packed back into 0xRRGGBB.
  auto matched = [&](std::uint32_t rgb) {
    const std::uint8_t in[3] = {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                                static_cast<std::uint8_t>(rgb >> 16)};
    std::uint8_t out[3];
    vorlgfx::ApplyColorTable(&table, in, out, 1);
    return std::uint32_t{out[2]} << 16 | std::uint32_t{out[1]} << 8 | out[0];
  };
  const auto images = vtest::xl::ExtractImages(job.ops);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(Mismatches(images[0], [&](int x, int y) { return matched(dib.at(x, y)); }), 0);
  // The same colour as the brush, RGB(200, 100, 50), in the form matched takes.
  const std::uint32_t fill = matched(0xC86432);
  char expected[64];
  std::snprintf(expected, sizeof expected, "SetBrushSource RGBColor=ubyte_array[3](%u,%u,%u)", fill >> 16,
                (fill >> 8) & 255, fill & 255);
  const auto listing = vtest::xl::Listing(job.ops);
  EXPECT_NE(std::find(listing.begin(), listing.end(), expected), listing.end()) << expected;
}

TEST_F(GfxImageTest, AProfileThatCannotBeUsedAsksTheUser) {
  const std::u16string missing = u"c:\\windows\\system32\\spool\\drivers\\color\\missing.icm";
  for (int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer);
    // Each round starts with an empty record, so the count of one box below belongs to this answer
    // alone.
    vplat::clear_message_boxes();
    vplat::answer_message_boxes({answer});
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
    ASSERT_GT(Start(u"Profile", true), 0);
    // The colour settings arrive as the user interface hands them over.
    EditSettings([&](const SettingsView& v) {
      // An ASSERT inside the lambda leaves only the lambda: the test is marked as failed, but
      // EditSettings still writes the block back.
      ASSERT_EQ(v.SetNumber(vorl::DDMID::ColorManagement, 2), SettingStatus::Ok);
      ASSERT_EQ(v.SetNumber(vorl::DDMID::ColorMatchingMethod, 2), SettingStatus::Ok);
      ASSERT_EQ(v.SetNumber(vorl::DDMID::ProfileForTextGraphics, 1), SettingStatus::Ok);
      ASSERT_EQ(v.SetText(vorl::DDMID::TextGraphicsProfile, missing), SettingStatus::Ok);
    });
    const bool page = Page([](HDC dc) { PatBlt(dc, 10, 10, 20, 20, BLACKNESS); });
    // EndDoc is called directly because Finish expects it to succeed, which it need not do after
    // Cancel. It runs even when the page failed, so that the document is ended.
    const bool printed = EndDoc(dc_) > 0;
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(missing), std::u16string::npos);
    // The failure may show at the page or at the end of the document; the job counts as printed
    // only if both succeed.
    EXPECT_EQ(page && printed, answer == IDOK) << "Cancel fails the job";
  }
}

TEST_F(GfxImageTest, NoMemoryForAnImageSendsTheWaitingOnesWithoutTheEngine) {
  const TestDib a = MakeDib(24, 8, 4, false, [](int x, int) { return x < 4 ? 0x000064u : 0x000096u; });
  const auto job = PrintPage({{vorl::DDMID::ColorManagement, 2}, {vorl::DDMID::ColorEngineMode, 2},
                              {vorl::DDMID::ImageDataMode, 0}},
                             [&](HDC dc) {
                               // Waits for the colour engine, as the first image of a batch.
                               Draw(dc, a, 100, 100, 8, 4);
                               // The next image's pixels cannot be had at the first try.
                               vplat::ScopedFailure f("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
                               // Runs while the injected failure is in force; f lasts until the
                               // end of the lambda.
                               Draw(dc, a, 100, 200, 8, 4);
                             });
  const auto images = vtest::xl::ExtractImages(job.ops);
  ASSERT_EQ(images.size(), 2u);
  // Both go as they are: the first without the engine, the second at once.
  EXPECT_EQ(images[0].rgb(0, 0), 0x000064u);
  EXPECT_EQ(images[1].rgb(0, 0), 0x000064u);
  // The two images are told apart by their position, which shows that they keep the order they
  // were drawn in.
  EXPECT_EQ(images[0].cursor_y, 100);
  EXPECT_EQ(images[1].cursor_y, 200);
}

TEST_F(GfxImageTest, AnOverlayOffsetSendsTheWaitingImagesUnderThePageTransformTheyWereDrawnIn) {
  const TestDib a = MakeDib(24, 8, 4, false, [](int x, int) { return x < 4 ? 0x000064u : 0x000096u; });
  const auto job = PrintPage({{vorl::DDMID::ColorManagement, 2}, {vorl::DDMID::ColorEngineMode, 2},
                              {vorl::DDMID::ImageDataMode, 0}},
                             [&](HDC dc) {
                               Draw(dc, a, 100, 100, 8, 4);  // waits for the colour engine
                               // Given while the image above is still waiting, so the escape has
                               // to send it before it moves the origin.
                               std::int32_t offset[2] = {120, 60};
                               ASSERT_EQ(ExtEscape(dc, 0x5004, sizeof offset, reinterpret_cast<LPCSTR>(offset), 0,
                                                   nullptr),
                                         1);
                             });
  const auto images = vtest::xl::ExtractImages(job.ops);
  ASSERT_EQ(images.size(), 1u);
  std::vector<std::size_t> origins;
  for (const auto& op : job.ops)
    if (op.op() == vorlgfx::XLOperator::SetPageOrigin) origins.push_back(op.offset);
  // The page's own origin, then the one moved by the offset: the image went
  // out between the two.
  ASSERT_EQ(origins.size(), 2u);
  // An image's position is read against the page origin in force. Sent after the second
  // SetPageOrigin, it would be printed shifted by the offset.
  EXPECT_GT(images[0].offset, origins[0]);
  EXPECT_LT(images[0].offset, origins[1]);
}

// At the page's end the images that still wait for the colour engine go
// out first; the fonts downloaded for the page are removed after them.
TEST_F(GfxImageTest, APagesWaitingImagesGoOutBeforeItsFontsAreRemoved) {
  const TestDib a = MakeDib(24, 8, 4, false, [](int x, int) { return x < 4 ? 0x000064u : 0x000096u; });
  const auto job = PrintPage({{vorl::DDMID::ColorManagement, 2}, {vorl::DDMID::ColorEngineMode, 2},
                              {vorl::DDMID::ImageDataMode, 0}},
                             [&](HDC dc) {
                               // A negative height asks for the height of the characters instead
                               // of the cell. The text makes the job download a font, which the
                               // page has to remove at its end.
                               HFONT f = CreateFontW(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                                     u"DejaVu Sans");
                               HGDIOBJ old = SelectObject(dc, f);
                               TextOutW(dc, 100, 400, u"Font", 4);
                               SelectObject(dc, old);
                               DeleteObject(f);
                               // The last drawing of the page, so nothing else sends it before the
                               // page ends.
                               Draw(dc, a, 100, 100, 8, 4);  // waits for the colour engine
                             });
  const auto images = vtest::xl::ExtractImages(job.ops);
  ASSERT_EQ(images.size(), 1u);
  std::size_t removed = 0;
  // Keeps the first removal only: an image in front of that one is in front of every later one
  // too.
  for (const auto& op : job.ops)
    if (op.op() == vorlgfx::XLOperator::RemoveFont && !removed) removed = op.offset;
  ASSERT_NE(removed, 0u) << "the page's font is removed at its end";
  EXPECT_LT(images[0].offset, removed);
}

// A packed DIB of an 8 x 8 pattern of 24 bits: a checkerboard of two colours.
std::vector<std::uint8_t> PackedPattern() {
  // Cells of 2 x 2 pixels in two colours. At 24 bits there is no colour table, so the packed form
  // is the header followed directly by the pixels, as CreateDIBPatternBrushPt expects: 40 bytes
  // and 8 rows of 24.
  const TestDib d = MakeDib(24, 8, 8, false, [](int x, int y) { return (x / 2 + y / 2) % 2 ? 0x2060C0u : 0xF0D020u; });
  std::vector<std::uint8_t> packed(d.info);
  packed.insert(packed.end(), d.bits.begin(), d.bits.end());
  return packed;
}

TEST_F(GfxImageTest, HatchAndPatternBrushesOverImages) {
  const TestDib photo = MakeDib(24, 120, 80, false, Photo);
  const auto pattern = PackedPattern();
  const auto job = PrintPage({}, [&](HDC dc) {
    Draw(dc, photo, 200, 200, 1200, 800);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
    HGDIOBJ old = SelectObject(dc, hatch);
    Rectangle(dc, 300, 300, 1100, 900);
    // The image combined with the brush under the ROP: source AND pattern.
    HBRUSH dib = CreateDIBPatternBrushPt(pattern.data(), DIB_RGB_COLORS);
    // Selecting the pattern brush takes the hatch out of the DC; once the old brush is back as
    // well, both can be deleted.
    SelectObject(dc, dib);
    Draw(dc, photo, 1500, 200, 600, 400, MERGECOPY);
    SelectObject(dc, old);
    DeleteObject(hatch);
    DeleteObject(dib);
  });
  const auto images = vtest::xl::ExtractImages(job.ops);
  ASSERT_EQ(images.size(), 2u);
  for (const auto& im : images) EXPECT_EQ(im.error, "");
  // In the stream: the image, then the hatch as a one-bit pattern and the
  // rectangle filled with it; then the pattern brush and the ROP of the
  // second image before it.
  std::vector<std::string> steps;
  for (const auto& op : job.ops) {
    switch (op.op()) {
      case vorlgfx::XLOperator::BeginImage:
      case vorlgfx::XLOperator::BeginRastPattern:
      case vorlgfx::XLOperator::Rectangle:
        steps.push_back(op.name());
        break;
      case vorlgfx::XLOperator::SetROP:
        steps.push_back(op.str());
        break;
      case vorlgfx::XLOperator::SetBrushSource:
        // Only brushes that refer to a pattern count as steps; a solid or empty brush source is
        // passed over.
        if (op.has(vorlgfx::XLAttribute::PatternSelectID)) steps.push_back("pattern brush");
        break;
      default:
        break;
    }
  }
  // The numbers are the index bytes of the GDI ROPs: 204 is SRCCOPY (0xCC) for the first image,
  // 240 is PATCOPY (0xF0) for the hatched rectangle, 192 is MERGECOPY (0xC0) for the second image.
  const std::vector<std::string> expected = {"SetROP ROP3=ubyte(204)", "BeginImage", "SetROP ROP3=ubyte(240)",
                                             "BeginRastPattern", "pattern brush", "Rectangle",
                                             "SetROP ROP3=ubyte(192)", "BeginRastPattern", "pattern brush",
                                             "BeginImage"};
  EXPECT_EQ(steps, expected);
  // Stands last because a missing renderer skips the test and returns at this point; the checks of
  // the stream have been made by then.
  EXPECT_RENDERS(stream_, 1, "brushes_over_images");
}

// The print runner's documents: every picture decodes and the job renders.
class RunnerDocumentTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The machine is closed before the directory it lives in is removed.
  void TearDown() override {
    vplat::close_machine();
    std::filesystem::remove_all(root_);
  }
  // The process id and the document's name keep runs side by side out of each other's files. gtest
  // sets the parameter before it constructs the fixture, so GetParam may be used here.
  std::filesystem::path root_ = std::filesystem::temp_directory_path() /
                                ("vorl-images-" + std::to_string(::getpid()) + "-" + GetParam());
};

TEST_P(RunnerDocumentTest, PicturesDecodeAndTheJobRenders) {
  // Clears what an earlier run with the same process id may have left behind.
  std::filesystem::remove_all(root_);
  runner::Options options;
  options.package = VORLGFX_TEST_PACKAGE;
  options.machine = root_ / "machine";
  options.output = root_ / "job.prn";
  options.document = std::string(VORL_DOCUMENTS) + "/" + GetParam() + ".json";
  std::ostringstream out, err;
  // An ASSERT, since the rest reads the job file this call writes; on failure both texts of the
  // runner are shown.
  ASSERT_EQ(runner::run(options, out, err), 0) << out.str() << err.str();
  std::ifstream in(options.output, std::ios::binary);
  const auto bytes = vtest::ReadAllBytes(in);
  const auto decoded = vtest::xl::DecodeJob(bytes);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const auto images = vtest::xl::ExtractImages(decoded.job.ops);
  ASSERT_FALSE(images.empty());
  for (const auto& im : images) EXPECT_EQ(im.error, "") << "image at byte " << im.offset;
  // Only this document has a fixed set of pictures to compare; for the other it is enough that
  // each one decodes.
  if (std::string(GetParam()) == "images") {
    // The first page's pictures, 1 to 32 bits: indexed up to 8 bits, RGB above.
    ASSERT_GE(images.size(), 6u);
    // Each row is mapping, bits and components. The last three are alike because 16, 24 and 32
    // bits all go out as 8-bit RGB.
    const int expected[6][3] = {{1, 1, 1}, {1, 4, 1}, {1, 8, 1}, {0, 8, 3}, {0, 8, 3}, {0, 8, 3}};
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(images[static_cast<std::size_t>(i)].mapping, expected[i][0]);
      EXPECT_EQ(images[static_cast<std::size_t>(i)].bits, expected[i][1]);
      EXPECT_EQ(images[static_cast<std::size_t>(i)].components, expected[i][2]);
    }
  }
  // Comes after the decoding checks, so those are made even where no renderer is installed.
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  // No page count is passed, unlike in the fixture's Render; the exit status alone decides.
  const std::string render = "'" + RenderTool().string() + "' '" + options.output.string() + "' '" +
                             (root_ / "pages").string() + "' 50 > '" + (root_ / "render.log").string() + "' 2>&1";
  EXPECT_EQ(std::system(render.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Documents, RunnerDocumentTest, ::testing::Values("sample", "images"));

}  // namespace
