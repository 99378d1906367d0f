// The colour profile reader and the grid fill from an "A2B0" table.
#include "colour/icc_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "vplat/bytes.h"
#include "vplat/files.h"

namespace vorlgfx {
namespace {

using Bytes = std::span<const std::uint8_t>;

// The PCS white the "Lab " connection space is relative to (D50).
constexpr Vector3 kPcsWhite = {0.9642, 1.0, 0.8294};

// A range that runs past the end counts as no match, so callers may test a tag without checking
// its length first.
bool Is(Bytes b, std::size_t offset, const char (&tag)[5]) {
  return vbytes::in_bounds(b.size(), offset, 4) && std::memcmp(b.data() + offset, tag, 4) == 0;
}

// Reading past the end gives 0, which looks the same as a stored 0, so callers check sizes first
// where the difference matters.
std::uint32_t U32(Bytes b, std::size_t offset) {
  vbytes::ByteReader r(b);
  std::uint32_t v = 0;
  return r.seek(offset) && r.u32be(v) ? v : 0;
}

std::uint16_t U16(Bytes b, std::size_t offset) {
  vbytes::ByteReader r(b);
  std::uint16_t v = 0;
  return r.seek(offset) && r.u16be(v) ? v : 0;
}

// The three s15Fixed16 numbers of an XYZ tag; false for a tag too short.
bool ReadXyz(Bytes tag, Vector3& out) {
  // Eight bytes of tag header, then three four-byte numbers. The cast to a signed type keeps
  // negative values; a stored 63190 reads as about 0.9642.
  if (tag.size() < 20) return false;
  for (int i = 0; i < 3; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(U32(tag, 8 + 4 * static_cast<std::size_t>(i))) / 65536.0;
  return true;
}

// An "A2B0" table laid out as its type says, each part checked against the tag.
struct Lut {
  bool wide = false;  // lut16
  std::uint32_t grid = 0;
  std::uint32_t in_entries = 0, out_entries = 0;
  // Views into the profile's bytes, not copies, so a Lut must not outlive the buffer it was parsed
  // from.
  Bytes input, clut, output;
};

bool ParseLut(Bytes tag, Lut& lut) {
  // Only tables with three input and three output channels are taken. The 52 bytes cover the lut16
  // entry counts at 48 and 50, which the lut8 form does not have.
  if (tag.size() < 52 || tag[8] != 3 || tag[9] != 3) return false;
  lut.wide = Is(tag, 0, "mft2");
  if (!lut.wide && !Is(tag, 0, "mft1")) return false;
  lut.grid = tag[10];
  // One grid point leaves no cell to interpolate in.
  if (lut.grid < 2) return false;
  std::size_t entry = 1, at = 48;
  if (lut.wide) {
    entry = 2;
    lut.in_entries = U16(tag, 48);
    lut.out_entries = U16(tag, 50);
    at = 52;
  } else {
    lut.in_entries = lut.out_entries = 256;
  }
  // Resampling interpolates between neighbouring entries, so a curve needs at least two.
  if (lut.in_entries < 2 || lut.out_entries < 2 || lut.in_entries > kIccMaxLutEntries ||
      lut.out_entries > kIccMaxLutEntries)
    return false;
  // A lut16 table with 33 points per axis has a CLUT of 33 x 33 x 33 x 3 x 2 = 215622 bytes. The
  // input curves, CLUT and output curves follow each other in the tag, so they must be read in
  // that order.
  const std::size_t g = lut.grid;
  const std::size_t in_bytes = 3 * lut.in_entries * entry, clut_bytes = g * g * g * 3 * entry,
                    out_bytes = 3 * lut.out_entries * entry;
  vbytes::ByteReader r(tag);
  return r.seek(at) && r.bytes(in_bytes, lut.input) && r.bytes(clut_bytes, lut.clut) && r.bytes(out_bytes, lut.output);
}

double ClutEntry(const Lut& lut, std::size_t index) {
  // Scaling by 256 puts lut8 entries on the lut16 scale, where 255 becomes 65280, the value that
  // BuildGridFromLut decodes as L = 100.
  if (!lut.wide) return lut.clut[index] * 256.0;
  return (lut.clut[2 * index] << 8) | lut.clut[2 * index + 1];
}

// The CLUT at the position (x[0], x[1], x[2]), each 0 to 1, tetrahedral,
// rounded to 16 bits.
void InterpolateClut(const Lut& lut, const double (&x)[3], std::uint16_t (&out)[3]) {
  const std::size_t g = lut.grid;
  std::size_t base[3], next[3];
  double f[3];
  for (int a = 0; a < 3; ++a) {
    const double p = x[a] * static_cast<double>(g - 1);
    // At x = 1 the base is the last point with fraction 0, and `next` stays there too, so no index
    // leaves the CLUT. With 9 points, x = 5/16 gives p = 2.5: base 2, fraction 0.5.
    base[a] = std::min(static_cast<std::size_t>(p), g - 1);
    f[a] = p - static_cast<double>(base[a]);
    next[a] = base[a] == g - 1 ? base[a] : base[a] + 1;
  }
  int axis[3] = {0, 1, 2};
  std::sort(axis, axis + 3, [&](int l, int r) { return f[l] > f[r]; });
  // The corners visited: the base, then one axis more each step.
  std::size_t at[3] = {base[0], base[1], base[2]};
  // The first channel varies slowest, and each point holds three output values.
  auto index = [&] { return ((at[0] * g + at[1]) * g + at[2]) * 3; };
  // The four weights add up to 1; a tie between fractions gives the corner between them weight 0,
  // so the order the sort leaves ties in has no effect.
  const double w[4] = {1 - f[axis[0]], f[axis[0]] - f[axis[1]], f[axis[1]] - f[axis[2]], f[axis[2]]};
  double sum[3] = {};
  for (int step = 0; step < 4; ++step) {
    if (step > 0) at[axis[step - 1]] = next[axis[step - 1]];
    const std::size_t i = index();
    for (int c = 0; c < 3; ++c) sum[c] += w[step] * ClutEntry(lut, i + static_cast<std::size_t>(c));
  }
  for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint16_t>(std::clamp(sum[c] + 0.5, 0.0, 65535.0));
}

std::uint16_t ToGrid(double v) {
  const double scaled = v * 65535;
  // Colours outside sRGB can come out negative; they are clipped here, before the grid is ever
  // interpolated.
  if (!(scaled > 0)) return 0;  // NaN too
  if (scaled >= 65535) return 0xFFFF;
  return static_cast<std::uint16_t>(scaled);
}

// Guards the divisions by the component sum and by y in BuildAdaptationMatrix. An infinite or NaN
// component makes the sum non-finite, so testing the sum covers all three.
bool FiniteWhite(const Vector3& w) {
  const double sum = w[0] + w[1] + w[2];
  return std::isfinite(sum) && sum != 0 && w[1] != 0;
}

// Evaluates the whole profile chain once per grid point: CLUT, output curves, connection space to
// XYZ, then linear sRGB. The input curves are left out of the grid; they go into table.curves,
// replacing any curves read from TRC tags, and ApplyColorTable runs each pixel through them first.
int BuildGridFromLut(ColorTable& table, const Lut& lut, bool lab, const Vector3& white) {
  if (!FiniteWhite(white)) return kIccNoMemory;
  LockedBlock curves(3 * 4096 * sizeof(std::uint16_t));
  if (curves.empty() || !table.grid.Allocate(kGridBytes)) return kIccNoMemory;
  auto* out_curve = reinterpret_cast<std::uint16_t*>(curves.data());
  const std::size_t entry = lut.wide ? 2 : 1;
  for (std::size_t c = 0; c < 3; ++c) {
    const Bytes in = lut.input.subspan(c * lut.in_entries * entry, lut.in_entries * entry);
    const Bytes out = lut.output.subspan(c * lut.out_entries * entry, lut.out_entries * entry);
    if (lut.wide) {
      ResampleCurve16(in, lut.in_entries, table.curves[c], 256);
      ResampleCurve16(out, lut.out_entries, out_curve + 4096 * c, 4096);
    } else {
      ResampleCurve8(in.data(), lut.in_entries, table.curves[c], 256);
      ResampleCurve8(out.data(), lut.out_entries, out_curve + 4096 * c, 4096);
    }
  }
  const Matrix3 adapt = BuildAdaptationMatrix(white);
  auto* grid = reinterpret_cast<std::uint16_t*>(table.grid.data());
  for (int r = 0; r < kGridPoints; ++r)
    for (int g = 0; g < kGridPoints; ++g)
      for (int b = 0; b < kGridPoints; ++b) {
        const double x[3] = {r / 16.0, g / 16.0, b / 16.0};
        std::uint16_t c[3];
        InterpolateClut(lut, x, c);
        double o[3];
        // Dividing the 16-bit CLUT result by 16 gives an index into the 4096-entry output curve;
        // 65535 gives 4095, the last entry.
        for (int k = 0; k < 3; ++k) o[k] = out_curve[4096 * k + c[k] / 16];
        // Undoes the connection space encoding: for Lab, 65280 is L = 100 and 32768 is a or b = 0;
        // for XYZ, 32768 is 1.0.
        Vector3 xyz = lab ? LabToXyz(o[0] / 652.8, o[1] / 256 - 128, o[2] / 256 - 128, kPcsWhite)
                          : Vector3{o[0] / 32768, o[1] / 32768, o[2] / 32768};
        // Moves the colour from the connection space white to the profile's own white, which
        // `adapt` then takes to D65. Y needs no division because the connection space white has Y
        // = 1.
        xyz = {xyz[0] * white[0] / kPcsWhite[0], xyz[1] * white[1], xyz[2] * white[2] / kPcsWhite[2]};
        const Vector3 rgb = Apply3(adapt, xyz);
        std::uint16_t* e = grid + 3 * (static_cast<std::size_t>(r) * 289 + static_cast<std::size_t>(g) * 17 +
                                       static_cast<std::size_t>(b));
        for (int k = 0; k < 3; ++k) e[k] = ToGrid(rgb[static_cast<std::size_t>(k)]);
      }
  table.kind = kTableGrid;
  return kIccLoaded;
}

// The colorants become the columns of an RGB to XYZ matrix, and each row is scaled to add up to
// the profile's white, so full red, green and blue together give that white. X values 0.40, 0.30,
// 0.20 with a white X of 0.99 are scaled by 1.1 to 0.44, 0.33, 0.22.
int BuildMatrixFromColorants(ColorTable& table, const Vector3 (&colorant)[3], const Vector3& white) {
  if (!FiniteWhite(white)) return kIccUnusable;
  Matrix3 c{};
  for (int row = 0; row < 3; ++row) {
    double sum = 0;
    for (int col = 0; col < 3; ++col) {
      c[3 * static_cast<std::size_t>(row) + static_cast<std::size_t>(col)] = colorant[col][static_cast<std::size_t>(row)];
      sum += colorant[col][static_cast<std::size_t>(row)];
    }
    if (sum == 0) return kIccUnusable;
    for (int col = 0; col < 3; ++col)
      c[3 * static_cast<std::size_t>(row) + static_cast<std::size_t>(col)] *= white[static_cast<std::size_t>(row)] / sum;
  }
  if (!ToFixedMatrix(MultiplyMatrix3(BuildAdaptationMatrix(white), c), table.matrix)) return kIccUnusable;
  table.kind = kTableMatrix;
  return kIccLoaded;
}

}  // namespace

// Needs n and m of at least 2. Both ends are set directly, and inner positions stay below n - 1,
// so in[i + 1] exists. Taking 256 entries to 4096, k = 8 falls at position 0.498, about halfway
// between the first two entries.
void ResampleCurve8(const std::uint8_t* in, std::size_t n, std::uint16_t* out, std::size_t m) {
  out[0] = static_cast<std::uint16_t>(in[0] * 256);
  out[m - 1] = static_cast<std::uint16_t>(in[n - 1] * 256);
  for (std::size_t k = 1; k + 1 < m; ++k) {
    const double pos = static_cast<double>(k) * static_cast<double>(n - 1) / static_cast<double>(m - 1);
    const auto i = static_cast<std::size_t>(pos);
    const double x = pos - static_cast<double>(i);
    out[k] = static_cast<std::uint16_t>((in[i] * (1 - x) + in[i + 1] * x) * 256);
  }
}

// Works like ResampleCurve8, but the entries already span 16 bits and are not scaled by 256.
void ResampleCurve16(Bytes big_endian, std::size_t n, std::uint16_t* out, std::size_t m) {
  auto in = [&](std::size_t i) { return static_cast<double>(U16(big_endian, 2 * i)); };
  out[0] = static_cast<std::uint16_t>(in(0));
  out[m - 1] = static_cast<std::uint16_t>(in(n - 1));
  for (std::size_t k = 1; k + 1 < m; ++k) {
    const double pos = static_cast<double>(k) * static_cast<double>(n - 1) / static_cast<double>(m - 1);
    const auto i = static_cast<std::size_t>(pos);
    const double x = pos - static_cast<double>(i);
    out[k] = static_cast<std::uint16_t>(in(i) * (1 - x) + in(i + 1) * x);
  }
}

bool CurveToTable(Bytes tag, std::uint16_t (&out)[256]) {
  if (!Is(tag, 0, "curv") || tag.size() < 12) return false;
  const std::uint32_t n = U32(tag, 8);
  // Dividing the space left, rather than multiplying the count, cannot overflow, and it makes the
  // subspan below valid.
  if (n > (tag.size() - 12) / 2) return false;
  const Bytes entries = tag.subspan(12, std::size_t{n} * 2);
  // No entries means the identity curve: i x 257 spreads 0 to 255 over 0 to 65535.
  if (n == 0) {
    for (int i = 0; i < 256; ++i) out[i] = static_cast<std::uint16_t>(i * 257);
  } else if (n == 1) {
    // A single entry is a gamma with eight fraction bits: 563 means about 2.2.
    const double gamma = U16(entries, 0) / 256.0;
    for (int i = 0; i < 256; ++i)
      out[i] = static_cast<std::uint16_t>(std::clamp(std::pow(i / 255.0, gamma), 0.0, 1.0) * 65535);
  } else {
    ResampleCurve16(entries, n, out, 256);
  }
  return true;
}

int ParseIccProfile(ColorTable* table, Bytes p) {
  if (!table) return kIccNullTable;
  ReleaseColorTable(table);
  // The 128-byte header plus the four-byte tag count.
  if (p.size() < 132) return kIccReadFailed;
  if (!Is(p, 36, "acsp")) return kIccNotAProfile;
  if (!Is(p, 16, "RGB ")) return kIccWrongKind;
  const bool lab = Is(p, 20, "Lab ");
  if (!lab && !Is(p, 20, "XYZ ")) return kIccUnusable;
  const bool scanner = Is(p, 12, "scnr");
  // A monitor profile must connect through XYZ; a scanner profile may use XYZ or Lab.
  if (!(Is(p, 12, "mntr") && !lab) && !scanner) return kIccWrongKind;
  const std::uint32_t count = U32(p, 128);
  // Each tag entry takes 12 bytes, so this bounds the loop below by the real size of the profile.
  if (count > (p.size() - 132) / 12) return kIccReadFailed;
  if (count == 0) return kIccUnusable;

  Lut lut;
  bool have_lut = false;
  bool have_curve[3] = {}, have_colorant[3] = {}, have_white = false;
  Vector3 colorant[3] = {}, white = {};
  static constexpr const char kTrc[3][5] = {"rTRC", "gTRC", "bTRC"};
  static constexpr const char kXyz[3][5] = {"rXYZ", "gXYZ", "bXYZ"};
  for (std::uint32_t t = 0; t < count; ++t) {
    const std::size_t entry = 132 + 12 * std::size_t{t};
    const std::uint32_t offset = U32(p, entry + 4), size = U32(p, entry + 8);
    // Checked only for tags that are used, so a bad range in another tag does no harm. A return
    // from inside the loop may leave curves filled in, but the table is still marked unusable.
    auto tag = [&](Bytes& out) {
      if (!vbytes::in_bounds(p.size(), offset, size)) return false;
      out = p.subspan(offset, size);
      return true;
    };
    Bytes data;
    if (Is(p, entry, "A2B0")) {
      if (!tag(data)) return kIccReadFailed;
      Lut parsed;
      // A table that does not parse is skipped rather than fatal: an earlier good one stays, and
      // the curves and colorants can still serve.
      if (ParseLut(data, parsed)) {
        lut = parsed;
        have_lut = true;
      }
      continue;
    }
    for (std::size_t c = 0; c < 3; ++c) {
      if (Is(p, entry, kTrc[c])) {
        if (!tag(data)) return kIccReadFailed;
        have_curve[c] = CurveToTable(data, table->curves[c]);
      } else if (Is(p, entry, kXyz[c])) {
        if (!tag(data)) return kIccReadFailed;
        have_colorant[c] = ReadXyz(data, colorant[c]);
      }
    }
    if (Is(p, entry, "wtpt")) {
      if (!tag(data)) return kIccReadFailed;
      have_white = ReadXyz(data, white);
    }
  }

  int result = kIccUnusable;
  // The grid is preferred for scanners; a monitor's "A2B0" table is passed over in favour of its
  // matrix.
  if (have_lut && have_white && scanner) {
    result = BuildGridFromLut(*table, lut, lab, white);
  } else if (have_white && std::all_of(std::begin(have_curve), std::end(have_curve), [](bool b) { return b; }) &&
             std::all_of(std::begin(have_colorant), std::end(have_colorant), [](bool b) { return b; })) {
    result = BuildMatrixFromColorants(*table, colorant, white);
  }
  if (result != kIccLoaded) ReleaseColorTable(table);
  // Profile tables do without the corner rule, and `corners` is not computed for them.
  table->white_keeping = 0;
  return result;
}

int LoadIccProfile(ColorTable* table, const char* path) {
  if (!table) return kIccNullTable;
  ReleaseColorTable(table);
  if (!path) return kIccCannotOpen;
  FILE* file = win_fopen(path, "rb");
  if (!file) return kIccCannotOpen;
  int result = kIccLoaded;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) != 0 || (size = std::ftell(file)) < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    result = kIccReadFailed;
  } else if (static_cast<unsigned long>(size) > kIccMaxProfileBytes) {
    result = kIccNoMemory;
  } else {
    // The extra byte keeps the request above zero for an empty file, which ParseIccProfile then
    // rejects as too short.
    LockedBlock bytes(static_cast<std::size_t>(size) + 1);
    if (bytes.empty()) {
      result = kIccNoMemory;
    } else {
      const std::size_t got = std::fread(bytes.data(), 1, static_cast<std::size_t>(size), file);
      // Only the bytes actually read are passed on, so a short read meets the parser's bounds
      // checks. The table copies what it needs and keeps no view into this block.
      result = ParseIccProfile(table, Bytes(bytes.data(), got));
    }
  }
  // Every path after a successful open comes through here. A failed close discards a loaded table,
  // but does not replace an earlier error.
  if (std::fclose(file) != 0 && result == kIccLoaded) {
    ReleaseColorTable(table);
    result = kIccCloseFailed;
  }
  return result;
}


}  // namespace vorlgfx
