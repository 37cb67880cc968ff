/*
 * Evaluates quadratic and cubic Bezier curves in Bernstein form and measures them by adding up
 * chords. Each GetLength overload checks the accuracy, then hands SampledLength a lambda over the
 * matching GetPoint, so both degrees share one sampling loop. Nothing is stored between calls.
 */
#include "traffic/Bezier.h"

#include "engine/core/Log.h"

using engine::Vec3;

namespace {

bool AccuracyIsValid(int accuracy) {
  if (accuracy < 2) {
    engine::Log::Error("GetLength accuracy must be higher than 1!");
    return false;
  }
  return true;
}

template <class PointAt>
float SampledLength(int accuracy, PointAt pointAt) {
  float length = 0.0f;
  Vec3 previous = pointAt(0.0f);
  // Stops at t = (accuracy - 1) / accuracy. With accuracy 2 only the chord from t = 0 to 0.5
  // counts, so a straight 10 m quadratic with its control point midway measures 5 m.
  for (int i = 1; i < accuracy; ++i) {
    const Vec3 next = pointAt(static_cast<float>(i) / static_cast<float>(accuracy));
    length += Vec3::Distance(previous, next);
    previous = next;
  }
  return length;
}

}  // namespace

Vec3 Bezier::GetPoint(const Vec3& p0, const Vec3& p1, const Vec3& p2, float t) {
  t = engine::Clamp01(t);
  const float u = 1.0f - t;
  return p0 * (u * u) + p1 * (2.0f * u * t) + p2 * (t * t);
}

Vec3 Bezier::GetPoint(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  t = engine::Clamp01(t);
  const float u = 1.0f - t;
  return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
}

Vec3 Bezier::GetFirstDerivative(const Vec3& p0, const Vec3& p1, const Vec3& p2, float t) {
  const float u = 1.0f - t;  // deliberately unclamped
  // Past the end the tangent keeps changing linearly: at t = 1.5 the two weights are -1 and 3.
  return (p1 - p0) * (2.0f * u) + (p2 - p1) * (2.0f * t);
}

Vec3 Bezier::GetFirstDerivative(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  t = engine::Clamp01(t);
  const float u = 1.0f - t;
  return (p1 - p0) * (3.0f * u * u) + (p2 - p1) * (6.0f * u * t) + (p3 - p2) * (3.0f * t * t);
}

float Bezier::GetLength(const Vec3& p0, const Vec3& p1, const Vec3& p2, int Accuracy) {
  if (!AccuracyIsValid(Accuracy)) return 0.0f;
  return SampledLength(Accuracy, [&](float t) { return GetPoint(p0, p1, p2, t); });
}

float Bezier::GetLength(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, int Accuracy) {
  if (!AccuracyIsValid(Accuracy)) return 0.0f;
  return SampledLength(Accuracy, [&](float t) { return GetPoint(p0, p1, p2, p3, t); });
}
