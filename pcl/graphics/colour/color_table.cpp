// Built-in colour tables, applying a table, gray adjustment, and the
// numerics shared with the profile reader.
#include "colour/color_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorlgfx {
namespace {

// RGB to XYZ of the monitor primaries by white point (rows X, Y, Z).
struct WhitePointPrimaries {
  std::uint16_t kelvin;
  Matrix3 rgb_to_xyz;
  // Set for the white points whose tables use the corner rule. At 5000 K the blue output for full
  // input is only about 0.73 of full scale, so plain matrix output would turn white yellowish.
  bool keeps_white;
};
constexpr WhitePointPrimaries kPrimaries[] = {
    {5000, {0.4333, 0.3961, 0.1349, 0.2178, 0.7125, 0.0697, 0.0147, 0.0911, 0.7236}, true},
    {6500, {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505}, false},
    {9300, {0.3918, 0.3208, 0.2368, 0.2074, 0.7177, 0.0749, 0.0249, 0.1534, 1.2275}, true},
};
static_assert(std::size(kPrimaries) == kWhitePoints.size());

// XYZ to linear sRGB (rows red, green, blue).
constexpr Matrix3 kXyzToSrgb = {3.241, -1.5374, -0.4986, -0.9692, 1.876, 0.0416, 0.0556, -0.204, 1.057};
// Chromaticities x, y, z of the adaptation primaries, one primary a column.
constexpr Matrix3 kAdaptationPrimaries = {0.7465, -5.9428, 0.1748, 0.2535, 6.914, 0.0044, -5.551115123125783e-17,
                                          0.0288, 0.8208};
constexpr double kD65x = 0.3127035830618893;
constexpr double kD65y = 0.32902313032606195;

// A value above kCornerLow has 15 in its top four bits, so the corner rule covers just the last of
// the sixteen cells of each channel.
constexpr std::uint16_t kCornerLow = 0xEFFF;
constexpr std::uint16_t kCornerHigh = 0xFFFF;

// The result indexes the 4096-entry encode table, so values outside sRGB, negative or too bright,
// have to be clamped here.
std::uint16_t Clamp12(std::int64_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 4095)); }

// The axes in falling order of their fractions.
void FallingOrder(const std::int32_t (&f)[3], int (&axis)[3]) {
  // Three compare-and-swap steps sort three items. The order of equal fractions does not matter,
  // because the corner between them gets weight 0.
  axis[0] = 0;
  axis[1] = 1;
  axis[2] = 2;
  if (f[axis[0]] < f[axis[1]]) std::swap(axis[0], axis[1]);
  if (f[axis[1]] < f[axis[2]]) std::swap(axis[1], axis[2]);
  if (f[axis[0]] < f[axis[1]]) std::swap(axis[0], axis[1]);
}

// Tetrahedral interpolation in a cell whose corners `value(k, channel)`
// are reached from corner 0 by adding `step[axis]`; the fractions are
// 12-bit. Outputs shifted right by 16 and clamped to 12 bits.
template <typename Value>
void Tetrahedral(const std::int32_t (&f)[3], const std::int32_t (&step)[3], Value value, std::uint16_t (&out)[3]) {
  int axis[3];
  FallingOrder(f, axis);
  // The path runs from corner 0 along the axis with the largest fraction first. Fractions 1000,
  // 3000, 2000 give the axis order 1, 2, 0 and the weights 1096, 1000, 1000, 1000, which add up to
  // 4096.
  const std::int32_t k1 = step[axis[0]], k2 = k1 + step[axis[1]], k3 = k2 + step[axis[2]];
  const std::int64_t w0 = 4096 - f[axis[0]], w1 = f[axis[0]] - f[axis[1]], w2 = f[axis[1]] - f[axis[2]],
                     w3 = f[axis[2]];
  // Weights carry 12 bits and corner values 16, so the shift by 16 leaves 12: with 65535 at every
  // corner, 4096 x 65535 >> 16 is 4095.
  for (int c = 0; c < 3; ++c)
    out[c] = Clamp12((w0 * value(0, c) + w1 * value(k1, c) + w2 * value(k2, c) + w3 * value(k3, c)) >> 16);
}

}  // namespace

const std::array<std::uint8_t, 4096>& SrgbEncodeTable() {
  static const std::array<std::uint8_t, 4096> table = [] {
    std::array<std::uint8_t, 4096> t{};
    for (int i = 0; i < 4096; ++i) {
      const double x = i / 4095.0;
      const double f = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
      t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(255 * f));
    }
    return t;
  }();
  return table;
}

// All listed curves are computed once, at the first call, and the returned pointer refers to that
// static storage, so callers must not free it. Gamma 10 gives i x 257, so level 128 maps to 32896.
const std::array<std::uint16_t, 256>* BuiltinGammaCurve(std::uint16_t gamma_tenths) {
  static const std::array<std::array<std::uint16_t, 256>, kGammas.size()> curves = [] {
    std::array<std::array<std::uint16_t, 256>, kGammas.size()> c{};
    for (std::size_t g = 0; g < kGammas.size(); ++g)
      for (int i = 0; i < 256; ++i)
        c[g][static_cast<std::size_t>(i)] =
            static_cast<std::uint16_t>(std::lround(65535 * std::pow(i / 255.0, kGammas[g] / 10.0)));
    return c;
  }();
  for (std::size_t g = 0; g < kGammas.size(); ++g)
    if (kGammas[g] == gamma_tenths) return &curves[g];
  return nullptr;
}

// Lightness gives Y and the shared term gy; a and b shift that term for X and Z. Below L = 8 the
// cube gives way to a straight line, and 0.206893 (24/116) is the same switch point in g. L = 100
// with a = b = 0 returns the white itself.
Vector3 LabToXyz(double l, double a, double b, const Vector3& white) {
  const double gy = l >= 8 ? (l + 16) / 116 : (l / 903.29) * 7.787 + 16.0 / 116;
  const double y = l >= 8 ? std::pow((l + 16) / 116, 3) * white[1] : (l / 903.29) * white[1];
  const double gx = a / 500 + gy;
  const double gz = gy - b / 200;
  auto axis = [](double g, double n) { return g > 0.206893 ? g * g * g * n : (g - 16.0 / 116) / 7.787 * n; };
  return {axis(gx, white[0]), y, axis(gz, white[2])};
}

int InvertMatrix3(const Matrix3& m, Matrix3& out) {
  const double c0 = m[4] * m[8] - m[5] * m[7];
  const double c1 = m[5] * m[6] - m[3] * m[8];
  const double c2 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c0 + m[1] * c1 + m[2] * c2;
  // `out` keeps its old content here, so a caller that cannot rule out a singular matrix must
  // check the answer.
  if (det == 0) return 0;
  out = {c0 / det,
         (m[2] * m[7] - m[1] * m[8]) / det,
         (m[1] * m[5] - m[2] * m[4]) / det,
         c1 / det,
         (m[0] * m[8] - m[2] * m[6]) / det,
         (m[2] * m[3] - m[0] * m[5]) / det,
         c2 / det,
         (m[1] * m[6] - m[0] * m[7]) / det,
         (m[0] * m[4] - m[1] * m[3]) / det};
  return 1;
}

Matrix3 MultiplyMatrix3(const Matrix3& a, const Matrix3& b) {
  Matrix3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[3 * i + j] += a[3 * i + k] * b[3 * k + j];
  return r;
}

Vector3 Apply3(const Matrix3& m, const Vector3& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// Splits XYZ into amounts of the three adaptation primaries, scales each amount so that `white`
// lands on D65, then recombines them and converts to linear sRGB. The components of `white` must
// not add up to 0, and its Y must not be 0.
Matrix3 BuildAdaptationMatrix(const Vector3& white) {
  Matrix3 a{};
  (void)InvertMatrix3(kAdaptationPrimaries, a);  // the primaries are independent
  const double sum = white[0] + white[1] + white[2];
  const double xw = white[0] / sum, yw = white[1] / sum;
  for (int i = 0; i < 3; ++i) {
    double* row = &a[3 * static_cast<std::size_t>(i)];
    // The amount of this primary in a colour with chromaticity (x, y, 1 - x - y), rearranged so
    // that z is not needed.
    const double d65 = (row[0] - row[2]) * kD65x + (row[1] - row[2]) * kD65y + row[2];
    const double w = (row[0] - row[2]) * xw + (row[1] - row[2]) * yw + row[2];
    // Dividing each amount by its y compares both whites at Y = 1, so luminance is kept; a D65
    // white gives a scale of 1.
    const double s = d65 / w * yw / kD65y;
    for (int j = 0; j < 3; ++j) row[j] *= s;
  }
  return MultiplyMatrix3(kXyzToSrgb, MultiplyMatrix3(kAdaptationPrimaries, a));
}

bool ToFixedMatrix(const Matrix3& m, std::int32_t (&out)[9]) {
  for (int i = 0; i < 9; ++i) {
    const double v = m[static_cast<std::size_t>(i)] * 65536.0;
    // Tested before the cast, since converting a double that does not fit is undefined. On false,
    // earlier elements of `out` are already written.
    if (!std::isfinite(v) || v >= 2147483648.0 || v <= -2147483649.0) return false;
    out[i] = static_cast<std::int32_t>(v);
  }
  return true;
}

void ComputeWhiteCorners(const std::int32_t (&matrix)[9], std::int32_t (&corners)[24]) {
  for (int k = 0; k < 7; ++k) {
    const std::int64_t in[3] = {(k & 1) ? kCornerHigh : kCornerLow, (k & 2) ? kCornerHigh : kCornerLow,
                                (k & 4) ? kCornerHigh : kCornerLow};
    for (int i = 0; i < 3; ++i) {
      std::int64_t sum = 0;
      // The shifts by 2 and 14 together remove the 16 fraction bits, leaving corners on the 16-bit
      // scale that Tetrahedral expects. They are not clamped, so they may be negative or above
      // 0xFFFF.
      for (int j = 0; j < 3; ++j) sum += static_cast<std::int64_t>(matrix[3 * i + j] >> 2) * in[j];
      corners[3 * k + i] = static_cast<std::int32_t>(sum >> 14);
    }
  }
  // Corner 7 is full input in all channels. Forcing it to 0xFFFF instead of the matrix result is
  // what keeps white white.
  corners[21] = corners[22] = corners[23] = 0xFFFF;
}

int BuildBuiltinColorTable(ColorTable* table, std::uint16_t white_point, std::uint16_t gamma_tenths) {
  if (!table) return -1;
  // Released first and given its kind last, so every failure below leaves the table unusable and
  // ApplyColorTable copies pixels.
  ReleaseColorTable(table);
  const WhitePointPrimaries* primaries = nullptr;
  for (const auto& p : kPrimaries)
    if (p.kelvin == white_point) primaries = &p;
  const auto* curve = BuiltinGammaCurve(gamma_tenths);
  if (!primaries || !curve) return -1;
  for (auto& c : table->curves) std::copy(curve->begin(), curve->end(), c);
  if (!ToFixedMatrix(MultiplyMatrix3(kXyzToSrgb, primaries->rgb_to_xyz), table->matrix)) return -1;
  table->white_keeping = primaries->keeps_white ? 1 : 0;
  if (table->white_keeping) ComputeWhiteCorners(table->matrix, table->corners);
  table->kind = kTableMatrix;
  return 0;
}

void ApplyColorTable(const ColorTable* table, const std::uint8_t* source, std::uint8_t* destination,
                     std::size_t count) {
  if (!source || !destination) return;
  if (!table || table->kind == kTableUnusable || (table->kind == kTableGrid && table->grid.empty())) {
    if (source != destination) std::memmove(destination, source, count * 3);
    return;
  }
  const auto& encode = SrgbEncodeTable();
  const auto* grid = reinterpret_cast<const std::uint16_t*>(table->grid.data());
  const std::int32_t* m = table->matrix;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* in = source + 3 * i;
    // All three input bytes are read before any output byte is written, which is what allows
    // source and destination to be one buffer.
    const std::int32_t c[3] = {table->curves[0][in[2]], table->curves[1][in[1]], table->curves[2][in[0]]};
    std::uint16_t out[3];
    if (table->kind == kTableGrid) {
      const std::int32_t f[3] = {c[0] & 0xFFF, c[1] & 0xFFF, c[2] & 0xFFF};
      // The top four bits pick cell 0 to 15, so a step to the next point reaches at most 16, the
      // last grid point. A curve value of 0x8400 means cell 8 and fraction 1024, a quarter of the
      // way to point 9.
      const std::uint16_t* base = grid + 3 * ((c[0] >> 12) * 289 + (c[1] >> 12) * 17 + (c[2] >> 12));
      static constexpr std::int32_t kStep[3] = {3 * 289, 3 * 17, 3};
      Tetrahedral(f, kStep, [&](std::int32_t k, int ch) { return std::int64_t{base[k + ch]}; }, out);
    } else if (table->white_keeping && c[0] > kCornerLow && c[1] > kCornerLow && c[2] > kCornerLow) {
      // Here a step is a corner number, not an array offset. White has fraction 4095 in each
      // channel, so corner 7 gets weight 4095 of 4096 and the output reaches 4095, which encodes
      // to 255.
      const std::int32_t f[3] = {c[0] & 0xFFF, c[1] & 0xFFF, c[2] & 0xFFF};
      static constexpr std::int32_t kBit[3] = {1, 2, 4};
      Tetrahedral(f, kBit, [&](std::int32_t k, int ch) { return std::int64_t{table->corners[3 * k + ch]}; }, out);
    } else {
      for (int r = 0; r < 3; ++r) {
        // Shifting by 2 and then 18 drops the 16 fraction bits and four more to reach 12 bits:
        // 65535 times a coefficient of 1.0 gives 4095.
        const std::int64_t sum = std::int64_t{c[0]} * (m[3 * r] >> 2) + std::int64_t{c[1]} * (m[3 * r + 1] >> 2) +
                                 std::int64_t{c[2]} * (m[3 * r + 2] >> 2);
        out[r] = Clamp12(sum >> 18);
      }
    }
    std::uint8_t* o = destination + 3 * i;
    o[0] = encode[out[2]];
    o[1] = encode[out[1]];
    o[2] = encode[out[0]];
  }
}

int ReleaseColorTable(ColorTable* table) {
  if (!table) return -1;
  // Curves, matrix and corners keep their old numbers; only `kind` tells whether they may be used.
  table->grid.Free();
  table->kind = kTableUnusable;
  table->white_keeping = 0;
  return 0;
}

int BuildGrayAdjust(GrayAdjust* adjust, std::int16_t brightness, std::int16_t contrast) {
  if (!adjust) return -1;
  const int b = std::clamp<int>(brightness, -100, 100);
  const int c = std::clamp<int>(contrast, -100, 100);
  const double gain = 1 + c * 0.003;
  adjust->gain = static_cast<std::int32_t>(gain * 65536);
  // Contrast pivots on white: at contrast 100 the gain is 1.3 and the offset -76.5, so 255 stays
  // 255 while darker levels fall. Brightness 100 adds 50 levels.
  adjust->offset = static_cast<std::int32_t>((b * 0.5 + (1 - gain) * 255) * 65536);
  return 0;
}

void ApplyGrayAdjust(const GrayAdjust* adjust, const std::uint8_t* source, std::uint8_t* destination,
                     std::size_t count) {
  if (!source || !destination) return;
  if (!adjust) {
    if (source != destination) std::memmove(destination, source, count);
    return;
  }
  const std::int64_t gain = adjust->gain >> 2;
  const std::int64_t offset = adjust->offset >> 16;
  for (std::size_t i = 0; i < count; ++i) {
    // The factor 257 widens the level to 16 bits. At contrast 100, white gives 332, and the
    // offset, rounded down to -77, brings it back to 255. With neutral settings each level returns
    // unchanged.
    const std::int64_t v = ((std::int64_t{source[i]} * 257 * gain) >> 22) + offset;
    destination[i] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
  }
}

}  // namespace vorlgfx
