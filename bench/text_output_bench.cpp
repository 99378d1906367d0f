// Text output per glyph with a warm downloaded-font cache: a line of 40
// glyphs of DejaVu Sans whose font and glyphs are already in the printer
// goes through the cache look-ups, the escapements and the text setters and
// Text operator, as the text pipeline writes a run. The baseline is the bare
// Text operator with the same codes and escapements, written alone: the
// counter "x_text_operator" is the warm path's time over the baseline's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "fonts/font_download.h"
#include "text/text_out.h"
#include "xl/xl_ops.h"

namespace {

using namespace vorlgfx;

class CountingSink : public XLByteSink {
 public:
  bool Write(const std::uint8_t*, std::size_t size) override {
    bytes += size;
    return true;
  }
  std::size_t bytes = 0;
};

constexpr std::size_t kRunGlyphs = 40;

struct Line {
  std::vector<std::uint8_t> file;
  TrueTypeFont font;
  std::vector<GLYPHPOS> glyphs;
  TextAttributes text;
};

Line MakeLine() {
  Line l;
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  l.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  (void)ReadTrueTypeTables(l.file, u"DejaVu Sans", l.font);
  for (std::size_t i = 0; i < kRunGlyphs; ++i)
    l.glyphs.push_back(GLYPHPOS{static_cast<HGLYPH>(36 + (i * 7) % 52), nullptr,
                                POINTL{static_cast<LONG>(236 + 31 * i), 400}});
  BuildTrueTypeFontName(u"DejaVu Sans", false, false, 0x1234, l.text);
  l.text.char_size = 100.0f;
  return l;
}

// The warm path of one run: font and glyphs found in the cache, codes,
// escapements, setters (unchanged: skipped) and Text.
bool WarmRun(DownloadContext& ctx, Line& l, std::vector<std::uint16_t>& codes) {
  if (EnsureFontDownloaded(ctx, FontKind::TrueType, l.text, l.glyphs.size(), &l.font) != 0 ||
      EnsureGlyphsDownloaded(ctx, nullptr, FontKind::TrueType, l.text, &l.font, l.glyphs, codes) != 0)
    return false;
  const Escapements e = ComputeEscapements(l.glyphs, 0, SO_HORIZONTAL);
  const std::span<const std::uint8_t> name(reinterpret_cast<const std::uint8_t*>(l.text.font_name),
                                           std::strlen(l.text.font_name));
  XLWriter& w = ctx.writer;
  return XLSetCharBoldValue(w, 0) == 0 && XLSetCharShear(w, 0, 0) == 0 && XLSetCharScale(w, 1, 1) == 0 &&
         XLSetCharSubMode(w, XLCharSubMode::NoSubstitution) == 0 &&
         XLSetCharAttributes(w, XLWritingMode::Horizontal) == 0 && XLSetFont(w, name, 100.0f, 590) == 0 &&
         XLSetCursor(w, l.glyphs.front().ptl) == 0 && XLSetCharAngle(w, 0) == 0 &&
         XLText(w, codes, e.x.data(), nullptr) == 0;
}

template <typename F>
double NanosecondsPerCall(F&& f) {
  constexpr int kRounds = 100000;
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < kRounds; ++k) benchmark::DoNotOptimize(f());
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kRounds;
}

double BaselineNanosecondsPerRun(Line& l) {
  CountingSink sink;
  XLWriter w;
  XLAttachSink(w, &sink);
  std::vector<std::uint16_t> codes(kRunGlyphs);
  for (std::size_t i = 0; i < kRunGlyphs; ++i) codes[i] = static_cast<std::uint16_t>(i);
  const Escapements e = ComputeEscapements(l.glyphs, 0, SO_HORIZONTAL);
  return NanosecondsPerCall([&] { return XLText(w, codes, e.x.data(), nullptr); });
}

void BM_TextPerGlyphWarmCache(benchmark::State& state) {
  Line l = MakeLine();
  if (l.font.num_glyphs == 0) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  CountingSink sink;
  XLWriter w;
  XLAttachSink(w, &sink);
  ResetXLStateCache(w.cache);
  DownloadedFontCache cache;
  DownloadContext ctx{w, cache};
  std::vector<std::uint16_t> codes(kRunGlyphs);
  if (!WarmRun(ctx, l, codes)) {  // the first run downloads the font and its glyphs
    state.SkipWithError("the first run failed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(WarmRun(ctx, l, codes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRunGlyphs));
  const double warm = NanosecondsPerCall([&] { return WarmRun(ctx, l, codes); });
  const double baseline = BaselineNanosecondsPerRun(l);
  state.counters["ns_per_glyph"] = warm / kRunGlyphs;
  state.counters["x_text_operator"] = warm / baseline;
}
BENCHMARK(BM_TextPerGlyphWarmCache)->Unit(benchmark::kMicrosecond);

}  // namespace
