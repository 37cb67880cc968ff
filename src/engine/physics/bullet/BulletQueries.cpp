// Queries: rays, sphere casts and overlaps against the world's colliders.
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/bullet/BulletHelpers.h"
#include "engine/physics/bullet/BulletWorld.h"

namespace engine::physics_detail {

// Null fails here, so callback code can pass on the result of ColliderOf unchecked. Triggers pass
// only on request, and the collider's layer bit must be in the mask.
bool BulletWorld::ColliderPasses(const ColliderState* c, LayerMask mask, bool triggers) const {
  if (!c) return false;
  if (!triggers && c->owner->IsTrigger()) return false;
  return (Layers::Bit(c->owner->gameObject().Layer()) & mask) != 0;
}

namespace {

// Exact ray against a box (slab test): distance along the unit direction
// and the face normal. Bullet's iterative ray test can miss or land off by
// centimetres on boxes hundreds of metres long, such as ground slabs.
bool ExactBoxRay(const btBoxShape& box, const btTransform& pose, const Vec3& origin, const Vec3& dir, float maxDist,
                 float& tHit, Vec3& normal) {
  const btVector3 he = box.getHalfExtentsWithMargin();
  // The ray is moved into the box's own frame, where the faces lie at plus and minus he on each
  // axis. The pose only rotates and shifts, so with a unit direction t remains a distance in world
  // units.
  const btTransform inv = pose.inverse();
  const btVector3 o = inv * ToBt(origin);
  const btVector3 dl = inv.getBasis() * ToBt(dir);
  // These hold the latest entry and the earliest exit over the three slabs; the ray meets the box
  // only if entry doesn't come after exit.
  float tmin = -1e30f, tmax = 1e30f;
  int axis = -1;
  float sign = 1;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this slab can't be divided by its direction. It misses if it starts
    // outside the slab, otherwise this axis sets no limit.
    if (std::fabs(dl[i]) < 1e-12f) {
      if (o[i] < -he[i] || o[i] > he[i]) return false;
      continue;
    }
    // With he 1, origin -5 and direction 1, entry is at 4 and exit at 6, through the negative
    // face. From 5 with direction -1 the values come out as 6 and 4, so they are swapped and the
    // positive face is the one entered.
    float t1 = (-he[i] - o[i]) / dl[i], t2 = (he[i] - o[i]) / dl[i];
    float s1 = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      s1 = 1;
    }
    // The slab entered last decides the face that is hit, so axis and sign change together with
    // tmin.
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
      sign = s1;
    }
    tmax = std::min(tmax, t2);
  }
  // Starting inside the box is no hit, as for every other shape.
  if (axis < 0 || tmin > tmax || tmin < 0 || tmin > maxDist) return false;
  btVector3 nl(0, 0, 0);
  nl[axis] = sign;
  tHit = tmin;
  normal = FromBt(pose.getBasis() * nl);
  return true;
}

// Gives the box only for a collider that has a collision object of its own. A box that is part of
// a body's compound yields null and takes Bullet's ray test, with RefineBoxHit afterwards.
const btBoxShape* StandaloneBox(const btCollisionObject* o) {
  const ObjectTag* t = TagOf(o);
  if (!t || !t->collider || !t->collider->object) return nullptr;
  return dynamic_cast<const btBoxShape*>(o->getCollisionShape());
}

// Queries see only the objects of this world's colliders and bodies.
bool IsOurs(const btBroadphaseProxy* proxy) {
  return TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)) != nullptr;
}

// A query hit on collider `c`.
void FillHit(RaycastHit& hit, const Vec3& point, const Vec3& normal, float distance, const ColliderState& c,
             int triangle) {
  hit.point = point;
  hit.normal = normal;
  hit.distance = distance;
  hit.collider = c.owner;
  hit.rigidBody = c.body ? c.body->owner : nullptr;
  hit.triangleIndex = triangle;
}

// Finds the nearest hit along two paths: standalone boxes are solved exactly inside
// needsCollision, and the rest go through Bullet to addSingleResult. Raycast compares the two
// results. The fields origin, dir and maxDist must be set before rayTest, because the box path
// reads them.
struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& a, const btVector3& b, const BulletWorld& w, LayerMask m, bool t,
             const btCollisionObject* ex)
      : ClosestRayResultCallback(a, b), world(w), mask(m), triggers(t), exclude(ex) {
    // Makes Bullet use its GJK cast on convex shapes in place of the default subsimplex one.
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == exclude) return false;
    const ObjectTag* t = TagOf(o);
    if (!t) return false;
    // a trigger that follows the excluded body
    if (exclude && t->collider && t->collider->body && t->collider->body->body.get() == exclude) return false;
    if (const btBoxShape* box = StandaloneBox(o)) {
      float tHit;
      Vec3 n;
      // The strict comparison keeps the nearest box seen so far, whatever order the objects arrive
      // in.
      if (world.ColliderPasses(t->collider, mask, triggers) &&
          ExactBoxRay(*box, o->getWorldTransform(), origin, dir, maxDist, tHit, n) && tHit < boxDistance) {
        boxDistance = tHit;
        boxNormal = n;
        boxHit = t->collider;
      }
      // Returned for a missed or filtered box too, so that Bullet never tests a standalone box a
      // second time.
      return false;
    }
    return true;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound, Bullet puts the child index in m_triangleIndex, which is what ColliderOf
    // needs for a body. Shapes without parts give no shape info, hence -1.
    const int idx = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* c = BulletWorld::ColliderOf(r.m_collisionObject, idx);
    // Handing back the unchanged fraction leaves the ray at its current reach, so a rejected
    // collider doesn't hide what lies behind it.
    if (!world.ColliderPasses(c, mask, triggers)) return m_closestHitFraction;
    hit = c;
    // The index is a triangle only if the collider has its own object; in a compound it named the
    // child, so no triangle is reported.
    triangle = (c && c->object) ? idx : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  const BulletWorld& world;
  LayerMask mask;
  bool triggers;
  const btCollisionObject* exclude;
  ColliderState* hit = nullptr;
  int triangle = -1;
  Vec3 origin, dir;
  float maxDist = 0;
  // These are mutable because needsCollision is const in Bullet's interface yet records the box
  // hits. The start value lies far beyond the 1e6 limit that Raycast puts on distances.
  mutable float boxDistance = 1e30f;
  mutable Vec3 boxNormal;
  mutable ColliderState* boxHit = nullptr;
};

// Gathers hits without ever shortening the ray, so nearer hits don't cut off farther ones. They
// arrive in no useful order, and RaycastAll sorts them by distance.
struct AllRay : btCollisionWorld::RayResultCallback {
  AllRay(const btVector3& a, const btVector3& b, const BulletWorld& w, LayerMask m, bool t)
      : from(a), to(b), world(w), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return IsOurs(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int idx = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* c = BulletWorld::ColliderOf(r.m_collisionObject, idx);
    if (!world.ColliderPasses(c, mask, triggers)) return m_closestHitFraction;
    RaycastHit h;
    h.collider = c->owner;
    h.rigidBody = c->body ? c->body->owner : nullptr;
    // Bullet says whether the normal is already in world space; if not, the object's rotation
    // brings it there.
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.normal = FromBt(n.normalized());
    h.point = FromBt(from.lerp(to, r.m_hitFraction));
    // The fraction runs from 0 to 1 along the ray: 0.25 on a ray of length 100 is a distance of
    // 25.
    h.distance = (to - from).length() * r.m_hitFraction;
    h.triangleIndex = c->object ? idx : -1;
    hits.push_back(h);
    return m_closestHitFraction;  // keep going
  }
  btVector3 from, to;
  const BulletWorld& world;
  LayerMask mask;
  bool triggers;
  std::vector<RaycastHit> hits;
};

// Collects into a set because contactTest reports contact points, and one collider may give
// several.
struct OverlapCollect : btCollisionWorld::ContactResultCallback {
  OverlapCollect(const BulletWorld& w, LayerMask m, bool t) : world(w), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return IsOurs(proxy); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    // A positive distance is a gap, so only touching or penetrating shapes count.
    if (cp.getDistance() > 0) return 0;
    // The probe is object 0 or 1; take the other.
    const btCollisionObject* o0 = w0->getCollisionObject();
    const btCollisionObject* o1 = w1->getCollisionObject();
    // The probe is a temporary object without a tag, while IsOurs lets only tagged objects
    // through, so a missing tag identifies the probe.
    const bool zeroIsProbe = TagOf(o0) == nullptr;
    ColliderState* c = zeroIsProbe ? BulletWorld::ColliderOf(o1, i1) : BulletWorld::ColliderOf(o0, i0);
    if (world.ColliderPasses(c, mask, triggers)) found.insert(c);
    return 0;
  }
  const BulletWorld& world;
  LayerMask mask;
  bool triggers;
  std::set<ColliderState*> found;
};

// Keeps the nearest hit of a moving shape, passing over the colliders in exclude. That set is held
// by reference and must outlive the callback.
struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
  ClosestSweep(const btVector3& a, const btVector3& b, const BulletWorld& w, LayerMask m, bool t,
               const std::set<ColliderState*>& ex)
      : ClosestConvexResultCallback(a, b), world(w), mask(m), triggers(t), exclude(ex) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return IsOurs(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const int idx = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* c = BulletWorld::ColliderOf(r.m_hitCollisionObject, idx);
    if (!world.ColliderPasses(c, mask, triggers) || exclude.count(c)) return m_closestHitFraction;
    hit = c;
    triangle = (c && c->object) ? idx : -1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  const BulletWorld& world;
  LayerMask mask;
  bool triggers;
  const std::set<ColliderState*>& exclude;
  ColliderState* hit = nullptr;
  int triangle = -1;
};

}  // namespace

bool BulletWorld::Raycast(const Vec3& origin, const Vec3& dir, float maxDistance, LayerMask mask, bool triggers,
                          RaycastHit& hit, const btCollisionObject* exclude) {
  EnsureBuilt();
  const Vec3 d = dir.Normalized();
  // Written as a negated comparison so that a NaN distance is refused along with zero and negative
  // ones.
  if (d.LengthSquared() == 0 || !(maxDistance > 0)) return false;
  // An infinite distance would give an end point Bullet can't work with, so the reach is capped.
  maxDistance = std::min(maxDistance, 1e6f);
  const btVector3 from = ToBt(origin), to = ToBt(origin + d * maxDistance);
  ClosestRay cb(from, to, *this, mask, triggers, exclude);
  cb.origin = origin;
  cb.dir = d;
  cb.maxDist = maxDistance;
  dynamics_->rayTest(from, to, cb);
  const bool bulletHit = cb.hasHit() && cb.hit;
  // Bullet's fraction is turned into a distance to compare the two paths. With a reach of 100, a
  // box at 30 beats a fraction of 0.4, which is 40. A tie goes to the exact box.
  if (cb.boxHit && (!bulletHit || cb.boxDistance <= maxDistance * cb.m_closestHitFraction)) {
    FillHit(hit, origin + d * cb.boxDistance, cb.boxNormal, cb.boxDistance, *cb.boxHit, -1);
    return true;
  }
  if (!bulletHit) return false;
  FillHit(hit, FromBt(cb.m_hitPointWorld), FromBt(cb.m_hitNormalWorld.normalized()),
          maxDistance * cb.m_closestHitFraction, *cb.hit, cb.triangle);
  // Standalone boxes were settled above, so this matters for boxes inside a body's compound.
  RefineBoxHit(*cb.hit, origin, d, hit);
  return true;
}

// Bullet's ray test against convex shapes is iterative and lands a few
// millimetres off on large boxes, enough to make a suspension resting on a
// box hum. Boxes get the exact slab answer instead.
void BulletWorld::RefineBoxHit(const ColliderState& c, const Vec3& origin, const Vec3& dir, RaycastHit& hit) const {
  const auto* box = dynamic_cast<const btBoxShape*>(c.shape.get());
  if (!box) return;
  btTransform pose;
  // The pose comes from the collider's own object if it has one, otherwise from the body's
  // transform combined with that of the child. If neither applies, Bullet's hit is left as it was.
  if (c.object) pose = c.object->getWorldTransform();
  else if (c.body && c.childIndex >= 0 && c.childIndex < c.body->compound->getNumChildShapes())
    pose = c.body->body->getWorldTransform() * c.body->compound->getChildTransform(c.childIndex);
  else return;
  float t;
  Vec3 n;
  // The exact answer replaces Bullet's only when the two agree within 0.1; the reach is extended
  // by as much so that a slightly farther face isn't cut off. A hit at 5.0 is corrected to 5.003,
  // but an exact answer of 5.2 is ignored.
  if (!ExactBoxRay(*box, pose, origin, dir, hit.distance + 0.1f, t, n) || std::fabs(t - hit.distance) > 0.1f) return;
  hit.distance = t;
  hit.point = origin + dir * t;
  hit.normal = n;
}

std::vector<RaycastHit> BulletWorld::RaycastAll(const Vec3& origin, const Vec3& dir, float maxDistance,
                                                LayerMask mask, bool triggers) {
  EnsureBuilt();
  const Vec3 d = dir.Normalized();
  if (d.LengthSquared() == 0 || !(maxDistance > 0)) return {};
  maxDistance = std::min(maxDistance, 1e6f);
  const btVector3 from = ToBt(origin), to = ToBt(origin + d * maxDistance);
  AllRay cb(from, to, *this, mask, triggers);
  dynamics_->rayTest(from, to, cb);
  std::sort(cb.hits.begin(), cb.hits.end(),
            [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return cb.hits;
}

std::vector<Collider*> BulletWorld::Overlap(btConvexShape& shape, const btTransform& pose, LayerMask mask,
                                            bool triggers) {
  EnsureBuilt();
  // The probe is never added to the world and exists only for this call. It gets no user pointer,
  // which OverlapCollect relies on to tell it from the colliders.
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(pose);
  OverlapCollect cb(*this, mask, triggers);
  dynamics_->contactTest(&probe, cb);
  std::vector<ColliderState*> found(cb.found.begin(), cb.found.end());
  // The set is ordered by address, so sorting by serial is what makes the result order repeatable.
  std::sort(found.begin(), found.end(), [](const ColliderState* a, const ColliderState* b) { return a->serial < b->serial; });
  std::vector<Collider*> out;
  for (ColliderState* c : found) out.push_back(c->owner);
  return out;
}

bool BulletWorld::SphereCast(const Vec3& origin, float radius, const Vec3& dir, float maxDistance, LayerMask mask,
                             bool triggers, RaycastHit& hit) {
  EnsureBuilt();
  const Vec3 d = dir.Normalized();
  if (d.LengthSquared() == 0 || !(maxDistance > 0) || !(radius > 0)) return false;
  maxDistance = std::min(maxDistance, 1e6f);
  btSphereShape sphere(radius);
  // Holds the colliders the sphere already touches at its start, which the sweep then ignores. The
  // sphere can thus leave a collider it begins in and hit the next one.
  std::set<ColliderState*> inside;
  {
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(ToBt(origin, Quat::Identity()));
    // All layers and triggers are gathered here, since the caller's filter is applied during the
    // sweep anyway.
    OverlapCollect cb(*this, kAllLayers, true);
    dynamics_->contactTest(&probe, cb);
    inside = std::move(cb.found);
  }
  const btTransform from = ToBt(origin, Quat::Identity());
  const btTransform to = ToBt(origin + d * maxDistance, Quat::Identity());
  ClosestSweep cb(from.getOrigin(), to.getOrigin(), *this, mask, triggers, inside);
  dynamics_->convexSweepTest(&sphere, from, to, cb);
  if (!cb.hasHit() || !cb.hit) return false;
  // The distance is how far the sphere's centre travels, not how far away the contact point is. A
  // sphere of radius 0.5 sent straight at a wall 10 away reports about 9.5, with the point on the
  // wall.
  FillHit(hit, FromBt(cb.m_hitPointWorld), FromBt(cb.m_hitNormalWorld.normalized()),
          maxDistance * cb.m_closestHitFraction, *cb.hit, cb.triangle);
  return true;
}

}  // namespace engine::physics_detail
