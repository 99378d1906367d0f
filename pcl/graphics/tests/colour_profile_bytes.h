// Colour profiles for tests, put together from their fields in the
// published layout (big-endian): the header with its class, colour space
// and connection space, the tag table, and the tag types the reader knows.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "byte_compare.h"
#include "vplat/bytes.h"

namespace colourtest {

using vtest::Bytes;

inline void Sig(vbytes::ByteWriter& w, const std::string& four) { w.text(four.substr(0, 4)); }

inline std::uint32_t S15(double v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536))); }

inline Bytes XyzTag(double x, double y, double z) {
  vbytes::ByteWriter w;
  Sig(w, "XYZ ");
  w.u32be(0).u32be(S15(x)).u32be(S15(y)).u32be(S15(z));
  return w.take();
}

// A curve of `entries` (none: identity; one: a u8Fixed8 gamma).
inline Bytes CurveTag(const std::vector<std::uint16_t>& entries) {
  vbytes::ByteWriter w;
  Sig(w, "curv");
  w.u32be(0).u32be(static_cast<std::uint32_t>(entries.size()));
  for (std::uint16_t e : entries) w.u16be(e);
  return w.take();
}

// The CLUT function: grid position (0 to 1 per input) to three outputs, 0 to 1.
using ClutFunction = std::function<void(const double (&in)[3], double (&out)[3])>;

// An lut16 ("mft2") table with identity input and output curves of `n` and
// `m` entries and a `g`-point grid; or an lut8 ("mft1") with 256-entry
// identity curves.
inline Bytes LutTag(bool wide, int g, const ClutFunction& clut, int n = 2, int m = 2, int in_channels = 3) {
  vbytes::ByteWriter w;
  Sig(w, wide ? "mft2" : "mft1");
  w.u32be(0).u8(static_cast<std::uint8_t>(in_channels)).u8(3).u8(static_cast<std::uint8_t>(g)).u8(0);
  for (int i = 0; i < 9; ++i) w.u32be(i % 4 == 0 ? 0x10000 : 0);  // identity lookup matrix
  auto put = [&](double v) {
    if (wide) w.u16be(static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)));
    else w.u8(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)));
  };
  if (wide) w.u16be(static_cast<std::uint16_t>(n)).u16be(static_cast<std::uint16_t>(m));
  const int in_entries = wide ? n : 256, out_entries = wide ? m : 256;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < in_entries; ++i) put(static_cast<double>(i) / (in_entries - 1));
  for (int r = 0; r < g; ++r)
    for (int gg = 0; gg < g; ++gg)
      for (int b = 0; b < g; ++b) {
        const double in[3] = {double(r) / (g - 1), double(gg) / (g - 1), double(b) / (g - 1)};
        double out[3];
        clut(in, out);
        for (double v : out) put(v);
      }
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < out_entries; ++i) put(static_cast<double>(i) / (out_entries - 1));
  return w.take();
}

struct Profile {
  std::string device_class = "mntr";
  std::string space = "RGB ";
  std::string pcs = "XYZ ";
  std::string signature = "acsp";
  std::vector<std::pair<std::string, Bytes>> tags;

  Bytes Build() const {
    const std::size_t table = 132 + 12 * tags.size();
    std::vector<std::size_t> offsets;
    std::size_t at = table;
    for (const auto& t : tags) {
      offsets.push_back(at);
      at += (t.second.size() + 3) / 4 * 4;
    }
    vbytes::ByteWriter w;
    w.u32be(static_cast<std::uint32_t>(at)).u32be(0).u32be(0x02100000);
    Sig(w, device_class);
    Sig(w, space);
    Sig(w, pcs);
    w.zeros(12);  // date
    Sig(w, signature);
    w.zeros(128 - 40);
    w.u32be(static_cast<std::uint32_t>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
      Sig(w, tags[i].first);
      w.u32be(static_cast<std::uint32_t>(offsets[i])).u32be(static_cast<std::uint32_t>(tags[i].second.size()));
    }
    for (const auto& t : tags) {
      w.bytes(t.second);
      w.zeros((4 - t.second.size() % 4) % 4);
    }
    return w.take();
  }
};

// An sRGB display: its primaries relative to its own D65 white, as the
// reader takes colorants, and the sRGB curve as a 256-entry table.
inline Profile SrgbMonitor() {
  std::vector<std::uint16_t> curve(256);
  for (int i = 0; i < 256; ++i) {
    const double v = i / 255.0;
    curve[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(
        std::lround(65535 * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4))));
  }
  Profile p;
  p.tags = {{"rXYZ", XyzTag(0.4124, 0.2126, 0.0193)}, {"gXYZ", XyzTag(0.3576, 0.7152, 0.1192)},
            {"bXYZ", XyzTag(0.1805, 0.0722, 0.9505)}, {"wtpt", XyzTag(0.9505, 1.0, 1.0890)},
            {"rTRC", CurveTag(curve)},               {"gTRC", CurveTag(curve)},
            {"bTRC", CurveTag(curve)}};
  return p;
}

}  // namespace colourtest
