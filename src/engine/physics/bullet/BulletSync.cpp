// Pose sync: what game code wrote to transforms goes into Bullet before a
// step, the simulated poses come back after it, and interpolated bodies are
// drawn between the last two steps.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/bullet/BulletHelpers.h"
#include "engine/physics/bullet/BulletWorld.h"

namespace engine::physics_detail {
namespace {

// A kinematic body moved further than this in one step is teleported.
constexpr float kKinematicTeleport = 20.0f;

// Removes from a rotation delta (in the body's own frame) the turning about
// frozen local axes.
Quat FilterLocalDelta(const Quat& d, unsigned constraints) {
  const bool fx = constraints & kFreezeRotationX, fy = constraints & kFreezeRotationY,
             fz = constraints & kFreezeRotationZ;
  const int frozen = int(fx) + int(fy) + int(fz);
  if (frozen == 0) return d;
  if (frozen == 3) return Quat::Identity();
  auto twist = [&](const Vec3& axis) {
    const Vec3 v{d.x, d.y, d.z};
    const Vec3 p = axis * Vec3::Dot(v, axis);
    Quat t{p.x, p.y, p.z, d.w};
    const float n = std::sqrt(Quat::Dot(t, t));
    return n < 1e-9f ? Quat::Identity() : Quat{t.x / n, t.y / n, t.z / n, t.w / n};
  };
  if (frozen == 2) return twist(!fx ? Vec3::Right() : !fy ? Vec3::Up() : Vec3::Forward());
  const Vec3 axis = fx ? Vec3::Right() : fy ? Vec3::Up() : Vec3::Forward();
  return d * Quat::Inverse(twist(axis));  // the swing
}


}  // namespace

void BulletWorld::ApplyLocalRotationFreeze(BodyState& s, float dt) {
  const unsigned c = s.owner->Constraints() & kFreezeRotation;
  if (c == 0 || c == kFreezeRotation) return;
  const btQuaternion q = s.body->getWorldTransform().getRotation();
  const Quat rot = FromBt(q);
  // angular velocity without the frozen local components
  Vec3 wl = Quat::Inverse(rot) * FromBt(s.body->getAngularVelocity());
  if (c & kFreezeRotationX) wl.x = 0;
  if (c & kFreezeRotationY) wl.y = 0;
  if (c & kFreezeRotationZ) wl.z = 0;
  s.body->setAngularVelocity(ToBt(rot * wl));
  (void)dt;
}

void BulletWorld::SyncBeforeStep(float dt) {
  for (BodyState* sp : bodyOrder_) {
    BodyState& s = *sp;
    RigidBody& rb = *s.owner;
    Transform& t = rb.transform();
    const Vec3 tp = t.Position();
    const Quat tr = t.Rotation();
    const bool moved = s.hasCodeMove || (s.written && (!(tp == s.writtenPos) || !(tr == s.writtenRot)));
    Vec3 pos = ObjectPosOf(s);
    Quat rot = ObjectRotOf(s);
    if (moved) {
      // Apply what code did to the drawn pose to the simulated one (the same
      // when the body is not interpolated), with what the drawing already
      // took in since the last step.
      pos = pos + s.codeMovePos + (tp - s.writtenPos);
      rot = Quat::Normalize(tr * Quat::Inverse(s.writtenRot) * s.codeMoveRot * rot);
      // Taken in: the move is not applied a second time at the next step.
      s.writtenPos = tp;
      s.writtenRot = tr;
      s.codeMovePos = {};
      s.codeMoveRot = Quat::Identity();
      s.hasCodeMove = false;
    }
    if (rb.IsKinematic()) {
      s.movedThisStep = s.hasMovePos || s.hasMoveRot;
      if (s.hasMovePos) pos = s.movePos;
      if (s.hasMoveRot) rot = s.moveRot;
      // Reached during the step; Bullet derives the velocity from the move.
      // A jump no vehicle could make in one step (parking a car far away)
      // is a teleport, not a 1000 m/s shove into whatever is near.
      s.body->setWorldTransform(ToBt(pos + rot * s.com, rot));
      if ((s.body->getWorldTransform().getOrigin() - s.body->getInterpolationWorldTransform().getOrigin()).length2() >
          kKinematicTeleport * kKinematicTeleport)
        s.body->setInterpolationWorldTransform(s.body->getWorldTransform());
      if (s.inWorld) dynamics_->updateSingleAabb(s.body.get());
      s.preVelocity = FromBt((s.body->getWorldTransform().getOrigin() -
                              s.body->getInterpolationWorldTransform().getOrigin()) /
                             std::max(dt, 1e-6f));
    } else {
      if (s.hasMovePos) pos = s.movePos;
      if (s.hasMoveRot) rot = s.moveRot;
      if (moved || s.hasMovePos || s.hasMoveRot) Teleport(s, pos, rot);
      btVector3 v = s.body->getLinearVelocity();
      btVector3 w = s.body->getAngularVelocity();
      if (s.body->isActive()) {
        v *= 1.0f / (1.0f + rb.Drag() * dt);
        w *= 1.0f / (1.0f + rb.AngularDrag() * dt);
        const float maxW = rb.MaxAngularVelocity() * kDeg2Rad;
        if (w.length2() > maxW * maxW) w *= maxW / w.length();
        s.body->setLinearVelocity(v);
        s.body->setAngularVelocity(w);
      }
      ApplyLocalRotationFreeze(s, dt);
      s.preVelocity = FromBt(v) + (rb.UseGravity() ? gravity * dt : Vec3{});
    }
    s.hasMovePos = s.hasMoveRot = false;
    s.prePosition = s.body->getWorldTransform().getOrigin();
    s.preRotation = s.body->getWorldTransform().getRotation();
    // Colliders on child objects that moved relative to the body.
    bool childMoved = false;
    const Quat tInv = Quat::Inverse(tr);
    for (ColliderState* c : s.children) {
      if (&c->owner->gameObject() == &rb.gameObject()) continue;
      Transform& ct = c->owner->transform();
      const Vec3 rp = tInv * (ct.TransformPoint(c->owner->Center()) - tp);
      const Quat rr = Quat::Normalize(tInv * ct.Rotation());
      if ((rp - c->relPos).LengthSquared() > 1e-10f || std::fabs(Quat::Dot(rr, c->relRot)) < 0.9999999f) {
        c->relPos = rp;
        c->relRot = rr;
        if (c->childIndex >= 0 && c->childIndex < s.compound->getNumChildShapes()) {
          s.compound->updateChildTransform(c->childIndex, ToBt(rp - s.com, rr), false);
          childMoved = true;
        }
      }
    }
    if (childMoved) {
      s.compound->recalculateLocalAabb();
      if (s.inWorld) dynamics_->updateSingleAabb(s.body.get());
    }
    // Triggers ride along with the body.
    for (ColliderState* c : s.triggers) {
      if (!c->object) continue;
      Transform& ct = c->owner->transform();
      const Quat rr = tInv * ct.Rotation();
      const Vec3 rp = tInv * (ct.TransformPoint(c->owner->Center()) - tp);
      c->object->setWorldTransform(ToBt(pos + rot * rp, rot * rr));
      if (c->inWorld) dynamics_->updateSingleAabb(c->object.get());
    }
  }
  // Static colliders moved by code.
  for (ColliderState* cs : statics_) {
    if (cs->body || !cs->object || !cs->inWorld) continue;
    Collider* col = cs->owner;
    Transform& ct = col->transform();
    const Vec3 p = ct.Position();
    const Quat r = ct.Rotation();
    if (p == cs->lastPos && r == cs->lastRot) continue;
    cs->lastPos = p;
    cs->lastRot = r;
    cs->object->setWorldTransform(ToBt(ct.TransformPoint(col->Center()), r));
    dynamics_->updateSingleAabb(cs->object.get());
  }
}

void BulletWorld::SyncAfterStep(float dt) {
  for (BodyState* sp : bodyOrder_) {
    BodyState& s = *sp;
    RigidBody& rb = *s.owner;
    if (!rb.IsKinematic() && s.body->isActive()) {
      btTransform tr = s.body->getWorldTransform();
      bool changed = false;
      // Overlap push-out beyond what the velocity explains is capped.
      const btVector3 push = tr.getOrigin() - s.prePosition - s.body->getLinearVelocity() * dt;
      const float maxPush = rb.MaxDepenetrationVelocity() * dt;
      if (push.length2() > maxPush * maxPush && push.length2() > 1e-12f) {
        tr.setOrigin(tr.getOrigin() - push * (1.0f - maxPush / push.length()));
        changed = true;
      }
      const unsigned c = rb.Constraints() & kFreezeRotation;
      if (c != 0 && c != kFreezeRotation) {
        const Quat pre = FromBt(s.preRotation);
        const Quat local = Quat::Inverse(pre) * FromBt(tr.getRotation());
        tr.setRotation(ToBt(Quat::Normalize(pre * FilterLocalDelta(local, c))));
        changed = true;
        ApplyLocalRotationFreeze(s, dt);
      }
      if (changed) {
        s.body->setWorldTransform(tr);
        s.body->setInterpolationWorldTransform(tr);
      }
    }
    s.prevPos = s.curPos;
    s.prevRot = s.curRot;
    s.curPos = ObjectPosOf(s);
    s.curRot = ObjectRotOf(s);
    if (rb.IsKinematic() && !s.movedThisStep && !rb.Interpolate()) {
      // A kinematic body that follows its transform (a ragdoll riding on the
      // bike) is not written back: a body above it may have moved it on in
      // this very loop. The next step takes the transform as it stands then.
      s.writtenPos = s.curPos;
      s.writtenRot = s.curRot;
    } else if (!rb.Interpolate()) {
      Transform& t = rb.transform();
      t.SetPositionAndRotation(s.curPos, s.curRot);
      s.writtenPos = t.Position();
      s.writtenRot = t.Rotation();
    }
  }
}

void BulletWorld::Interpolate(World& world) {
  const Time& time = world.time();
  const float step = std::max(time.fixedDeltaTime, 1e-6f);
  const float alpha = Clamp01(static_cast<float>((time.time - time.fixedTime) / step));
  for (BodyState* sp : bodyOrder_) {
    BodyState& s = *sp;
    if (!s.owner->Interpolate()) continue;
    Transform& t = s.owner->transform();
    const bool moved = !(t.Position() == s.writtenPos) || !(t.Rotation() == s.writtenRot);
    if (moved && s.owner->IsKinematic() && !s.movedThisStep) {
      // A kinematic body that follows its transform is where it says (a
      // ragdoll riding on the bike, moved by the bike's own drawing).
      continue;
    }
    if (moved) {
      // Game code moved the body (a lean, a road alignment, a teleport): that
      // is its pose now. Both poses drawn between are moved alike, so the
      // drawing goes on from there, and the next step moves the simulated
      // body the same way.
      const Vec3 dp = t.Position() - s.writtenPos;
      const Quat dq = Quat::Normalize(t.Rotation() * Quat::Inverse(s.writtenRot));
      s.prevPos = s.prevPos + dp;
      s.curPos = s.curPos + dp;
      s.prevRot = Quat::Normalize(dq * s.prevRot);
      s.curRot = Quat::Normalize(dq * s.curRot);
      s.codeMovePos = s.codeMovePos + dp;
      s.codeMoveRot = Quat::Normalize(dq * s.codeMoveRot);
      s.hasCodeMove = true;
    }
    t.SetPositionAndRotation(Vec3::LerpUnclamped(s.prevPos, s.curPos, alpha), Quat::Slerp(s.prevRot, s.curRot, alpha));
    s.writtenPos = t.Position();
    s.writtenRot = t.Rotation();
  }
}

}  // namespace engine::physics_detail
