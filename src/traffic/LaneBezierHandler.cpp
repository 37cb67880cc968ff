/*
 * Answers lane queries from cached world positions and keeps that cache in step with the scene
 * objects behind it. UpdateCachedPoints copies the transforms into the cache, and the methods that
 * move, add or remove points end by calling it. Length and headings are not refreshed there:
 * PrepareLaneData has to run after the points change, or those two still describe the former
 * shape.
 */
#include "traffic/LaneBezierHandler.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "traffic/Bezier.h"

using engine::Quat;
using engine::Vec3;

int LaneBezierHandler::ControlPointCount() const {
  return BezierPoints.size() >= 2 ? 2 : static_cast<int>(BezierPoints.size());
}

Vec3 LaneBezierHandler::GetPoint(int i) const {
  if (i < 0 || i > 3) return Vec3::Zero();
  return CachedPoints[i];
}

Vec3 LaneBezierHandler::GetPosition(float t, bool UseBezierCurve) const {
  const auto& p = CachedPoints;
  // Exact ends return the stored points without any curve arithmetic, so they carry no rounding
  // error.
  if (t == 0.0f) return p[0];
  if (t == 1.0f) return p[3];
  const int controls = ControlPointCount();
  if (UseBezierCurve && controls == 2) return Bezier::GetPoint(p[0], p[1], p[2], p[3], t);
  // With a single control point the end is still entry 3; entry 2 is unused and skipped.
  if (UseBezierCurve && controls == 1) return Bezier::GetPoint(p[0], p[1], p[3], t);
  return p[0] + (p[3] - p[0]) * t;
}

float LaneBezierHandler::GetLength(int Accuracy) {
  // Zero means unmeasured, so a lane whose points all coincide is measured again on each call.
  if (CachedLength > 0.0f) return CachedLength;
  const auto& p = CachedPoints;
  const int controls = ControlPointCount();
  if (controls == 2)
    CachedLength = Bezier::GetLength(p[0], p[1], p[2], p[3], Accuracy);
  else if (controls == 1)
    CachedLength = Bezier::GetLength(p[0], p[1], p[3], Accuracy);
  else
    CachedLength = Vec3::Distance(p[0], p[3]);
  return CachedLength;
}

Vec3 LaneBezierHandler::GetVelocity(float t) const {
  const auto& p = CachedPoints;
  const int controls = ControlPointCount();
  if (controls == 2) return Bezier::GetFirstDerivative(p[0], p[1], p[2], p[3], t);
  if (controls == 1) return Bezier::GetFirstDerivative(p[0], p[1], p[3], t);
  return p[3] - p[0];
}

Quat LaneBezierHandler::GetDirection(float t) const {
  // Picks the nearest prepared heading without blending: t = 0.33 gives 1.65, which rounds to
  // entry 2, the heading at t = 0.4.
  const int index = engine::RoundToInt(engine::Clamp01(t) * 5.0f);
  return CachedDir[engine::Clamp(index, 0, 5)];
}

void LaneBezierHandler::UpdateCachedPoints() {
  // On an object that is not a lane start, or has no end, the cache keeps its previous values.
  if (!IsStartPoint || !EndPoint) return;
  CachedPoints[0] = transform().Position();
  CachedPoints[1] = BezierPoints.size() >= 1 && BezierPoints[0] ? BezierPoints[0]->Position() : Vec3::Zero();
  CachedPoints[2] = BezierPoints.size() >= 2 && BezierPoints[1] ? BezierPoints[1]->Position() : Vec3::Zero();
  CachedPoints[3] = EndPoint->Position();
}

void LaneBezierHandler::SetPoint(int i, const Vec3& NewPos) {
  engine::Transform* target = nullptr;
  if (i == 0) target = &transform();
  if (i == 1 && BezierPoints.size() >= 1) target = BezierPoints[0];
  if (i == 2 && BezierPoints.size() >= 2) target = BezierPoints[1];
  if (i == 3) target = EndPoint;
  if (target) target->SetPosition(NewPos);
  // Moving the start also carries the points parented to it, so all four entries are read again,
  // not just entry i.
  UpdateCachedPoints();
}

void LaneBezierHandler::PrepareLaneData() {
  UpdateCachedPoints();
  // Without this reset GetLength would return the old value instead of measuring the points just
  // read.
  CachedLength = 0.0f;
  GetLength(10);
  const Vec3 chord = CachedPoints[3] - CachedPoints[0];
  for (int i = 0; i < 6; ++i) {
    Vec3 along = GetVelocity(static_cast<float>(i) / 5.0f);
    // A control point on top of an end point has no tangent there; the chord stands in.
    if (along.LengthSquared() < 1e-8f) along = chord;
    CachedDir[i] = Quat::LookRotation(along.Normalized());
  }
}

void LaneBezierHandler::SwapStartAndEndPositions() {
  if (!EndPoint) return;
  engine::Transform& self = transform();
  // The end and control points are detached first so that moving the start object does not drag
  // them along; they are attached again once both ends are in place.
  EndPoint->SetParent(nullptr, true);
  for (engine::Transform* point : BezierPoints)
    if (point) point->SetParent(nullptr, true);
  const Vec3 start = self.Position();
  self.SetPosition(EndPoint->Position());
  EndPoint->SetPosition(start);
  EndPoint->SetParent(&self, true);
  for (engine::Transform* point : BezierPoints)
    if (point) point->SetParent(&self, true);
  UpdateCachedPoints();
}

void LaneBezierHandler::SnapPointsToRoadSurface(const RoadProbe& probe) {
  // The start comes first because moving it shifts its child points. Those are then probed from
  // their shifted positions; snapped earlier, they would be pulled off the surface again.
  std::vector<engine::Transform*> points{&transform()};
  if (EndPoint) points.push_back(EndPoint);
  for (engine::Transform* point : BezierPoints)
    if (point) points.push_back(point);
  const engine::LayerMask road = engine::Layers::GetMask({"Road"});
  for (engine::Transform* point : points) {
    Vec3 hit;
    const std::string& name = point->gameObject().Name();
    // An empty probe takes the warning branch for every point and moves nothing.
    if (probe && probe(point->Position() + Vec3::Up() * 10.0f, Vec3::Down(), 1000.0f, road, hit)) {
      point->SetPosition(hit);
      engine::Log::Info(name + " snapped to road surface!");
    } else {
      engine::Log::Warning("Could not find any valid surfaces below " + name + " to snap to!");
    }
  }
  UpdateCachedPoints();
}

void LaneBezierHandler::AddBezierPoint() {
  const int n = static_cast<int>(BezierPoints.size()) + 1;
  // Placed on the curve as it is before the new point joins: the first lands at t = 0.333, the
  // second at 0.666 on the one-control curve.
  const Vec3 at = GetPosition(0.333f * static_cast<float>(n), true);
  engine::GameObject* point = world().CreateObject("Bezier " + std::to_string(n - 1));
  point->transform().SetPosition(at);
  point->transform().SetParent(&transform(), true);
  BezierPoints.push_back(&point->transform());
  UpdateCachedPoints();
}

void LaneBezierHandler::RemoveBezierPoint(int PointID) {
  if (PointID < 0 || PointID >= static_cast<int>(BezierPoints.size())) return;
  engine::Transform* point = BezierPoints[PointID];
  // The entry leaves the list before its object is destroyed, so no dangling pointer remains.
  // Later entries move down: removing point 0 makes the former point 1 the first control point.
  BezierPoints.erase(BezierPoints.begin() + PointID);
  if (point) world().DestroyImmediate(&point->gameObject());
  UpdateCachedPoints();
}
