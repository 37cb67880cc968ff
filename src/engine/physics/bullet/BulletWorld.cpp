#include "engine/physics/bullet/BulletWorld.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"

namespace engine::physics_detail {
namespace {

// Contacts closer than this count as touching for events.
constexpr float kTouchDistance = 0.01f;
// Share of the lever between a tyre's contact and the centre of mass that the
// sideways tyre force keeps: less roll in hard turns and on kerbs.
constexpr float kSideForceRollShare = 0.3f;
// The hard stop at full compression holds from this close to it, so a body
// resting on its stops (a soft spring under a heavy load) stays there instead
// of dropping through the stop and being pushed back out every few steps.
constexpr float kStopSlop = 0.005f;
// A kinematic body moved further than this in one step is teleported.
constexpr float kKinematicTeleport = 20.0f;

class FilteringDispatcher : public btCollisionDispatcher {
 public:
  FilteringDispatcher(btCollisionConfiguration* config, BulletWorld* world)
      : btCollisionDispatcher(config), world_(world) {
    setNearCallback(&FilteringDispatcher::Near);
  }
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    return btCollisionDispatcher::needsCollision(a, b) && world_->ObjectsTouch(a, b);
  }
  // Skips pairs the filter turned off since they met, and empties their
  // manifolds so stale points neither push nor report.
  static void Near(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    auto& self = static_cast<FilteringDispatcher&>(d);
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!self.world_->ObjectsTouch(a, b)) {
      if (pair.m_algorithm) {
        btManifoldArray manifolds;
        pair.m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
      }
      return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
  }

 private:
  BulletWorld* world_;
};

class PairFilter : public btOverlapFilterCallback {
 public:
  explicit PairFilter(BulletWorld* w) : world_(w) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return world_->ObjectsTouch(static_cast<btCollisionObject*>(p0->m_clientObject),
                                static_cast<btCollisionObject*>(p1->m_clientObject));
  }

 private:
  BulletWorld* world_;
};

const ObjectTag* TagOf(const btCollisionObject* o) {
  return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr;
}

BodyState* BodyOfTag(const ObjectTag* t) {
  if (!t) return nullptr;
  if (t->body) return t->body;
  return t->collider ? t->collider->body : nullptr;
}

uint32_t LayerBitsOf(const ObjectTag* t) {
  uint32_t bits = 0;
  if (t->body) {
    for (const ColliderState* c : t->body->children) bits |= Layers::Bit(c->owner->gameObject().Layer());
  } else if (t->collider) {
    bits = Layers::Bit(t->collider->owner->gameObject().Layer());
  }
  return bits;
}

bool IsDynamic(const BodyState* b) { return b && !b->owner->IsKinematic(); }

Vec3 ObjectPosOf(const BodyState& s) {
  const btTransform& t = s.body->getWorldTransform();
  const Quat r = FromBt(t.getRotation());
  return FromBt(t.getOrigin()) - r * s.com;
}
Quat ObjectRotOf(const BodyState& s) { return FromBt(s.body->getWorldTransform().getRotation()); }

float ShapeVolume(const ColliderShape& sh, const Vec3& scale) {
  const Vec3 a{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  switch (sh.kind) {
    case ColliderShape::Kind::Box:
      return 8.0f * sh.halfExtents.x * sh.halfExtents.y * sh.halfExtents.z * a.x * a.y * a.z;
    case ColliderShape::Kind::Sphere: {
      const float r = sh.radius * std::max({a.x, a.y, a.z});
      return 4.18879f * r * r * r;
    }
    case ColliderShape::Kind::Capsule: {
      const float r = sh.radius * std::max({a.x, a.y, a.z});
      return 4.18879f * r * r * r + kPi * r * r * std::max(0.0f, sh.height * a[sh.axis] - 2 * r);
    }
    default:
      return 0.0f;
  }
}

// Velocity of the ground under a wheel at `at`: a simulated body's own, a
// kinematic body's from the move it makes during this step (a traffic car
// carries what stands on it), none for static ground.
Vec3 GroundVelocity(const BodyState* g, const Vec3& at) {
  if (!g) return {};
  if (g->owner->IsKinematic()) return g->preVelocity;
  return FromBt(g->body->getVelocityInLocalPoint(ToBt(at) - g->body->getCenterOfMassPosition()));
}

// Share of the body's mass that each solid collider carries: by volume.
std::vector<float> MassShares(const BodyState& s) {
  std::vector<float> volumes;
  float total = 0.0f;
  for (const ColliderState* c : s.children) {
    const float v = std::max(1e-6f, ShapeVolume(c->owner->Shape(), c->owner->transform().LossyScale()));
    volumes.push_back(v);
    total += v;
  }
  for (float& v : volumes) v /= total;
  return volumes;
}

// Diagonal inertia about the centre of mass `com` of the body's compound:
// each collider's own inertia turned into the body frame, plus its offset.
btVector3 CompoundInertia(const BodyState& s, float mass, const Vec3& com) {
  const std::vector<float> shares = MassShares(s);
  btVector3 inertia(0, 0, 0);
  for (size_t i = 0; i < s.children.size(); ++i) {
    const ColliderState* c = s.children[i];
    const float m = mass * shares[i];
    btVector3 li;
    c->shape->calculateLocalInertia(m, li);
    const btMatrix3x3 R(ToBt(c->relRot));
    const btMatrix3x3 D(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
    const btMatrix3x3 I = R * D * R.transpose();
    const btVector3 d = ToBt(c->relPos - com);
    inertia += btVector3(I[0][0] + m * (d.y() * d.y() + d.z() * d.z()), I[1][1] + m * (d.x() * d.x() + d.z() * d.z()),
                         I[2][2] + m * (d.x() * d.x() + d.y() * d.y()));
  }
  return inertia;
}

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

// ---- construction -----------------------------------------------------------

BulletWorld::BulletWorld() {
  matrix.fill(0xFFFFFFFFu);
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<FilteringDispatcher>(config_.get(), this);
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  filter_ = std::make_unique<PairFilter>(this);
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  dynamics_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                        config_.get());
  dynamics_->setGravity(ToBt(gravity));
  dynamics_->setForceUpdateAllAabbs(false);
  dynamics_->getSolverInfo().m_numIterations = defaultSolverIterations;
}

BulletWorld::~BulletWorld() {
  for (auto& [j, js] : joints_) DestroyJoint(*js);
  for (auto& [c, cs] : colliders_) {
    RemoveColliderObject(*cs);
    c->state_ = nullptr;
  }
  for (auto& [rb, bs] : bodies_) {
    RemoveBodyFromWorld(*bs);
    rb->state_ = nullptr;
  }
}

bool BulletWorld::LayersTouch(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (matrix[static_cast<size_t>(a)] >> b) & 1u;
}

int BulletWorld::StaticCount() const {
  int n = 0;
  for (const auto& [c, cs] : colliders_)
    if (!cs->body) ++n;
  return n;
}

bool BulletWorld::ObjectsTouch(const btCollisionObject* a, const btCollisionObject* b) const {
  const ObjectTag* ta = TagOf(a);
  const ObjectTag* tb = TagOf(b);
  if (!ta || !tb) return false;
  BodyState* ba = BodyOfTag(ta);
  BodyState* bb = BodyOfTag(tb);
  if (ba && ba == bb) return false;
  if ((ba && !ba->owner->DetectCollisions()) || (bb && !bb->owner->DetectCollisions())) return false;
  if ((ta->body && ta->body->children.empty()) || (tb->body && tb->body->children.empty())) return false;
  const bool trigA = ta->collider && ta->collider->owner->IsTrigger();
  const bool trigB = tb->collider && tb->collider->owner->IsTrigger();
  if (!trigA && !trigB) {
    // Solid contacts need a simulated body on one side.
    if (!(ta->body && IsDynamic(ba)) && !(tb->body && IsDynamic(bb))) return false;
  } else if (!ba && !bb) {
    return false;  // static against static
  }
  const uint32_t la = LayerBitsOf(ta), lb = LayerBitsOf(tb);
  for (int i = 0; i < 32; ++i)
    if ((la >> i) & 1u)
      if (matrix[static_cast<size_t>(i)] & lb) return true;
  return false;
}

// ---- registration -----------------------------------------------------------

void BulletWorld::AddBody(RigidBody& rb) {
  auto& slot = bodies_[&rb];
  if (slot) return;
  slot = std::make_unique<BodyState>();
  BodyState& s = *slot;
  s.owner = &rb;
  s.serial = nextSerial_++;
  s.tag.body = &s;
  rb.state_ = &s;
  s.compound = std::make_unique<btCompoundShape>(true, 0);
  btRigidBody::btRigidBodyConstructionInfo info(rb.Mass(), nullptr, s.compound.get(), btVector3(1, 1, 1));
  s.body = std::make_unique<btRigidBody>(info);
  s.body->setUserPointer(&s.tag);
  s.body->setFlags(BT_DISABLE_WORLD_GRAVITY);
  s.body->setSleepingThresholds(0.05f, 0.05f * kDeg2Rad * kRad2Deg);
  Transform& t = rb.transform();
  s.writtenPos = s.prevPos = s.curPos = t.Position();
  s.writtenRot = s.prevRot = s.curRot = t.Rotation();
  s.body->setWorldTransform(ToBt(s.curPos, s.curRot));
  s.body->setInterpolationWorldTransform(s.body->getWorldTransform());
  s.written = true;
  s.dirty = true;
  structureDirty_ = true;
  RebuildBody(s);
  if (rb.hasPendingVelocity_) s.body->setLinearVelocity(ToBt(rb.pendingVelocity_));
  if (rb.hasPendingAngular_) s.body->setAngularVelocity(ToBt(rb.pendingAngular_ * kDeg2Rad));
  rb.hasPendingVelocity_ = rb.hasPendingAngular_ = false;
  if (rb.pendingSleep_ && !rb.IsKinematic()) {
    s.body->setLinearVelocity(btVector3(0, 0, 0));
    s.body->setAngularVelocity(btVector3(0, 0, 0));
    s.body->setActivationState(ISLAND_SLEEPING);
  }
  rb.pendingSleep_ = false;
}

void BulletWorld::RemoveBody(RigidBody& rb) {
  auto it = bodies_.find(&rb);
  if (it == bodies_.end()) return;
  BodyState& s = *it->second;
  for (auto& [j, js] : joints_)
    if (js->a == &s || js->b == &s) DestroyJoint(*js);
  // Its colliders become static (or join a body higher up) at the next build.
  for (ColliderState* c : s.children) {
    DropPairsOf(c);
    c->body = nullptr;
    c->childIndex = -1;
    c->dirty = true;
  }
  for (ColliderState* c : s.triggers) {
    RemoveColliderObject(*c);
    c->body = nullptr;
    c->dirty = true;
  }
  RemoveBodyFromWorld(s);
  rb.state_ = nullptr;
  bodyOrder_.erase(std::remove(bodyOrder_.begin(), bodyOrder_.end(), &s), bodyOrder_.end());
  for (WheelCollider* w : wheels_)
    if (w->body_ == &rb) w->body_ = nullptr;
  bodies_.erase(it);
  structureDirty_ = true;
}

void BulletWorld::AddCollider(Collider& c) {
  auto& slot = colliders_[&c];
  if (slot) return;
  slot = std::make_unique<ColliderState>();
  slot->owner = &c;
  slot->serial = nextSerial_++;
  slot->tag.collider = slot.get();
  c.state_ = slot.get();
  structureDirty_ = true;
}

void BulletWorld::RemoveCollider(Collider& c) {
  auto it = colliders_.find(&c);
  if (it == colliders_.end()) return;
  ColliderState* cs = it->second.get();
  DropPairsOf(cs);
  RemoveColliderObject(*cs);
  statics_.erase(std::remove(statics_.begin(), statics_.end(), cs), statics_.end());
  if (cs->body) {
    BodyState& b = *cs->body;
    b.children.erase(std::remove(b.children.begin(), b.children.end(), cs), b.children.end());
    b.triggers.erase(std::remove(b.triggers.begin(), b.triggers.end(), cs), b.triggers.end());
    b.dirty = true;
    // Take the shape out of the compound at once: its memory goes now.
    if (cs->childIndex >= 0) {
      for (int i = b.compound->getNumChildShapes() - 1; i >= 0; --i)
        if (b.compound->getChildShape(i) == cs->shape.get()) b.compound->removeChildShapeByIndex(i);
      for (size_t i = 0; i < b.children.size(); ++i) b.children[i]->childIndex = -1;
      b.children.clear();
    }
  }
  c.state_ = nullptr;
  colliders_.erase(it);
  structureDirty_ = true;
}

void BulletWorld::AddWheel(WheelCollider& w) {
  if (std::find(wheels_.begin(), wheels_.end(), &w) == wheels_.end()) wheels_.push_back(&w);
  structureDirty_ = true;
}

void BulletWorld::RemoveWheel(WheelCollider& w) {
  wheels_.erase(std::remove(wheels_.begin(), wheels_.end(), &w), wheels_.end());
  w.body_ = nullptr;
}

void BulletWorld::AddJoint(Joint& j) {
  auto& slot = joints_[&j];
  if (!slot) {
    slot = std::make_unique<JointState>();
    slot->owner = &j;
    slot->serial = nextSerial_++;
    j.state_ = slot.get();
  } else {
    DestroyJoint(*slot);
    slot->hasFrames = false;  // anchor, axis or partner changed
  }
  structureDirty_ = true;
}

void BulletWorld::RemoveJoint(Joint& j) {
  auto it = joints_.find(&j);
  if (it == joints_.end()) return;
  DestroyJoint(*it->second);
  j.state_ = nullptr;
  joints_.erase(it);
}

// ---- building -----------------------------------------------------------------

void BulletWorld::EnsureBuilt() {
  if (structureDirty_) Rebuild();
}

void BulletWorld::RemoveBodyFromWorld(BodyState& s) {
  if (s.inWorld) dynamics_->removeRigidBody(s.body.get());
  s.inWorld = false;
}

void BulletWorld::RemoveColliderObject(ColliderState& c) {
  if (c.object && c.inWorld) dynamics_->removeCollisionObject(c.object.get());
  c.inWorld = false;
}

void BulletWorld::BuildColliderShape(ColliderState& c) {
  const ColliderShape sh = c.owner->Shape();
  const Vec3 scale = c.owner->transform().LossyScale();
  const Vec3 a{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  c.builtScale = scale;
  c.childShape.reset();
  switch (sh.kind) {
    case ColliderShape::Kind::Box:
      c.shape = std::make_unique<btBoxShape>(
          btVector3(sh.halfExtents.x * a.x, sh.halfExtents.y * a.y, sh.halfExtents.z * a.z));
      break;
    case ColliderShape::Kind::Sphere:
      c.shape = std::make_unique<btSphereShape>(sh.radius * std::max({a.x, a.y, a.z}));
      break;
    case ColliderShape::Kind::Capsule: {
      const float side = sh.axis == 0 ? std::max(a.y, a.z) : sh.axis == 1 ? std::max(a.x, a.z) : std::max(a.x, a.y);
      const float r = sh.radius * side;
      const float cyl = std::max(0.0f, sh.height * a[sh.axis] - 2.0f * r);
      if (sh.axis == 0) c.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
      else if (sh.axis == 2) c.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
      else c.shape = std::make_unique<btCapsuleShape>(r, cyl);
      break;
    }
    case ColliderShape::Kind::Mesh: {
      const auto& v = *sh.vertices;
      const auto& idx = *sh.indices;
      c.meshVertices.clear();
      c.meshIndices.clear();
      bool bad = idx.size() % 3 != 0;
      for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const int i0 = idx[i], i1 = idx[i + 1], i2 = idx[i + 2];
        const int n = static_cast<int>(v.size());
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) {
          bad = true;
          continue;
        }
        c.meshIndices.insert(c.meshIndices.end(), {i0, i1, i2});
      }
      if (bad) Log::Error("mesh collider on \"" + c.owner->gameObject().Name() + "\" has bad triangles; they are left out");
      for (const Vec3& p : v) c.meshVertices.insert(c.meshVertices.end(), {p.x, p.y, p.z});
      if (c.meshIndices.empty()) {
        // Nothing to collide with: an empty compound keeps the object valid.
        c.shape = std::make_unique<btCompoundShape>();
        break;
      }
      btIndexedMesh mesh;
      mesh.m_numTriangles = static_cast<int>(c.meshIndices.size() / 3);
      mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(c.meshIndices.data());
      mesh.m_triangleIndexStride = 3 * sizeof(int);
      mesh.m_numVertices = static_cast<int>(v.size());
      mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(c.meshVertices.data());
      mesh.m_vertexStride = 3 * sizeof(btScalar);
      c.meshArray = std::make_unique<btTriangleIndexVertexArray>();
      c.meshArray->addIndexedMesh(mesh, PHY_INTEGER);
      auto bvh = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
      if (scale.x != 1 || scale.y != 1 || scale.z != 1) {
        c.shape = std::make_unique<btScaledBvhTriangleMeshShape>(bvh.get(), ToBt(scale));
        c.childShape = std::move(bvh);
      } else {
        c.shape = std::move(bvh);
      }
      break;
    }
  }
}

void BulletWorld::AddColliderObject(ColliderState& c, int /*group*/) {
  if (!c.object) c.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object;
  o.setCollisionShape(c.shape.get());
  o.setUserPointer(&c.tag);
  o.setFriction(c.owner->Friction());
  o.setRestitution(c.owner->Bounce());
  int flags = o.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (c.owner->IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (c.body) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    o.setCollisionFlags(flags);
    o.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    o.setCollisionFlags(flags);
    o.forceActivationState(ISLAND_SLEEPING);
  }
  Transform& t = c.owner->transform();
  c.lastPos = t.Position();
  c.lastRot = t.Rotation();
  o.setWorldTransform(ToBt(t.TransformPoint(c.owner->Center()), c.lastRot));
  dynamics_->addCollisionObject(&o, -1, -1);
  c.inWorld = true;
}

std::vector<ColliderState*> BulletWorld::SortedColliders() const {
  std::vector<ColliderState*> out;
  out.reserve(colliders_.size());
  for (const auto& [c, cs] : colliders_) out.push_back(cs.get());
  std::sort(out.begin(), out.end(), [](const ColliderState* a, const ColliderState* b) { return a->serial < b->serial; });
  return out;
}

std::vector<BodyState*> BulletWorld::SortedBodies() const {
  std::vector<BodyState*> out;
  out.reserve(bodies_.size());
  for (const auto& [rb, bs] : bodies_) out.push_back(bs.get());
  std::sort(out.begin(), out.end(), [](const BodyState* a, const BodyState* b) { return a->serial < b->serial; });
  return out;
}

void BulletWorld::Rebuild() {
  structureDirty_ = false;
  const std::vector<ColliderState*> cols = SortedColliders();
  const std::vector<BodyState*> bods = SortedBodies();
  // 1. attach every collider to the nearest body on or above its object
  for (ColliderState* cs : cols) {
    Collider* col = cs->owner;
    BodyState* found = nullptr;
    for (Transform* t = &col->transform(); t && !found; t = t->Parent())
      for (RigidBody* rb : t->gameObject().GetComponents<RigidBody>())
        if (rb->state_) {
          found = rb->state_;
          break;
        }
    if (found && col->Shape().kind == ColliderShape::Kind::Mesh) {
      if (cs->dirty)
        Log::Warning("mesh collider on \"" + col->gameObject().Name() + "\" is static geometry; not part of a body");
      found = nullptr;
    }
    if (found != cs->body) {
      DropPairsOf(cs);
      RemoveColliderObject(*cs);
      if (cs->body) cs->body->dirty = true;
      cs->body = found;
      cs->dirty = true;
    }
    if (cs->dirty && found) found->dirty = true;
  }
  // 2. member lists, in a stable order
  for (BodyState* bs : bods) {
    bs->children.clear();
    bs->triggers.clear();
  }
  for (ColliderState* cs : cols) {
    if (!cs->body) continue;
    (cs->owner->IsTrigger() ? cs->body->triggers : cs->body->children).push_back(cs);
  }
  // 3. shapes and objects
  for (ColliderState* cs : cols) {
    Collider* col = cs->owner;
    if (!cs->dirty) continue;
    RemoveColliderObject(*cs);
    if (cs->body && !col->IsTrigger() && cs->body->compound) {
      // Out of the old compound before the shape it points at goes away.
      btCompoundShape& cmp = *cs->body->compound;
      for (int i = cmp.getNumChildShapes() - 1; i >= 0; --i)
        if (cmp.getChildShape(i) == cs->shape.get()) cmp.removeChildShapeByIndex(i);
    }
    BuildColliderShape(*cs);
    if (!cs->body || col->IsTrigger()) AddColliderObject(*cs, 0);
    cs->dirty = false;
  }
  statics_.clear();
  for (ColliderState* cs : cols)
    if (!cs->body && cs->object) statics_.push_back(cs);
  // 4. bodies
  for (BodyState* bs : bods)
    if (bs->dirty) RebuildBody(*bs);
  // 5. order: parents before children, so written poses nest correctly
  bodyOrder_.clear();
  for (BodyState* bs : bods) {
    int d = 0;
    for (Transform* t = bs->owner->transform().Parent(); t; t = t->Parent()) ++d;
    bs->depth = d;
    bodyOrder_.push_back(bs);
  }
  std::stable_sort(bodyOrder_.begin(), bodyOrder_.end(),
                   [](const BodyState* a, const BodyState* b) { return a->depth < b->depth; });
  // 6. wheels and joints
  for (WheelCollider* w : wheels_) {
    w->body_ = nullptr;
    for (Transform* t = &w->transform(); t && !w->body_; t = t->Parent())
      for (RigidBody* rb : t->gameObject().GetComponents<RigidBody>())
        if (rb->state_) {
          w->body_ = rb;
          break;
        }
  }
  RebuildJoints();
}

void BulletWorld::RebuildBody(BodyState& s) {
  s.dirty = false;
  RigidBody& rb = *s.owner;
  for (auto& [j, js] : joints_)
    if (js->a == &s || js->b == &s) DestroyJoint(*js);
  const btVector3 lin = s.body->getLinearVelocity();
  const btVector3 ang = s.body->getAngularVelocity();
  const int activation = s.body->getActivationState();
  // The simulated pose of the object, kept through the rebuild.
  const Vec3 objPos = ObjectPosOf(s);
  const Quat objRot = ObjectRotOf(s);
  RemoveBodyFromWorld(s);

  Transform& bt = rb.transform();
  const Vec3 tPos = bt.Position();
  const Quat tInv = Quat::Inverse(bt.Rotation());
  for (ColliderState* c : s.children) {
    Transform& ct = c->owner->transform();
    c->relPos = tInv * (ct.TransformPoint(c->owner->Center()) - tPos);
    c->relRot = Quat::Normalize(tInv * ct.Rotation());
  }
  const std::vector<float> shares = MassShares(s);
  Vec3 autoCom;
  for (size_t i = 0; i < s.children.size(); ++i) autoCom += s.children[i]->relPos * shares[i];
  s.com = rb.customCenterOfMass_ ? rb.centerOfMass_ : autoCom;

  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.children.size()));
  btVector3 inertia = CompoundInertia(s, rb.Mass(), s.com);
  float friction = 0.0f, bounce = 0.0f;
  for (size_t i = 0; i < s.children.size(); ++i) {
    ColliderState* c = s.children[i];
    compound->addChildShape(ToBt(c->relPos - s.com, c->relRot), c->shape.get());
    c->childIndex = static_cast<int>(i);
    friction += c->owner->Friction();
    bounce = std::max(bounce, c->owner->Bounce());
  }
  if (s.children.empty()) {
    inertia = btVector3(1, 1, 1) * (0.1f * rb.Mass());
    friction = 0.6f;
  } else {
    friction /= static_cast<float>(s.children.size());
  }
  s.localInertia = inertia;
  s.body->setCollisionShape(compound.get());
  s.compound = std::move(compound);
  s.body->setFriction(friction);
  s.body->setRestitution(bounce);
  s.body->setRollingFriction(0);
  const btTransform pose = ToBt(objPos + objRot * s.com, objRot);
  s.body->setWorldTransform(pose);
  s.body->setInterpolationWorldTransform(pose);
  ApplyBodySettings(s);  // joins the world
  s.body->setLinearVelocity(lin);
  s.body->setAngularVelocity(ang);
  if (!rb.IsKinematic()) s.body->forceActivationState(activation == DISABLE_DEACTIVATION ? ACTIVE_TAG : activation);
  s.curPos = s.prevPos = objPos;
  s.curRot = s.prevRot = objRot;
}

void BulletWorld::ApplyBodySettings(BodyState& s) {
  RigidBody& rb = *s.owner;
  btRigidBody& b = *s.body;
  int flags = b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (rb.IsKinematic()) {
    b.setMassProps(0, btVector3(0, 0, 0));
    // Mass 0 marks a body static; a kinematic one must stay in the world's
    // list of moving bodies so it can be simulated again later.
    b.setCollisionFlags((flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    b.setCollisionFlags(flags);
    b.setMassProps(std::max(rb.Mass(), 1e-4f), s.localInertia);
    if (b.getActivationState() == DISABLE_DEACTIVATION) {
      b.forceActivationState(ACTIVE_TAG);
      b.activate(true);
    }
  }
  b.updateInertiaTensor();
  b.setGravity(rb.UseGravity() && !rb.IsKinematic() ? ToBt(gravity) : btVector3(0, 0, 0));
  const unsigned c = rb.Constraints();
  b.setLinearFactor(btVector3(c & kFreezePositionX ? 0.f : 1.f, c & kFreezePositionY ? 0.f : 1.f,
                              c & kFreezePositionZ ? 0.f : 1.f));
  // All rotation frozen is exact through the solver; single local axes are
  // held by ApplyLocalRotationFreeze around each step.
  b.setAngularFactor((c & kFreezeRotation) == kFreezeRotation ? 0.0f : 1.0f);
  if ((c & kFreezeRotation) == kFreezeRotation) b.setAngularVelocity(btVector3(0, 0, 0));
  b.setDamping(0, 0);
  UpdateMembership(s);
}

void BulletWorld::UpdateMembership(BodyState& s) {
  // A kinematic body that touches nothing needs no broadphase at all: parked
  // traffic (hundreds of cars on one spot) then costs nothing per step.
  const bool want = !(s.owner->IsKinematic() && !s.owner->DetectCollisions());
  if (want == s.inWorld) return;
  if (want) {
    dynamics_->addRigidBody(s.body.get(), -1, -1);
    s.inWorld = true;
  } else {
    for (auto& [j, js] : joints_)
      if (js->a == &s || js->b == &s) DestroyJoint(*js);
    RemoveBodyFromWorld(s);
  }
  structureDirty_ = true;  // joints relink
}

void BulletWorld::SetCenterOfMass(BodyState& s, const Vec3& local) {
  const Vec3 delta = local - s.com;
  if (delta.LengthSquared() < 1e-14f) return;
  const Quat rot = ObjectRotOf(s);
  const Vec3 objPos = ObjectPosOf(s);
  // The new centre moves with the body's velocity field.
  const btVector3 w = s.body->getAngularVelocity();
  const btVector3 v = s.body->getLinearVelocity() + w.cross(ToBt(rot * delta));
  s.com = local;
  for (ColliderState* c : s.children)
    if (c->childIndex >= 0 && c->childIndex < s.compound->getNumChildShapes())
      s.compound->updateChildTransform(c->childIndex, ToBt(c->relPos - s.com, c->relRot), false);
  s.compound->recalculateLocalAabb();
  // The inertia about the moved centre, as a rebuild would find it.
  const float m = s.owner->Mass();
  if (!s.children.empty()) s.localInertia = CompoundInertia(s, m, s.com);
  const btTransform pose = ToBt(objPos + rot * s.com, rot);
  s.body->setWorldTransform(pose);
  s.body->setInterpolationWorldTransform(pose);
  if (!s.owner->IsKinematic()) {
    s.body->setMassProps(std::max(m, 1e-4f), s.localInertia);
    s.body->updateInertiaTensor();
    s.body->setLinearVelocity(v);
  }
  if (s.inWorld) dynamics_->updateSingleAabb(s.body.get());
}

void BulletWorld::SetMass(BodyState& s, float oldMass) {
  // Inertia scales with mass for the same shapes.
  if (oldMass > 0) s.localInertia *= s.owner->Mass() / oldMass;
  if (!s.owner->IsKinematic()) {
    s.body->setMassProps(s.owner->Mass(), s.localInertia);
    s.body->updateInertiaTensor();
    s.body->setGravity(s.owner->UseGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
  }
}

void BulletWorld::SetGravity(const Vec3& g) {
  gravity = g;
  dynamics_->setGravity(ToBt(g));
  // Bodies take their gravity from their own settings, not from the world.
  for (auto& [rb, bs] : bodies_)
    bs->body->setGravity(rb->UseGravity() && !rb->IsKinematic() ? ToBt(g) : btVector3(0, 0, 0));
}

void BulletWorld::Teleport(BodyState& s, const Vec3& pos, const Quat& rot) {
  const btTransform pose = ToBt(pos + rot * s.com, rot);
  s.body->setWorldTransform(pose);
  if (!s.owner->IsKinematic()) s.body->setInterpolationWorldTransform(pose);
  s.prevPos = s.curPos = pos;
  s.prevRot = s.curRot = rot;
  if (s.inWorld) dynamics_->updateSingleAabb(s.body.get());
  s.body->activate(true);
}

// ---- joints -------------------------------------------------------------------

void BulletWorld::DestroyJoint(JointState& j) {
  if (j.constraint) dynamics_->removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.a = j.b = nullptr;
}

void BulletWorld::RebuildJoints() {
  std::vector<JointState*> order;
  for (auto& [j, js] : joints_) order.push_back(js.get());
  std::sort(order.begin(), order.end(), [](const JointState* a, const JointState* b) { return a->serial < b->serial; });
  for (JointState* js : order) {
    Joint* joint = js->owner;
    if (js->constraint) continue;
    RigidBody* ra = joint->gameObject().GetComponent<RigidBody>();
    RigidBody* rbb = joint->ConnectedBody();
    if (!ra || !ra->state_ || !rbb || !rbb->state_ || ra == rbb) continue;
    if (!ra->state_->inWorld || !rbb->state_->inWorld) continue;
    if (ra->transform().Root() != rbb->transform().Root()) {
      Log::Error("joint on \"" + joint->gameObject().Name() + "\" links bodies of different object trees; left out");
      continue;
    }
    BodyState& a = *ra->state_;
    BodyState& b = *rbb->state_;
    const bool hingeKind = dynamic_cast<HingeJoint*>(joint) != nullptr;
    if (!js->hasFrames) {
      Transform& jt = joint->transform();
      const Vec3 anchorW = jt.TransformPoint(joint->Anchor());
      Vec3 axisW = jt.TransformDirection(joint->Axis()).Normalized();
      if (axisW.LengthSquared() == 0) axisW = jt.Right();
      // Cone-twist twists about the frame's X, a hinge turns about its Z.
      const Quat frameRotW = Quat::FromToRotation(hingeKind ? Vec3::Forward() : Vec3::Right(), axisW);
      const btTransform frameW = ToBt(anchorW, frameRotW);
      js->frameInA = ToBt(ObjectPosOf(a), ObjectRotOf(a)).inverse() * frameW;
      js->frameInB = ToBt(ObjectPosOf(b), ObjectRotOf(b)).inverse() * frameW;
      js->hasFrames = true;
    }
    // Body frames sit at the centres of mass.
    const btTransform fa = btTransform(btQuaternion::getIdentity(), ToBt(a.com * -1.0f)) * js->frameInA;
    const btTransform fb = btTransform(btQuaternion::getIdentity(), ToBt(b.com * -1.0f)) * js->frameInB;
    if (hingeKind) {
      auto* h = static_cast<HingeJoint*>(joint);
      auto c = std::make_unique<btHingeConstraint>(*a.body, *b.body, fa, fb);
      if (h->UseLimits()) c->setLimit(h->MinAngle() * kDeg2Rad, h->MaxAngle() * kDeg2Rad);
      js->constraint = std::move(c);
    } else if (auto* ct = dynamic_cast<ConeTwistJoint*>(joint)) {
      auto c = std::make_unique<btConeTwistConstraint>(*a.body, *b.body, fa, fb);
      c->setLimit(ct->SwingSpan1() * kDeg2Rad, ct->SwingSpan2() * kDeg2Rad, ct->TwistSpan() * kDeg2Rad);
      js->constraint = std::move(c);
    } else {
      continue;
    }
    js->a = &a;
    js->b = &b;
    dynamics_->addConstraint(js->constraint.get(), true);
  }
}

// ---- the step -------------------------------------------------------------------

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
    const bool moved = s.written && (!(tp == s.writtenPos) || !(tr == s.writtenRot));
    Vec3 pos = ObjectPosOf(s);
    Quat rot = ObjectRotOf(s);
    if (moved) {
      // Apply what code did to the drawn pose to the simulated one (the same
      // when the body is not interpolated).
      pos = pos + (tp - s.writtenPos);
      rot = Quat::Normalize(tr * Quat::Inverse(s.writtenRot) * rot);
      // Taken in: an interpolated body is drawn again from here, and the
      // move is not applied a second time at the next step.
      s.writtenPos = tp;
      s.writtenRot = tr;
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
    // Code that moved the transform since the last step wins until then.
    if (!(t.Position() == s.writtenPos) || !(t.Rotation() == s.writtenRot)) continue;
    t.SetPositionAndRotation(Vec3::LerpUnclamped(s.prevPos, s.curPos, alpha), Quat::Slerp(s.prevRot, s.curRot, alpha));
    s.writtenPos = t.Position();
    s.writtenRot = t.Rotation();
  }
}

void BulletWorld::Step(World& world, float dt) {
  if (dt <= 0) return;
  stepping_ = true;
  lastStep = dt;
  EnsureBuilt();
  dynamics_->setGravity(ToBt(gravity));
  SyncBeforeStep(dt);
  SimulateWheels(dt);
  int iterations = defaultSolverIterations;
  for (BodyState* s : bodyOrder_)
    if (!s->owner->IsKinematic() && s->body->isActive())
      iterations = std::max(iterations, s->owner->SolverIterations());
  dynamics_->getSolverInfo().m_numIterations = iterations;
  dynamics_->stepSimulation(dt, 0, dt);
  SyncAfterStep(dt);
  ++steps;
  stepping_ = false;
  DispatchEvents();
  (void)world;
}

// ---- events -------------------------------------------------------------------

ColliderState* BulletWorld::ColliderOf(const btCollisionObject* obj, int childIndex) {
  const ObjectTag* t = TagOf(obj);
  if (!t) return nullptr;
  if (t->collider) return t->collider;
  if (!t->body || t->body->children.empty()) return nullptr;
  if (childIndex < 0 || childIndex >= static_cast<int>(t->body->children.size())) return t->body->children[0];
  return t->body->children[static_cast<size_t>(childIndex)];
}

namespace {

template <class F>
void ForSides(Collider& self, F&& f) {
  GameObject& own = self.gameObject();
  if (!own.IsDestroyed()) own.ForEachEnabledComponent(f);
  if (RigidBody* rb = self.AttachedRigidBody()) {
    GameObject& bo = rb->gameObject();
    if (&bo != &own && !bo.IsDestroyed()) bo.ForEachEnabledComponent(f);
  }
}

Collision MakeCollision(Collider& other, const Vec3& relVel) {
  Collision c;
  c.collider = &other;
  c.rigidBody = other.AttachedRigidBody();
  c.gameObject = &other.gameObject();
  c.relativeVelocity = relVel;
  return c;
}

}  // namespace

void BulletWorld::DropPairsOf(ColliderState* c) {
  struct Notice {
    uint64_t serial;
    Ref<Collider> other;
    bool trigger;
  };
  std::vector<Notice> notify;
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (it->first.first == c || it->first.second == c) {
      const bool first = it->first.first == c;
      notify.push_back({first ? it->first.second->serial : it->first.first->serial,
                        first ? it->second.b : it->second.a, it->second.trigger});
      it = pairs_.erase(it);
    } else {
      ++it;
    }
  }
  std::sort(notify.begin(), notify.end(), [](const Notice& a, const Notice& b) { return a.serial < b.serial; });
  Collider& gone = *c->owner;
  for (const Notice& n : notify) {
    const bool trigger = n.trigger;
    Collider* other = n.other.Get();
    if (!other) continue;
    if (trigger) {
      ForSides(*other, [&](Component& comp) { comp.OnTriggerExit(gone); });
    } else {
      const Collision col = MakeCollision(gone, {});
      ForSides(*other, [&](Component& comp) { comp.OnCollisionExit(col); });
    }
  }
}

void BulletWorld::DispatchEvents() {
  struct Touch {
    std::vector<ContactPoint> points;  // from a's side
  };
  std::map<PairKey, Touch> now;
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int count = m->getNumContacts();
    if (count == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (!ObjectsTouch(o0, o1)) continue;
    for (int k = 0; k < count; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      if (p.getDistance() > kTouchDistance) continue;
      ColliderState* c0 = ColliderOf(o0, p.m_index0);
      ColliderState* c1 = ColliderOf(o1, p.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      if (!LayersTouch(c0->owner->gameObject().Layer(), c1->owner->gameObject().Layer())) continue;
      const bool swap = c1 < c0;
      PairKey key = swap ? PairKey{c1, c0} : PairKey{c0, c1};
      Touch& t = now[key];
      if (t.points.size() < 8) {
        ContactPoint cp;
        cp.point = FromBt(p.getPositionWorldOnB());
        // m_normalWorldOnB points from B (o1) towards A (o0).
        cp.normal = FromBt(p.m_normalWorldOnB) * (swap ? -1.0f : 1.0f);
        cp.separation = p.getDistance();
        cp.thisCollider = key.first->owner;
        cp.otherCollider = key.second->owner;
        t.points.push_back(cp);
      }
    }
  }
  struct Event {
    Ref<Collider> a, b;
    bool enter;
    bool trigger;
    std::vector<ContactPoint> points;
    Vec3 relVel;  // a minus b
    uint64_t sa = 0, sb = 0;
  };
  std::vector<Event> events;
  for (auto& [key, touch] : now) {
    if (pairs_.count(key)) continue;
    Collider* a = key.first->owner;
    Collider* b = key.second->owner;
    const bool trigger = a->IsTrigger() || b->IsTrigger();
    PairInfo info{Ref<Collider>(a), Ref<Collider>(b), trigger};
    pairs_[key] = info;
    Event e{info.a, info.b, true, trigger, std::move(touch.points), {}, key.first->serial, key.second->serial};
    const Vec3 va = key.first->body ? key.first->body->preVelocity : Vec3{};
    const Vec3 vb = key.second->body ? key.second->body->preVelocity : Vec3{};
    e.relVel = va - vb;
    events.push_back(std::move(e));
  }
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (now.count(it->first)) {
      ++it;
      continue;
    }
    events.push_back(Event{it->second.a, it->second.b, false, it->second.trigger, {}, {},
                           it->first.first->serial, it->first.second->serial});
    it = pairs_.erase(it);
  }
  // Exits first, then enters, each in registration order.
  std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
    if (x.enter != y.enter) return !x.enter;
    return std::minmax(x.sa, x.sb) < std::minmax(y.sa, y.sb);
  });
  for (Event& e : events) {
    Collider* a = e.a.Get();
    Collider* b = e.b.Get();
    if (!a || !b) continue;
    if (e.trigger) {
      if (e.enter) {
        ForSides(*a, [&](Component& c) { c.OnTriggerEnter(*b); });
        if ((b = e.b.Get()) && (a = e.a.Get())) ForSides(*b, [&](Component& c) { c.OnTriggerEnter(*a); });
      } else {
        ForSides(*a, [&](Component& c) { c.OnTriggerExit(*b); });
        if ((b = e.b.Get()) && (a = e.a.Get())) ForSides(*b, [&](Component& c) { c.OnTriggerExit(*a); });
      }
      continue;
    }
    Collision forA = MakeCollision(*b, e.relVel);
    Collision forB = MakeCollision(*a, e.relVel * -1.0f);
    for (const ContactPoint& p : e.points) {
      forA.contacts.push_back(p);
      ContactPoint q = p;
      q.normal = p.normal * -1.0f;
      q.thisCollider = p.otherCollider;
      q.otherCollider = p.thisCollider;
      forB.contacts.push_back(q);
    }
    if (e.enter) {
      ForSides(*a, [&](Component& c) { c.OnCollisionEnter(forA); });
      if ((b = e.b.Get())) ForSides(*b, [&](Component& c) { c.OnCollisionEnter(forB); });
    } else {
      ForSides(*a, [&](Component& c) { c.OnCollisionExit(forA); });
      if ((b = e.b.Get())) ForSides(*b, [&](Component& c) { c.OnCollisionExit(forB); });
    }
  }
}

// ---- queries -------------------------------------------------------------------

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
  const btTransform inv = pose.inverse();
  const btVector3 o = inv * ToBt(origin);
  const btVector3 dl = inv.getBasis() * ToBt(dir);
  float tmin = -1e30f, tmax = 1e30f;
  int axis = -1;
  float sign = 1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(dl[i]) < 1e-12f) {
      if (o[i] < -he[i] || o[i] > he[i]) return false;
      continue;
    }
    float t1 = (-he[i] - o[i]) / dl[i], t2 = (he[i] - o[i]) / dl[i];
    float s1 = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      s1 = 1;
    }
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

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& a, const btVector3& b, const BulletWorld& w, LayerMask m, bool t,
             const btCollisionObject* ex)
      : ClosestRayResultCallback(a, b), world(w), mask(m), triggers(t), exclude(ex) {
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
      if (world.ColliderPasses(t->collider, mask, triggers) &&
          ExactBoxRay(*box, o->getWorldTransform(), origin, dir, maxDist, tHit, n) && tHit < boxDistance) {
        boxDistance = tHit;
        boxNormal = n;
        boxHit = t->collider;
      }
      return false;
    }
    return true;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int idx = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* c = BulletWorld::ColliderOf(r.m_collisionObject, idx);
    if (!world.ColliderPasses(c, mask, triggers)) return m_closestHitFraction;
    hit = c;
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
  mutable float boxDistance = 1e30f;
  mutable Vec3 boxNormal;
  mutable ColliderState* boxHit = nullptr;
};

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
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.normal = FromBt(n.normalized());
    h.point = FromBt(from.lerp(to, r.m_hitFraction));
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

struct OverlapCollect : btCollisionWorld::ContactResultCallback {
  OverlapCollect(const BulletWorld& w, LayerMask m, bool t) : world(w), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return IsOurs(proxy); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    if (cp.getDistance() > 0) return 0;
    // The probe is object 0 or 1; take the other.
    const btCollisionObject* o0 = w0->getCollisionObject();
    const btCollisionObject* o1 = w1->getCollisionObject();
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
  if (d.LengthSquared() == 0 || !(maxDistance > 0)) return false;
  maxDistance = std::min(maxDistance, 1e6f);
  const btVector3 from = ToBt(origin), to = ToBt(origin + d * maxDistance);
  ClosestRay cb(from, to, *this, mask, triggers, exclude);
  cb.origin = origin;
  cb.dir = d;
  cb.maxDist = maxDistance;
  dynamics_->rayTest(from, to, cb);
  const bool bulletHit = cb.hasHit() && cb.hit;
  if (cb.boxHit && (!bulletHit || cb.boxDistance <= maxDistance * cb.m_closestHitFraction)) {
    FillHit(hit, origin + d * cb.boxDistance, cb.boxNormal, cb.boxDistance, *cb.boxHit, -1);
    return true;
  }
  if (!bulletHit) return false;
  FillHit(hit, FromBt(cb.m_hitPointWorld), FromBt(cb.m_hitNormalWorld.normalized()),
          maxDistance * cb.m_closestHitFraction, *cb.hit, cb.triangle);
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
  if (c.object) pose = c.object->getWorldTransform();
  else if (c.body && c.childIndex >= 0 && c.childIndex < c.body->compound->getNumChildShapes())
    pose = c.body->body->getWorldTransform() * c.body->compound->getChildTransform(c.childIndex);
  else return;
  float t;
  Vec3 n;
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
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(pose);
  OverlapCollect cb(*this, mask, triggers);
  dynamics_->contactTest(&probe, cb);
  std::vector<ColliderState*> found(cb.found.begin(), cb.found.end());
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
  std::set<ColliderState*> inside;
  {
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(ToBt(origin, Quat::Identity()));
    OverlapCollect cb(*this, kAllLayers, true);
    dynamics_->contactTest(&probe, cb);
    inside = std::move(cb.found);
  }
  const btTransform from = ToBt(origin, Quat::Identity());
  const btTransform to = ToBt(origin + d * maxDistance, Quat::Identity());
  ClosestSweep cb(from.getOrigin(), to.getOrigin(), *this, mask, triggers, inside);
  dynamics_->convexSweepTest(&sphere, from, to, cb);
  if (!cb.hasHit() || !cb.hit) return false;
  FillHit(hit, FromBt(cb.m_hitPointWorld), FromBt(cb.m_hitNormalWorld.normalized()),
          maxDistance * cb.m_closestHitFraction, *cb.hit, cb.triangle);
  return true;
}

// ---- wheels -------------------------------------------------------------------

void BulletWorld::SimulateWheels(float dt) {
  for (WheelCollider* w : wheels_) {
    w->solve_.active = false;
    SimulateWheel(*w, dt);
  }
  constexpr int kPasses = 8;
  for (int pass = 0; pass < kPasses; ++pass) {
    for (WheelCollider* wp : wheels_) {
      WheelCollider& w = *wp;
      if (!w.solve_.active) continue;
      auto& q = w.solve_;
      BodyState& s = *w.body_->state_;
      btRigidBody& b = *s.body;
      const btVector3 comW = b.getCenterOfMassPosition();
      BodyState* g = nullptr;
      if (w.hit_.collider) {
        RigidBody* grb = w.hit_.collider->AttachedRigidBody();
        g = grb ? grb->state_ : nullptr;
      }
      auto pointVel = [&](const Vec3& at) {
        return FromBt(b.getVelocityInLocalPoint(ToBt(at) - comW)) - GroundVelocity(g, at) + q.gPred;
      };
      auto push = [&](const Vec3& impulse, const Vec3& at) {
        b.applyImpulse(ToBt(impulse), ToBt(at) - comW);
        if (IsDynamic(g)) g->body->applyImpulse(ToBt(impulse * -1.0f), ToBt(at) - g->body->getCenterOfMassPosition());
      };
      const float r = w.radius_;
      const float inertia = 0.5f * w.mass_ * r * r;
      // suspension (soft) and the hard stop at full compression (rigid)
      {
        const float vn = -Vec3::Dot(pointVel(q.P), q.n);
        float dN = (vn + q.biasN - q.gammaN * q.accN) / (q.kN + q.gammaN);
        const float newN = std::max(0.0f, q.accN + dN);
        dN = newN - q.accN;
        q.accN = newN;
        push(q.n * dN, q.P);
        if (q.penetration > -kStopSlop) {
          const float vs = -Vec3::Dot(pointVel(q.P), q.n);
          // Short of the stop, the wheel may still close the gap within the step.
          const float bias =
              q.penetration > 0.0f ? std::min(0.2f * q.penetration / dt, 2.0f) : q.penetration / dt;
          float dS = (vs + bias) / q.kN;
          const float newS = std::max(0.0f, q.accStop + dS);
          dS = newS - q.accStop;
          q.accStop = newS;
          push(q.n * dS, q.P);
        }
      }
      const float normal = q.accN + q.accStop;
      q.maxLat = q.gripLat * normal;
      q.maxLong = q.gripLong * normal;
      // sideways: bring the contact's sideways speed to zero, within the grip
      const float vLat = Vec3::Dot(pointVel(q.P), q.right);
      float jLat = -vLat / q.kLat;
      const float newLat = Clamp(q.accLat + jLat, -q.maxLat, q.maxLat);

      jLat = newLat - q.accLat;
      q.accLat = newLat;
      push(q.right * jLat, q.Pside);
      // Brake and tyre along the wheel. First try the wheel held still by
      // the brake with the tyre sticking (a parked or slowly stopping car);
      // when either limit is passed, let the brake slow the spin and the
      // tyre couple spin and ground within their limits.
      const float cap = w.brakeTorque_ * dt;
      const float vLong = Vec3::Dot(pointVel(q.P), q.fwd);
      const float kBody = q.kLong - r * r / inertia;
      bool held = false;
      if (cap > 0.0f) {
        const float dJ = -vLong / kBody;
        const float dB = dJ * r - w.angularVelocity_ * inertia;
        if (std::fabs(q.accLong + dJ) <= q.maxLong && std::fabs(q.accBrake + dB) <= cap) {
          q.accLong += dJ;
          q.accBrake += dB;
          w.angularVelocity_ = 0.0f;
          push(q.fwd * dJ, q.P);
          held = true;
        }
      }
      if (!held) {
        const float want = -w.angularVelocity_ * inertia;
        const float newB = Clamp(q.accBrake + want, -cap, cap);
        w.angularVelocity_ += (newB - q.accBrake) / inertia;
        q.accBrake = newB;
        const float u = w.angularVelocity_ * r - vLong;
        float jLong = u / q.kLong;
        const float newLong = Clamp(q.accLong + jLong, -q.maxLong, q.maxLong);
        jLong = newLong - q.accLong;
        q.accLong = newLong;
        push(q.fwd * jLong, q.P);
        w.angularVelocity_ -= jLong * r / inertia;
      }
    }
  }
  for (WheelCollider* wp : wheels_) {
    WheelCollider& w = *wp;
    if (!w.solve_.active) continue;
    w.hit_.force = (w.solve_.accN + w.solve_.accStop) / dt;
    w.spinDegrees_ = std::fmod(w.spinDegrees_ + w.angularVelocity_ * dt * kRad2Deg, 360.0f);
  }
}

void BulletWorld::SimulateWheel(WheelCollider& w, float dt) {
  w.grounded_ = false;
  const float r = w.radius_, D = w.suspensionDistance_;
  const float inertia = 0.5f * w.mass_ * r * r;
  auto advanceSpin = [&] {
    w.spinDegrees_ = std::fmod(w.spinDegrees_ + w.angularVelocity_ * dt * kRad2Deg, 360.0f);
  };
  auto spinFree = [&] {
    w.angularVelocity_ += w.motorTorque_ / inertia * dt;
    const float db = w.brakeTorque_ / inertia * dt;
    w.angularVelocity_ = std::fabs(w.angularVelocity_) <= db ? 0.0f : w.angularVelocity_ - Sign(w.angularVelocity_) * db;
    w.angularVelocity_ *= 1.0f / (1.0f + 0.1f * dt);
    w.extension_ = D;
  };
  RigidBody* rb = w.body_;
  BodyState* s = rb ? rb->state_ : nullptr;
  if (!s || !s->inWorld) {
    spinFree();
    advanceSpin();
    return;
  }
  btRigidBody& b = *s->body;
  Transform& bt = rb->transform();
  Transform& wt = w.transform();
  const Quat bInv = Quat::Inverse(bt.Rotation());
  const Vec3 relP = bInv * (wt.TransformPoint(w.center_) - bt.Position());
  const Quat relR = bInv * wt.Rotation();
  const Quat physRot = ObjectRotOf(*s);
  const Vec3 physPos = ObjectPosOf(*s);
  const Vec3 origin = physPos + physRot * relP;
  const Quat wr = physRot * relR;
  const Vec3 up = (wr * Vec3::Up()).Normalized();
  const Vec3 heading = (Quat::AngleAxis(w.steerAngle_, up) * (wr * Vec3::Forward())).Normalized();

  RaycastHit hit;
  const int layer = w.gameObject().Layer();
  const LayerMask mask = layer >= 0 && layer < 32 ? matrix[static_cast<size_t>(layer)] : kAllLayers;
  const bool found = Raycast(origin + up * r, up * -1.0f, D + 2.0f * r, mask, false, hit, &b);
  if (!found) {
    spinFree();
    advanceSpin();
    return;
  }
  const float x = hit.distance - 2.0f * r;  // extension below the compressed position
  w.extension_ = Clamp(x, 0.0f, D);
  w.grounded_ = true;
  const Vec3 P = hit.point;
  // The ground pushes along its normal (a pitched body does not drive itself
  // along the road); an edge hit with a steep normal pushes along the strut.
  const Vec3 n = Vec3::Dot(hit.normal, up) > 0.7f ? hit.normal : up;
  Vec3 fwd = (heading - n * Vec3::Dot(heading, n)).Normalized();
  if (fwd.LengthSquared() == 0) fwd = heading;
  const Vec3 right = Vec3::Cross(n, fwd).Normalized();
  const btVector3 comW = b.getCenterOfMassPosition();
  BodyState* g = hit.rigidBody ? hit.rigidBody->state_ : nullptr;
  btRigidBody* gb = g && IsDynamic(g) ? g->body.get() : nullptr;
  const bool dynamic = !rb->IsKinematic();
  auto pointVel = [&](const Vec3& at) {
    return FromBt(b.getVelocityInLocalPoint(ToBt(at) - comW)) - GroundVelocity(g, at);
  };
  auto denom = [&](const Vec3& at, const Vec3& dir) {
    float d = b.computeImpulseDenominator(ToBt(at), ToBt(dir));
    if (gb) d += gb->computeImpulseDenominator(ToBt(at), ToBt(dir));
    return std::max(d, 1e-6f);
  };

  float load = 0.0f;
  float slipF = 0.0f, slipS = 0.0f;
  if (dynamic) {
    b.activate();
    const Vec3 gPred = rb->UseGravity() ? gravity * dt : Vec3{};
    const Vec3 lever = FromBt(comW) - P;
    const Vec3 Pside = P + n * (Vec3::Dot(lever, n) * (1.0f - kSideForceRollShare));
    // velocity change at `at` along dir per unit impulse applied at `from`
    auto mixed = [&](const Vec3& from, const Vec3& at, const Vec3& dir) {
      const btVector3 d = ToBt(dir);
      const btVector3 ra = ToBt(from) - comW, rm = ToBt(at) - comW;
      float k = b.getInvMass() + (b.getInvInertiaTensorWorld() * ra.cross(d) * b.getAngularFactor()).cross(rm).dot(d);
      if (gb) k += gb->computeImpulseDenominator(ToBt(at), d);
      return std::max(k, 1e-6f);
    };
    // Slips from the motion as it stands, before this step's tyre forces.
    {
      const Vec3 vp = pointVel(P) + gPred;
      const float vLong = Vec3::Dot(vp, fwd);
      const float ref = std::max(std::fabs(vLong), 1.0f);
      slipS = Vec3::Dot(vp, right) / ref;
      w.angularVelocity_ += w.motorTorque_ / inertia * dt;
      slipF = (w.angularVelocity_ * r - vLong) / ref;
    }
    // Below the peak the tyre sticks (up to the peak grip); past it, it
    // slides with the grip the curve gives at that slip.
    auto grip = [](const WheelFrictionCurve& c, float slip) {
      return c.Evaluate(std::max(std::fabs(slip), c.extremumSlip));
    };
    auto& q = w.solve_;
    q.gripLat = grip(w.sidewaysFriction_, slipS);
    q.gripLong = grip(w.forwardFriction_, slipF);
    q.accLat = q.accLong = q.accN = q.accStop = q.accBrake = 0.0f;
    q.P = P;
    q.Pside = Pside;
    q.n = n;
    q.fwd = fwd;
    q.right = right;
    q.gPred = gPred;
    q.kN = denom(P, n);
    q.kLat = mixed(Pside, P, right);
    q.kLong = mixed(P, P, fwd) + r * r / inertia;
    // Suspension as a soft constraint (implicit spring and damper): stable at
    // any step length, and never pulls the body towards the road.
    const float k = w.spring_, c = w.damper_;
    const float soft = c + dt * k;
    q.gammaN = soft > 0 ? 1.0f / (dt * soft) : 1e9f;
    q.biasN = soft > 0 ? k / soft * (std::min(D - x, D) - w.targetPosition_ * D) : 0.0f;
    q.penetration = -x;
    q.active = true;
  } else {
    // A kinematic body's wheels just roll along.
    const float vLong = Vec3::Dot(s->preVelocity, fwd);
    w.angularVelocity_ = vLong / r;
    advanceSpin();
  }
  w.hit_.point = P;
  w.hit_.normal = hit.normal;
  w.hit_.forwardDir = fwd;
  w.hit_.sidewaysDir = right;
  w.hit_.force = load;
  w.hit_.forwardSlip = slipF;
  w.hit_.sidewaysSlip = slipS;
  w.hit_.collider = hit.collider;
}

}  // namespace engine::physics_detail
