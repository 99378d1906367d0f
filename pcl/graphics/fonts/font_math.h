// Single-precision numeric functions of the text code (series and iteration,
// with pi taken as 3.141592), so that character attributes come out the same
// on every machine.
#pragma once

namespace vorlgfx {

inline constexpr float kTextPi = 3.141592f;

[[nodiscard]] float SineSeries(float x);
float CosineSeries(float x);
[[nodiscard]] float SquareRootNewton(float x);
float ArcTangent(float x);
[[nodiscard]] float ArcSine(float x);

// |b| for a = 0, |a| for b = 0, 1 when a^2 + b^2 is exactly 1, else the
// square root of a^2 + b^2.
[[nodiscard]] float VectorLength(float a, float b);
// The direction of (a, b) in whole degrees 0..359.
[[nodiscard]] int VectorAngle(float a, float b);

}  // namespace vorlgfx
