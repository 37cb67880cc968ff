/*
 * Evaluates one cubic segment of the point list at a time, passing its four points to Bezier. The
 * segment queries go through HasSegment before they index the list, while GetPointPos and
 * IsTeleportPoint do their own bounds checks and log nothing.
 */
#include "traffic/BezierCurve.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "traffic/Bezier.h"

using engine::Vec3;

bool BezierCurve::HasSegment(int StartingPoint) const {
  // Segment 1 needs entries 3 to 6, so at least 7 points. Negative indices must fail here because
  // callers cast the index to size_t.
  if (StartingPoint >= 0 && static_cast<long>(Points.size()) >= 3L * StartingPoint + 4) return true;
  engine::Log::Error("Invalid wanted point, there isn't enough points available!");
  return false;
}

Vec3 BezierCurve::GetPointPos(int i) const {
  if (i < 0 || i >= static_cast<int>(Points.size())) return Vec3::Zero();
  return Points[i];
}

bool BezierCurve::IsTeleportPoint(int StartingPoint) const {
  if (StartingPoint < 1) return false;
  // For segment 1 these are entries 4 and 5. Segment 0 never counts as a teleport.
  const long a = 3L * StartingPoint + 1;
  if (a + 1 >= static_cast<long>(Points.size())) return false;
  return Points[a] == Vec3::Zero() && Points[a + 1] == Vec3::Zero();
}

Vec3 BezierCurve::GetPoint(float t, int StartingPoint, bool InWorldSpace) const {
  if (!HasSegment(StartingPoint)) return Vec3::Zero();
  const size_t k = 3 * static_cast<size_t>(StartingPoint);
  Vec3 point = Bezier::GetPoint(Points[k], Points[k + 1], Points[k + 2], Points[k + 3], t);
  // Only the object's position is added; its rotation and scale do not affect the path.
  if (InWorldSpace) point += transform().Position();
  return point;
}

float BezierCurve::GetLength(int StartingPoint, int Accuracy) const {
  if (!HasSegment(StartingPoint)) return 0.0f;
  const size_t k = 3 * static_cast<size_t>(StartingPoint);
  return Bezier::GetLength(Points[k], Points[k + 1], Points[k + 2], Points[k + 3], Accuracy);
}

Vec3 BezierCurve::GetVelocity(float t, int StartingPoint) const {
  if (!HasSegment(StartingPoint)) return Vec3::Zero();
  const size_t k = 3 * static_cast<size_t>(StartingPoint);
  return Bezier::GetFirstDerivative(Points[k], Points[k + 1], Points[k + 2], Points[k + 3], t);
}

engine::Quat BezierCurve::GetDirection(float t, int StartingPoint) const {
  const Vec3 velocity = GetVelocity(t, StartingPoint).Normalized();
  if (velocity.LengthSquared() < 1e-10f) return engine::Quat::Identity();
  return engine::Quat::LookRotation(velocity);
}
