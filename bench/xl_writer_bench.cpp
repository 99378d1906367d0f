// The PCL XL stream writer on a path-heavy page, the page's point runs
// alone, and the state cache's skip path, each beside a plain memcpy of the
// same number of output bytes.
// The counter "x_memcpy" is the writer's time over memcpy's: the ratio to
// beat down.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

#include "xl/xl_ops.h"

namespace {

using namespace vorlgfx;

class VectorSink : public XLByteSink {
 public:
  bool Write(const std::uint8_t* data, std::size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  std::vector<std::uint8_t> bytes;
};

// Nanoseconds of one memcpy of `size` bytes, averaged over many.
double MemcpyNanoseconds(std::size_t size) {
  std::vector<std::uint8_t> from(size, 0x5A), to(size);
  const int rounds = static_cast<int>(std::max<std::size_t>(16, (64u << 20) / std::max<std::size_t>(size, 1)));
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < rounds; ++k) {
    std::memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / rounds;
}

// Polylines and Bezier curves as a page of vector art at 1200 dpi gives them:
// mostly short steps, some long ones, now and then a point far off the page.
struct PathPage {
  std::vector<std::vector<POINTL>> polylines;
  std::vector<std::vector<POINTL>> curves;
};

PathPage MakePage(std::size_t points) {
  PathPage page;
  std::uint32_t s = 12345;
  auto next = [&] {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  };
  auto step = [&](std::int32_t limit) { return static_cast<LONG>(next() % (2 * limit + 1)) - limit; };
  std::size_t made = 0;
  while (made < points) {
    std::vector<POINTL> line, curve;
    POINTL p{static_cast<LONG>(next() % 9600), static_cast<LONG>(next() % 13200)};
    for (int k = 0; k < 500; ++k) {
      const int kind = static_cast<int>(next() % 64);
      if (kind == 0) {
        // A point far off the page; the next one comes back.
        line.push_back({p.x + step(100000), p.y + step(100000)});
        continue;
      }
      p.x = std::clamp<LONG>(p.x + (kind < 8 ? step(3000) : step(100)), 0, 9600);
      p.y = std::clamp<LONG>(p.y + (kind < 8 ? step(3000) : step(100)), 0, 13200);
      line.push_back(p);
    }
    for (int k = 0; k < 300; ++k) {
      p.x += step(60);
      p.y += step(60);
      curve.push_back(p);
    }
    made += line.size() + curve.size();
    page.polylines.push_back(std::move(line));
    page.curves.push_back(std::move(curve));
  }
  return page;
}

int WritePathPage(XLWriter& w, const PathPage& page) {
  ResetXLStateCache(w.cache);
  int r = XLSetClipToPage(w) | XLSetPenRGB(w, 0, 0, 0) | XLSetBrushNull(w) | XLSetPenWidth(w, 4);
  for (std::size_t k = 0; k < page.polylines.size(); ++k) {
    POINTL current = page.polylines[k][0];
    r |= XLNewPath(w) | XLSetCursor(w, current) |
         XLLinePathPoints(w, std::span(page.polylines[k]).subspan(1), current);
    r |= XLBezierPathPoints(w, page.curves[k], current) | XLPaintPath(w);
  }
  return r;
}

void BM_PathHeavyPage(benchmark::State& state) {
  const PathPage page = MakePage(static_cast<std::size_t>(state.range(0)));
  VectorSink sink;
  XLWriter w;
  XLAttachSink(w, &sink);
  std::size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    sink.bytes.clear();
    if (WritePathPage(w, page) != 0) state.SkipWithError("write failed");
    bytes = sink.bytes.size();
    benchmark::DoNotOptimize(sink.bytes.data());
  }
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["page_bytes"] = static_cast<double>(bytes);
  state.counters["x_memcpy"] = spent.count() / static_cast<double>(state.iterations()) / MemcpyNanoseconds(bytes);
}
BENCHMARK(BM_PathHeavyPage)->Arg(5000)->Arg(50000);

// The point runs of the same page alone, built as the path operators build
// them, into one buffer a path: a point that fits no run becomes the origin
// of the next (a line) or has its segment's range reduced (a curve).
// "ns_per_point" is the time per point sent; "x_memcpy" compares with a
// memcpy of the bytes sent ("run_bytes"). A curve run's points after its
// last whole segment are packed and sent again with the next run, so the
// builder writes "packed_bytes", a little more.
struct RunBytes {
  std::size_t sent = 0, packed = 0;
};

RunBytes BuildRuns(std::span<const POINTL> points, bool bezier) {
  XLPointScale scale;
  XLPointBuffer buffer;
  POINTL current = points[0];
  RunBytes bytes;
  bool moved = false;
  while (!points.empty()) {
    XLPointRun run = BuildXLPointRun(points, scale, &current, true, bezier, buffer);
    const int taken = bezier ? run.length - run.length % 3 : run.length;
    if (taken <= 0) {
      if (moved) return {};
      moved = true;
      scale = XLPointScale{};
      if (bezier) {
        POINTL segment[3] = {points[0], points[1], points[2]};
        ComputeXLPointScale(3, segment, scale);
      } else {
        scale.offset_x = points[0].x;
        scale.offset_y = points[0].y;
      }
      continue;
    }
    moved = false;
    bytes.sent += static_cast<std::size_t>(taken) * run.bytes_per_point;
    bytes.packed += run.byte_size();
    benchmark::DoNotOptimize(run.bytes);
    points = points.subspan(static_cast<std::size_t>(taken));
  }
  return bytes;
}

void BM_PointRuns(benchmark::State& state) {
  const PathPage page = MakePage(static_cast<std::size_t>(state.range(0)));
  std::size_t points = 0;
  for (std::size_t k = 0; k < page.polylines.size(); ++k) points += page.polylines[k].size() + page.curves[k].size();
  RunBytes bytes;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    bytes = {};
    bool failed = false;
    for (std::size_t k = 0; k < page.polylines.size(); ++k) {
      for (const RunBytes b : {BuildRuns(page.polylines[k], false), BuildRuns(page.curves[k], true)}) {
        failed |= b.sent == 0;
        bytes.sent += b.sent;
        bytes.packed += b.packed;
      }
    }
    if (failed) state.SkipWithError("a point fitted no run");
  }
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  const double per_page = spent.count() / static_cast<double>(state.iterations());
  state.counters["run_bytes"] = static_cast<double>(bytes.sent);
  state.counters["packed_bytes"] = static_cast<double>(bytes.packed);
  state.counters["ns_per_point"] = per_page / static_cast<double>(points);
  state.counters["x_memcpy"] = per_page / MemcpyNanoseconds(bytes.sent);
}
BENCHMARK(BM_PointRuns)->Arg(5000)->Arg(50000);

// Every state setter with the state already in effect: comparisons only.
struct SkipState {
  std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(768, 0x40);
  std::vector<std::uint8_t> raster = std::vector<std::uint8_t>(192, 0x33);
  std::vector<std::uint16_t> dash = std::vector<std::uint16_t>(20, 7);
  XLRasterPattern pattern;
  SkipState() {
    pattern.color_space = XLColorSpace::RGB;
    pattern.palette = palette;
    pattern.mapping = XLColorMapping::Indexed;
    pattern.depth = XLColorDepth::Bits8;
    pattern.source_width = 48;
    pattern.source_height = 4;
    pattern.dest_width = 48;
    pattern.dest_height = 4;
    pattern.raster = raster;
  }
};

int SetAllState(XLWriter& w, const SkipState& s) {
  return XLSetROP(w, 0xF0) | XLSetPaintTxMode(w, XLTxMode::Opaque) | XLSetSourceTxMode(w, XLTxMode::Opaque) |
         XLSetFillMode(w, XLFillMode::EvenOdd) | XLSetLineCap(w, XLLineCap::Round) |
         XLSetLineJoin(w, XLLineJoin::Round) | XLSetMiterLimit(w, 10.0f) | XLSetPenWidth(w, 5) |
         XLSetLineDash(w, s.dash, 0) | XLSetClipMode(w, XLFillMode::NonZeroWinding) | XLSetPenRGB(w, 1, 2, 3) |
         XLSetBrushPattern(w, s.pattern) |
         XLSetColorSpacePalette(w, XLColorSpace::RGB, XLColorDepth::Bits8, s.palette, XLColorDepth::Bits8) |
         XLSetClipRectangle(w, XLClipRegion::Interior, 0, 0, 4800, 6600);
}

void BM_StateCacheSkip(benchmark::State& state) {
  const SkipState s;
  VectorSink sink;
  XLWriter w;
  XLAttachSink(w, &sink);
  ResetXLStateCache(w.cache);
  // Twice: the pattern's colour space makes the pen set before it write once more.
  if ((SetAllState(w, s) | SetAllState(w, s)) != 0) state.SkipWithError("write failed");
  const std::size_t written_once = sink.bytes.size();  // what the setters write when state changes
  sink.bytes.clear();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(SetAllState(w, s));
  }
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  if (!sink.bytes.empty()) state.SkipWithError("a repeated setter wrote");
  state.counters["bytes_if_written"] = static_cast<double>(written_once);
  state.counters["x_memcpy"] =
      spent.count() / static_cast<double>(state.iterations()) / MemcpyNanoseconds(written_once);
}
BENCHMARK(BM_StateCacheSkip);

void BM_Memcpy(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> from(size, 0x5A), to(size);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Memcpy)->Arg(4096)->Arg(65536)->Arg(1 << 20);

}  // namespace
