// JPEG bands: which bands are coded, the code decoded back with libjpeg
// (through the test decoder) within a stated error, and the failures of the
// temporary file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "image/jpeg_band.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "xl_image.h"

namespace {

using namespace vorlgfx;

// A picture as photographs are: gradients, a soft spot and some fine texture.
std::vector<std::uint8_t> Smooth(std::uint32_t w, std::uint32_t h, int components) {
  // The width is widened to size_t first, so the whole product is computed in size_t and not in 32
  // bits.
  std::vector<std::uint8_t> px(std::size_t{w} * h * static_cast<std::size_t>(components));
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c) {
        // The distance from the centre as a share of the width; dividing by 2.0 makes the
        // subtraction a double one, so pixels left of the centre give negative values instead of
        // wrapping.
        const double d = std::hypot(x - w / 2.0, y - h / 2.0) / w;
        // The terms bound v between 40 - 40 - 12 = -12 and 40 + 150 + 60 + 40 + 12 = 302. It is
        // therefore clamped below, because converting a double outside 0 to 255 to a byte is
        // undefined.
        const double v = 40 + 150.0 * x / w + 30 * c + 40 * std::cos(6 * d) + 12 * std::sin(0.9 * x) * std::cos(0.7 * y);
        px[(std::size_t{y} * w + x) * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
      }
  return px;
}

// Keeps an ImageInfo next to the band made from it. Coding gets only the band, yet the tests read
// the new format, mark and byte count from info, so band refers back to info. A copied Band would
// still report into the info of the one it was copied from.
struct Band {
  ImageInfo info;
  JpegBand band;
  Band(ImageTempFile* file, std::uint32_t w, std::uint32_t h, std::uint8_t format) {
    info.source_kind = 2;
    info.format = format;
    // Rows are counted without padding: 20 x 20 RGB pixels are 1200 bytes, 32 x 32 gray ones 1024.
    info.byte_count = w * h * (format == kImageFormatRgb ? 3 : 1);
    band = ImageBand(info, w, h, file, 4, 0xCC);
  }
};

// Only the choice is tested here; no pixels are handed over and nothing is coded.
TEST(JpegBand, OnlyLargeRgbAndGrayCopyBandsAreCoded) {
  ImageTempFile file;
  struct Case {
    const char* what;
    std::uint32_t w, h;
    std::uint8_t format;
    bool from_source;
    std::uint8_t rop;
    int method;
  };
  // The first cases close in on the size limit: 20 x 17 x 3 = 1020 bytes is refused and 32 x 32 =
  // 1024 is taken. The refused 64 x 64 bands are far above it, so it is their format, origin or
  // raster operation that refuses them.
  const Case cases[] = {
      {"24-bit band of 1200 bytes", 20, 20, kImageFormatRgb, true, 0xCC, kBandMethodJpeg},
      {"24-bit band of 1020 raw bytes", 20, 17, kImageFormatRgb, true, 0xCC, 0},
      {"8-bit gray band of 1024 bytes", 32, 32, kImageFormatGray, true, 0xCC, kBandMethodJpeg},
      {"8-bit indexed gray band", 32, 32, kImageFormatIndexedGray, true, 0xCC, kBandMethodJpeg},
      {"8-bit indexed band", 64, 64, kImageFormatIndexed, true, 0xCC, 0},
      {"not from a source surface", 64, 64, kImageFormatRgb, false, 0xCC, 0},
      {"not SRCCOPY", 64, 64, kImageFormatRgb, true, 0x66, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Band b(&file, c.w, c.h, c.format);
    if (c.format == kImageFormatIndexed) b.band.bits = 8;
    // These replace what ImageBand filled in, so one case can differ from a codable band in a
    // single property.
    b.band.from_source = c.from_source;
    b.band.rop3 = c.rop;
    EXPECT_EQ(SelectBandCompression(b.band), c.method);
  }
}

// Mean and largest absolute difference of two equally long pixel runs.
void Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, double& mean, int& worst) {
  // b must be at least as long as a, since a's length drives the loop, and a must not be empty,
  // since the mean divides by its size.
  double sum = 0;
  worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int d = std::abs(int(a[i]) - int(b[i]));
    sum += d;
    worst = std::max(worst, d);
  }
  mean = sum / static_cast<double>(a.size());
}

TEST(JpegBand, CodedBandsDecodeBackWithinTheStatedError) {
  vplat::testing::TempMachine machine;
  ImageTempFile file;
  for (std::uint8_t format : {kImageFormatRgb, kImageFormatGray}) {
    SCOPED_TRACE(int(format));
    const int components = format == kImageFormatRgb ? 3 : 1;
    // Wide enough that the code spans several 4096-byte buffers.
    const std::uint32_t w = 400, h = 160;
    const auto source = Smooth(w, h, components);
    // The coder writes its result over the pixels it is given, so the source is kept apart for the
    // comparison.
    auto pixels = source;
    Band b(&file, w, h, format);
    ASSERT_EQ(CompressBandJpeg(b.band, pixels.data()), kJpegCoded);
    EXPECT_EQ(b.info.format, kImageFormatJpeg);
    EXPECT_EQ(b.info.jpeg_mark, kJpegMarkSent);
    // This must hold before decoding: the byte count is used below to cut a span out of pixels,
    // which is only as long as the source.
    ASSERT_LT(b.info.byte_count, source.size());
    EXPECT_GT(b.info.byte_count, kJpegBufferBytes);
    std::uint32_t dw = 0, dh = 0;
    int dc = 0;
    std::vector<std::uint8_t> decoded;
    std::string error;
    // Just the first byte_count bytes are code; what follows them in pixels is no part of the JPEG
    // stream.
    ASSERT_TRUE(vtest::xl::DecodeJpeg(std::span(pixels).first(b.info.byte_count), dw, dh, dc, decoded, error)) << error;
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    EXPECT_EQ(dc, components);
    double mean = 0;
    int worst = 0;
    Compare(source, decoded, mean, worst);
    // Quality 83 on such pictures: on average within 2 levels of the
    // source, nowhere more than 16.
    EXPECT_LE(mean, 2.0);
    // The mean alone could hide a few badly wrong pixels, so the largest difference has its own
    // limit.
    EXPECT_LE(worst, 16);
  }
}

TEST(JpegBand, NoiseThatDoesNotShrinkGoesAsRows) {
  vplat::testing::TempMachine machine;
  ImageTempFile file;
  // Gray noise just above the smallest coded size, in rows of 9 pixels
  // (two 8 x 8 blocks each): its code with the tables is larger than the band.
  const std::uint32_t w = 9, h = 120;
  // 9 x 120 = 1080 bytes. Padded to whole blocks that is 2 x 15 = 30 blocks, or 1920 samples to
  // code for 1080 pixels.
  std::vector<std::uint8_t> pixels(std::size_t{w} * h);
  // A fixed seed gives the same noise in each run.
  std::srand(3);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(std::rand());
  const auto before = pixels;
  Band b(&file, w, h, kImageFormatGray);
  // This result promises that nothing has changed: format, mark, byte count and pixels are all as
  // before, so the caller can send the band as rows.
  EXPECT_EQ(CompressBandJpeg(b.band, pixels.data()), kJpegNotSmaller);
  EXPECT_EQ(b.info.format, kImageFormatGray);
  EXPECT_EQ(b.info.jpeg_mark, kJpegMarkNone);
  EXPECT_EQ(b.info.byte_count, w * h);
  EXPECT_EQ(pixels, before) << "the raw band must stay for the rows";
}

// Each block makes its own ImageTempFile and its own failure, so neither a broken file nor an
// armed failure carries over into the next. The band is 100 x 50 x 3 = 15000 bytes, well above the
// size limit.
TEST(JpegBand, FileFailuresSayWhetherRowsCanStillGo) {
  vplat::testing::TempMachine machine;
  const auto source = Smooth(100, 50, 3);
  {
    SCOPED_TRACE("no temporary file");
    ImageTempFile file;
    vplat::ScopedFailure f("CreateFileW");
    auto pixels = source;
    Band b(&file, 100, 50, kImageFormatRgb);
    EXPECT_EQ(CompressBandJpeg(b.band, pixels.data()), kJpegUnavailable);
    // Rows can still go only if the raw pixels survive, so they are compared as well as the
    // result.
    EXPECT_EQ(pixels, source);
  }
  {
    SCOPED_TRACE("a buffer that cannot be written");
    ImageTempFile file;
    vplat::ScopedFailure f("WriteFile");
    auto pixels = source;
    Band b(&file, 100, 50, kImageFormatRgb);
    EXPECT_EQ(CompressBandJpeg(b.band, pixels.data()), kJpegUnavailable);
    EXPECT_EQ(pixels, source);
    EXPECT_EQ(b.info.jpeg_mark, kJpegMarkNone);
  }
  {
    SCOPED_TRACE("the code cannot be read back");
    ImageTempFile file;
    vplat::ScopedFailure f("ReadFile");
    auto pixels = source;
    Band b(&file, 100, 50, kImageFormatRgb);
    const int r = CompressBandJpeg(b.band, pixels.data());
    EXPECT_EQ(r, kJpegReadBackFailed);
    // The result carries the kJpegImageFailed bit, so a caller can test for a lost image by mask.
    // Unlike in the two cases above, the pixels are not compared, as the raw band is not promised
    // any more.
    EXPECT_TRUE(r & kJpegImageFailed);
  }
  {
    SCOPED_TRACE("missing arguments");
    ImageTempFile file;
    Band b(&file, 100, 50, kImageFormatRgb);
    // byte_count is a pointer in the band, the place where the coded length is reported; without
    // it coding is refused.
    b.band.byte_count = nullptr;
    auto pixels = source;
    EXPECT_EQ(CompressBandJpeg(b.band, pixels.data()), kJpegMissingArguments);
  }
}

TEST(JpegBand, TheTemporaryFileGoesWithTheState) {
  vplat::testing::TempMachine machine;
  WCHAR dir[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, dir), 0u);
  // GetTempPathW ends the path with a backslash, so the pattern can follow directly.
  const std::u16string pattern = std::u16string(dir) + u"KVP*";
  auto count = [&] {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    // FindFirstFileW has already delivered the first match, so counting starts at one.
    int n = 1;
    while (FindNextFileW(h, &fd)) ++n;
    FindClose(h);
    return n;
  };
  {
    ImageTempFile file;
    auto pixels = Smooth(64, 64, 3);
    Band b(&file, 64, 64, kImageFormatRgb);
    ASSERT_EQ(CompressBandJpeg(b.band, pixels.data()), kJpegCoded);
    // The file outlives the coding call and stays as long as its ImageTempFile; leaving the block
    // destroys that object, and the count after it must be zero.
    EXPECT_EQ(count(), 1);
  }
  EXPECT_EQ(count(), 0);
}

}  // namespace
