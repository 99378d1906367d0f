// Image coding against its baselines. JPEG: a photograph-like band of
// 1200 x 800 RGB pixels coded by the driver's band coder (libjpeg with the
// destination that writes 4096-byte buffers into the image state's
// temporary file and the read-back over the band) against bare
// libjpeg-turbo with the same parameters into memory. Rows: the run-length
// and delta-row coders over the rows of a 2400 x 1000 picture against a
// memcpy of the same bytes. Compare the time per iteration; the counter
// bytes_per_second is the throughput over the raw pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/jpeg_band.h"
#include "image/row_codes.h"
#include "temp_machine.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

using namespace vorlgfx;

constexpr std::uint32_t kBandWidth = 1200, kBandRows = 800;
constexpr std::uint32_t kRowWidth = 2400, kRows = 1000;

// Gradients, a soft spot, fine texture: what photographs give a coder.
std::vector<std::uint8_t> Photo(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px(std::size_t{w} * h * 3);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = std::hypot(x - w / 2.0, y - h / 2.0) / w;
        const double v = 40 + 150.0 * x / w + 30 * c + 40 * std::cos(6 * d) + 12 * std::sin(0.9 * x) * std::cos(0.7 * y);
        px[(std::size_t{y} * w + x) * 3 + static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(std::min(255.0, std::max(0.0, v)));
      }
  return px;
}

// Rows of a drawing: flat areas and edges, one row changing a little from the next.
std::vector<std::uint8_t> Drawing(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px(std::size_t{w} * h * 3);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        px[(std::size_t{y} * w + x) * 3 + static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(((x / 40 + y / 30) % 5) * 50 + c * ((x + y) % 97 == 0 ? 7 : 0));
  return px;
}

void BandJpeg(benchmark::State& state) {
  vplat::testing::TempMachine machine;
  ImageTempFile file;
  const auto source = Photo(kBandWidth, kBandRows);
  std::vector<std::uint8_t> band(source.size());
  for (auto _ : state) {
    state.PauseTiming();
    band = source;
    ImageInfo info;
    info.source_kind = 2;
    info.format = kImageFormatRgb;
    info.byte_count = static_cast<std::uint32_t>(source.size());
    JpegBand b = ImageBand(info, kBandWidth, kBandRows, &file, 4, 0xCC);
    state.ResumeTiming();
    if (CompressBandJpeg(b, band.data()) != kJpegCoded) state.SkipWithError("the band was not coded");
    benchmark::DoNotOptimize(band.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BandJpeg)->Unit(benchmark::kMillisecond);

void BareLibjpeg(benchmark::State& state) {
  const auto source = Photo(kBandWidth, kBandRows);
  for (auto _ : state) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = kBandWidth;
    c.image_height = kBandRows;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    c.dct_method = JDCT_IFAST;
    jpeg_set_quality(&c, kJpegQuality, TRUE);
    jpeg_start_compress(&c, TRUE);
    for (std::uint32_t y = 0; y < kBandRows; ++y) {
      JSAMPROW row = const_cast<JSAMPROW>(source.data() + std::size_t{y} * kBandWidth * 3);
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BareLibjpeg)->Unit(benchmark::kMillisecond);

void RowsRle(benchmark::State& state) {
  const auto px = Drawing(kRowWidth, kRows);
  const std::size_t row = std::size_t{kRowWidth} * 3;
  std::vector<std::uint8_t> out(kRows * (RleRowBound(row) + 2));
  const std::uint8_t pad_code[2] = {0xFF, 0x00};
  for (auto _ : state) {
    std::uint8_t* end = out.data();
    for (std::uint32_t y = 0; y < kRows; ++y)
      end = AppendRleRow(end, std::span(px.data() + y * row, row), pad_code);
    benchmark::DoNotOptimize(end);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * px.size()));
}
BENCHMARK(RowsRle)->Unit(benchmark::kMillisecond);

void RowsDelta(benchmark::State& state) {
  const auto px = Drawing(kRowWidth, kRows);
  const std::size_t row = std::size_t{kRowWidth} * 3;
  std::vector<std::uint8_t> out(kRows * DeltaRowBound(row)), seed(row);
  for (auto _ : state) {
    std::fill(seed.begin(), seed.end(), 0);
    std::uint8_t* end = out.data();
    for (std::uint32_t y = 0; y < kRows; ++y) end = AppendDeltaRow(end, std::span(px.data() + y * row, row), seed);
    benchmark::DoNotOptimize(end);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * px.size()));
}
BENCHMARK(RowsDelta)->Unit(benchmark::kMillisecond);

// Red and blue exchanged in place over the same picture, against the memcpy below.
void RowsSwapRedBlue(benchmark::State& state) {
  auto px = Drawing(kRowWidth, kRows);
  for (auto _ : state) {
    SwapRedBlue(px.data(), kRowWidth, kRows);
    benchmark::DoNotOptimize(px.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * px.size()));
}
BENCHMARK(RowsSwapRedBlue)->Unit(benchmark::kMillisecond);

void RowsMemcpy(benchmark::State& state) {
  const auto px = Drawing(kRowWidth, kRows);
  std::vector<std::uint8_t> out(px.size());
  for (auto _ : state) {
    std::memcpy(out.data(), px.data(), px.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * px.size()));
}
BENCHMARK(RowsMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace
