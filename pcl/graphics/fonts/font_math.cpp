// Series and iterations of the text code.
#include "fonts/font_math.h"

namespace vorlgfx {

// Sums ten Taylor terms, the odd powers 1 to 19. One subtraction of pi, with the sign turned,
// keeps x small enough for the series, so x should lie between 0 and two pi.
float SineSeries(float x) {
  bool negate = false;
  if (x > kTextPi) {
    x -= kTextPi;
    negate = true;
  }
  float sum = 0.0f;
  for (int k = 0; k < 10; ++k) {
    float power = 1.0f, factorial = 1.0f;
    for (int i = 1; i <= 2 * k + 1; ++i) {
      power *= x;
      factorial *= static_cast<float>(i);
    }
    sum += (k % 2 ? -power : power) / factorial;
  }
  return negate ? -sum : sum;
}

float CosineSeries(float x) { return SineSeries((x > kTextPi ? 6.283184f - x : x) + 1.570796f); }

float SquareRootNewton(float x) {
  if (x <= 0.0f) return 0.0f;
  // Starting at or above the root makes the steps fall; the loop ends when one no longer does.
  float r = x > 1.0f ? x : 1.0f;
  for (;;) {
    const float next = (x / r + r) / 2.0f;
    if (!(next < r)) return r;
    r = next;
  }
}

float ArcTangent(float x) {
  // The continued fraction, evaluated from its innermost term, needs |a| <= 1; larger values use
  // the reciprocal and a quarter turn.
  const float a = (x > 1.0f || x < -1.0f) ? 1.0f / x : x;
  float c = 0.0f;
  for (int n = 10; n >= 1; --n) c = static_cast<float>(n * n) * a * a / (static_cast<float>(2 * n + 1) + c);
  const float result = a / (1.0f + c);
  if (x > 1.0f) return 1.570796f - result;
  if (x < -1.0f) return -1.570796f - result;
  return result;
}

float ArcSine(float x) {
  if (x == 1.0f) return 1.570796f;
  if (x == -1.0f) return -1.570796f;
  const float s = SquareRootNewton(1.0f - x * x);
  return s == 0.0f ? s : ArcTangent(x / s);
}

float VectorLength(float a, float b) {
  if (a == 0.0f) return b < 0 ? -b : b;
  if (b == 0.0f) return a < 0 ? -a : a;
  const float sum = a * a + b * b;
  return sum == 1.0f ? 1.0f : SquareRootNewton(sum);
}

int VectorAngle(float a, float b) {
  if (b == 0.0f) return a < 0.0f ? 180 : 0;
  if (a == 0.0f) return b > 0.0f ? 90 : 270;
  const float len = VectorLength(a, b);
  const float d = ArcSine(b / len) * 180.0f / kTextPi;
  // ArcSine cannot tell left from right, so a negative `a` mirrors the angle. (-3, -4) gives
  // -53.13, then 233; (3, -4) gives -53, then 307.
  int angle = a / len < 0.0f ? static_cast<int>(180.0f - d) : static_cast<int>(d);
  if (angle < 0) angle += 360;
  return angle;
}

}  // namespace vorlgfx
