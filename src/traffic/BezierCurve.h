// BezierCurve: a multi-segment cubic path of points local to its object.
// Segment k uses points 3k .. 3k + 3, so neighbouring segments share an end
// point; a segment whose two inner points are both zero marks a teleport.
// Independent of the lanes; a tool for paths drawn by hand.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class BezierCurve : public engine::Component {
 public:
  std::vector<engine::Vec3> Points;
  bool ScriptDisabled = false;
  bool IsPlayerPath = false;
  int DisplayMargin = 5;
  int DisplayCenter = 5;
  bool DrawLinkLines = false;
  float OpacityOfHidden = 0.25f;

  unsigned Phases() const override { return 0; }

  // Point i, or the zero vector when there is no such point.
  engine::Vec3 GetPointPos(int i) const;
  bool IsTeleportPoint(int StartingPoint) const;
  // A segment without all four of its points logs the fault and gives zero.
  engine::Vec3 GetPoint(float t, int StartingPoint, bool InWorldSpace) const;
  float GetLength(int StartingPoint, int Accuracy) const;
  engine::Vec3 GetVelocity(float t, int StartingPoint) const;
  // Looks along the velocity; no rotation where the velocity is (almost) zero.
  engine::Quat GetDirection(float t, int StartingPoint) const;

 private:
  bool HasSegment(int StartingPoint) const;
};
