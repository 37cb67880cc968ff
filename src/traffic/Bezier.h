// Bezier: the stateless curve formulas every lane and path is made of —
// points, first derivatives and sampled lengths of quadratic and cubic
// Bezier curves. The parameter t is clamped to 0..1 everywhere except in the
// quadratic derivative, which extrapolates.
#pragma once

#include "engine/core/Math.h"

class Bezier {
 public:
  static engine::Vec3 GetPoint(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2, float t);
  static engine::Vec3 GetPoint(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2,
                               const engine::Vec3& p3, float t);
  static engine::Vec3 GetFirstDerivative(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2,
                                         float t);
  static engine::Vec3 GetFirstDerivative(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2,
                                         const engine::Vec3& p3, float t);
  // Polyline length through Accuracy samples at t = i / Accuracy (i < Accuracy):
  // the stretch after the last sample is left out on purpose, because traffic
  // converts metres to progress with exactly this measure. Accuracy below 2 is
  // an authoring fault: logged, and the length is 0.
  static float GetLength(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2, int Accuracy);
  static float GetLength(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2,
                         const engine::Vec3& p3, int Accuracy);
};
