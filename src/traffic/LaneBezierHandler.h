// LaneBezierHandler: the curve of one traffic lane, kept on the lane's start
// object. It caches the four curve points (start, up to two control points,
// end), the length and six headings along the lane, and answers the position,
// length, velocity and heading queries traffic makes by the hundred each
// frame. Headings and length are prepared with the lane data (PrepareLaneData)
// so no derivative is evaluated at run time.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace engine {
class Transform;
}

class LaneBezierHandler : public engine::Component {
 public:
  engine::Transform* EndPoint = nullptr;
  bool IsStartPoint = false;
  // Control points between start and end; only the first two are used.
  std::vector<engine::Transform*> BezierPoints;
  // Authoring links to the following lanes; traffic reads its own lane records instead.
  std::vector<engine::Transform*> JointLanes;
  bool IsIntersection = false;
  bool WaitForClearIntersection = false;
  bool DontWaitForThisLane = false;
  float CachedLength = 0.0f;  // 0 = not measured yet
  std::array<engine::Vec3, 4> CachedPoints{};
  // Heading at t = i / 5 for entry i.
  std::array<engine::Quat, 6> CachedDir{};

  void Awake() override { UpdateCachedPoints(); }
  unsigned Phases() const override { return 0; }

  // CachedPoints entry i (0..3); the zero vector for any other index.
  engine::Vec3 GetPoint(int i) const;
  // Exactly 0 and 1 give the end points; otherwise the curve, or the chord
  // (unclamped) when UseBezierCurve is false or the lane is straight.
  engine::Vec3 GetPosition(float t, bool UseBezierCurve) const;
  // The cached length if there is one (whatever the accuracy), else measured and cached.
  float GetLength(int Accuracy);
  engine::Quat GetDirection(float t) const;
  engine::Vec3 GetVelocity(float t) const;
  void UpdateCachedPoints();
  // Moves the object behind point i (0 start, 1 and 2 control points, 3 end).
  void SetPoint(int i, const engine::Vec3& NewPos);

  // Number of control points the curve uses (0, 1 or 2).
  int ControlPointCount() const;

  // ---- authoring (run by the map generator, never by the game) ----
  // Measures the length with accuracy 10 and samples the six headings.
  void PrepareLaneData();
  void SwapStartAndEndPositions();
  // Casts down from 10 m above each point; RoadProbe answers the hit point of a
  // ray (origin, direction, length, mask) or false.
  using RoadProbe = std::function<bool(const engine::Vec3& origin, const engine::Vec3& direction, float length,
                                       engine::LayerMask mask, engine::Vec3& hit)>;
  void SnapPointsToRoadSurface(const RoadProbe& probe);
  void AddBezierPoint();
  void RemoveBezierPoint(int PointID);
};
