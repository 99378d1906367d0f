// Colour correction tables: device RGB to sRGB through three linearising
// curves, then a 3 x 3 matrix or a 17 x 17 x 17 grid, then the sRGB
// transfer curve. A table is built for a monitor white point and gamma, or
// read from an ICC profile (icc_profile.h). Also the brightness and contrast
// adjustment of gray levels.
//
// Per-pixel work is integer; doubles are used only while tables are built.
#pragma once

#include <array>
#include <cstdint>

#include "image/locked_block.h"

namespace vorlgfx {

inline constexpr int kGridPoints = 17;
inline constexpr std::size_t kGridEntries = kGridPoints * kGridPoints * kGridPoints;  // 4913
inline constexpr std::size_t kGridBytes = kGridEntries * 3 * sizeof(std::uint16_t);   // 29478
static_assert(kGridBytes == 29478);

// ColorTable kinds.
inline constexpr std::int32_t kTableUnusable = -1;
inline constexpr std::int32_t kTableMatrix = 0;
inline constexpr std::int32_t kTableGrid = 1;

struct ColorTable {
  // Red, green and blue curves: for a grid the cell in the top four bits and
  // the place inside it in the low twelve; for a matrix the linear value.
  std::uint16_t curves[3][256] = {};
  // 16.16 fixed point; rows make red, green, blue, columns take them.
  std::int32_t matrix[9] = {};
  // 17 x 17 x 17 entries of red, green, blue (linear, 0 to 0xffff); entry
  // (r, g, b) at index r x 289 + g x 17 + b. Empty without a grid.
  LockedBlock grid;
  std::int32_t kind = kTableUnusable;
  // The matrix outputs of the top cell's corners, for keeping white white:
  // corners 0-6 (red bit 0, green bit 1, blue bit 2; a clear bit is input
  // 0xefff, a set one 0xffff) red, green, blue each, then 0xffff three times.
  std::int32_t corners[24] = {};
  std::int32_t white_keeping = 0;
};

// The brightness and contrast of one gray channel: 16.16 gain and offset.
struct GrayAdjust {
  std::int32_t gain = 0;
  std::int32_t offset = 0;
};
static_assert(sizeof(GrayAdjust) == 8);

// White points (kelvin) and gammas (tenths) of the built-in tables, by the
// index of WhitePoint and Gamma.
inline constexpr std::array<std::uint16_t, 3> kWhitePoints = {5000, 6500, 9300};
inline constexpr std::array<std::uint16_t, 5> kGammas = {10, 14, 18, 22, 26};

// The built-in table: the gamma curve in all three channels and the
// white point's primaries converted to sRGB. 0, or -1 (table unusable) for
// a null table or a white point or gamma not listed.
[[nodiscard]] int BuildBuiltinColorTable(ColorTable* table, std::uint16_t white_point, std::uint16_t gamma_tenths);

// `count` 24-bit pixels in blue, green, red order through the table; an
// unusable or null table copies them. Source and destination may be one buffer.
void ApplyColorTable(const ColorTable* table, const std::uint8_t* source, std::uint8_t* destination,
                     std::size_t count);

// Frees the grid and marks the table unusable: 0, or -1 for null.
int ReleaseColorTable(ColorTable* table);

// 0, or -1 for null. Brightness and contrast are clamped to -100..100.
[[nodiscard]] int BuildGrayAdjust(GrayAdjust* adjust, std::int16_t brightness, std::int16_t contrast);
// `count` gray bytes; a null adjustment copies.
void ApplyGrayAdjust(const GrayAdjust* adjust, const std::uint8_t* source, std::uint8_t* destination,
                     std::size_t count);

// ---------------------------------------------------------------- shared numerics

using Matrix3 = std::array<double, 9>;  // row order
using Vector3 = std::array<double, 3>;

// round(255 x sRGB(i / 4095)).
[[nodiscard]] const std::array<std::uint8_t, 4096>& SrgbEncodeTable();
// The built-in gamma curve of `gamma_tenths`; null for a gamma not listed.
[[nodiscard]] const std::array<std::uint16_t, 256>* BuiltinGammaCurve(std::uint16_t gamma_tenths);

// XYZ of a Lab colour against the white (xn, yn, zn).
[[nodiscard]] Vector3 LabToXyz(double l, double a, double b, const Vector3& white);
// 1 with the inverse, 0 when the determinant is exactly 0.
[[nodiscard]] int InvertMatrix3(const Matrix3& m, Matrix3& out);
// a x b.
[[nodiscard]] Matrix3 MultiplyMatrix3(const Matrix3& a, const Matrix3& b);
Vector3 Apply3(const Matrix3& m, const Vector3& v);
// From XYZ relative to the white `white` to linear sRGB, the white adapted
// to D65 on the way.
[[nodiscard]] Matrix3 BuildAdaptationMatrix(const Vector3& white);
// The 16.16 integer of each element, truncated toward zero; false when an
// element is not a finite number that fits.
[[nodiscard]] bool ToFixedMatrix(const Matrix3& m, std::int32_t (&out)[9]);
// The corner outputs of the white-keeping rule from the fixed matrix.
void ComputeWhiteCorners(const std::int32_t (&matrix)[9], std::int32_t (&corners)[24]);

}  // namespace vorlgfx
