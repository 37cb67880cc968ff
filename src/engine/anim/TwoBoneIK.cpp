/*
 * Solves a two-bone limb in closed form, without iterating. It works out where the middle joint
 * must be from the bone lengths and the distance to the target, turns the upper joint to put it
 * there, then turns the middle joint to bring the end onto the reach line. The second turn depends
 * on positions read after the first.
 */
#include "engine/anim/TwoBoneIK.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace engine {

void TwoBoneIK::Solve(Transform& upper, Transform& middle, Transform& end, const Vec3& target, const Vec3& hint) {
  const Vec3 a = upper.Position(), b = middle.Position(), c = end.Position();
  const float lenAB = Vec3::Distance(a, b), lenBC = Vec3::Distance(b, c);
  // A bone of almost no length has no direction to turn, so the pose is left alone.
  if (lenAB < 1e-5f || lenBC < 1e-5f) return;
  const Vec3 toTarget = target - a;
  // Never quite straight nor folded flat: the bend plane stays defined.
  const float reach = std::clamp(toTarget.Length(), std::fabs(lenAB - lenBC) + 1e-4f, lenAB + lenBC - 1e-4f);
  const Vec3 dir = toTarget.LengthSquared() > 1e-10f ? toTarget.Normalized() : (c - a).Normalized();
  Vec3 bend = Vec3::ProjectOnPlane(hint - a, dir);
  // Each fallback runs only if the previous direction was nearly parallel to the reach. Up and
  // Forward cannot both be parallel to it, so a straight limb still gets a bend.
  if (bend.LengthSquared() < 1e-10f) bend = Vec3::ProjectOnPlane(b - a, dir);
  if (bend.LengthSquared() < 1e-10f) bend = Vec3::ProjectOnPlane(Vec3::Up(), dir);
  if (bend.LengthSquared() < 1e-10f) bend = Vec3::ProjectOnPlane(Vec3::Forward(), dir);
  bend = bend.Normalized();
  // Law of cosines: the angle at the upper joint between the reach and the upper bone.
  const float cosA = std::clamp((lenAB * lenAB + reach * reach - lenBC * lenBC) / (2 * lenAB * reach), -1.0f, 1.0f);
  const float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
  const Vec3 newB = a + (dir * cosA + bend * sinA) * lenAB;
  upper.SetRotation(Quat::Normalize(Quat::FromToRotation(b - a, newB - a) * upper.Rotation()));
  // Turning the upper joint has moved the joints below it, so the old b and c no longer apply.
  const Vec3 bNow = middle.Position(), cNow = end.Position();
  const Vec3 newC = a + dir * reach;
  middle.SetRotation(Quat::Normalize(Quat::FromToRotation(cNow - bNow, newC - bNow) * middle.Rotation()));
}

}  // namespace engine
