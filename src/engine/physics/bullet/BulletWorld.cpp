// The Bullet side of PhysicsSystem: construction, the pair filters,
// registration of bodies, colliders, wheels and joints, and the step. The
// rest lives beside it: BulletBuild.cpp (shapes, bodies, joints),
// BulletSync.cpp (poses between transforms and Bullet), BulletEvents.cpp,
// BulletQueries.cpp and BulletWheels.cpp (the tyre model).
#include "engine/physics/bullet/BulletWorld.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/bullet/BulletHelpers.h"

namespace engine::physics_detail {
namespace {

// The tag of a body's own object has no collider set, so this holds only for a trigger collider's
// object that belongs to no body.
bool IsBodylessTrigger(const btCollisionObject* o) {
  const ObjectTag* t = TagOf(o);
  return t && t->collider && !t->collider->body && t->collider->owner->IsTrigger();
}

// Applies ObjectsTouch again after the broadphase. Bullet keeps a pair cached while the boxes
// overlap, so a layer or detection change would otherwise not reach pairs that already met.
class FilteringDispatcher : public btCollisionDispatcher {
 public:
  FilteringDispatcher(btCollisionConfiguration* config, BulletWorld* world)
      : btCollisionDispatcher(config), world_(world) {
    setNearCallback(&FilteringDispatcher::Near);
  }
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (!world_->ObjectsTouch(a, b)) return false;
    // Two bodyless triggers are both asleep to Bullet, which would skip them.
    return btCollisionDispatcher::needsCollision(a, b) || (IsBodylessTrigger(a) && IsBodylessTrigger(b));
  }
  // Skips pairs the filter turned off since they met, and empties their
  // manifolds so stale points neither push nor report.
  static void Near(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    // The callback is a plain function pointer without a this, so the world is reached through the
    // dispatcher Bullet passes in. The cast holds because only this class's constructor installs
    // Near.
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

// Decides whether two overlapping boxes become a pair at all. Bullet then uses this answer instead
// of its own group and mask test, so the layer matrix is what counts.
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

// A trigger riding on a body resolves to that body, which lets ObjectsTouch see that both objects
// belong together. Null means static or untagged.
BodyState* BodyOfTag(const ObjectTag* t) {
  if (!t) return nullptr;
  if (t->body) return t->body;
  return t->collider ? t->collider->body : nullptr;
}

// A body is one Bullet object whose colliders may sit on different layers, so its bits are the
// union: children on layers 2 and 4 give 0x14. The tag must not be null.
uint32_t LayerBitsOf(const ObjectTag* t) {
  uint32_t bits = 0;
  if (t->body) {
    for (const ColliderState* c : t->body->children) bits |= Layers::Bit(c->owner->gameObject().Layer());
  } else if (t->collider) {
    bits = Layers::Bit(t->collider->owner->gameObject().Layer());
  }
  return bits;
}

}  // namespace

// ---- construction -----------------------------------------------------------

// A new contact point, found in the narrow phase of a step before the solver
// runs: a frozen body whose release accepts the other collider is set free
// here, so this very step solves the contact against a free body.
bool BulletWorld::ReleaseFrozenOnContact(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int indexA,
                            const btCollisionObjectWrapper* b, int, int indexB) {
  const btCollisionObjectWrapper* sides[2] = {a, b};
  const int indices[2] = {indexA, indexB};
  // Both sides are tried, so one contact can free two frozen bodies. Bullet calls in when either
  // object carries the flag, hence the flag test for each side.
  for (int i = 0; i < 2; ++i) {
    const btCollisionObject* self = sides[i]->getCollisionObject();
    if (!(self->getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK)) continue;
    const ObjectTag* tag = TagOf(self);
    BodyState* s = tag ? tag->body : nullptr;
    if (!s || !s->owner->releaseOnContact_ || s->owner->constraints_ == kConstraintsNone) continue;
    // The index picks the touched shape within the other object, so the release test gets the very
    // collider that was hit and not just its body.
    const ColliderState* other = BulletWorld::ColliderOf(sides[1 - i]->getCollisionObject(), indices[1 - i]);
    if (!other || !other->owner || !s->owner->releaseOnContact_(*other->owner)) continue;
    // Clearing the owner's constraints and the callback flag together makes the release happen
    // once: later contacts fail the checks above. The factors of one give back movement and
    // turning on all axes.
    s->owner->constraints_ = kConstraintsNone;
    btRigidBody& body = *s->body;
    body.setLinearFactor(btVector3(1, 1, 1));
    body.setAngularFactor(1.0f);
    body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    body.activate(true);
  }
  return false;
}

BulletWorld::BulletWorld() {
  // This hook is global to Bullet and not tied to a world, which is why the function is static and
  // finds its body through the object's tag.
  gContactAddedCallback = &ReleaseFrozenOnContact;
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
  // Bullet now skips the boxes of inactive objects. Code that moves a static or sleeping object
  // has to call updateSingleAabb itself, as SyncBeforeStep does, or the broadphase goes on using
  // the old place.
  dynamics_->setForceUpdateAllAabbs(false);
  dynamics_->getSolverInfo().m_numIterations = defaultSolverIterations;
}

BulletWorld::~BulletWorld() {
  // Joints go first because a Bullet constraint refers to the bodies it links, which are taken out
  // last.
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

// Reads only row a, so the answer is symmetric only if the matrix is. With matrix[2] = 0x5, layer
// 2 touches layers 0 and 2 but not 1.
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

// The single rule on who may meet, shared by the broadphase filter, needsCollision and Near. The
// cheap refusals come first and the layers last; an untagged object touches nothing.
bool BulletWorld::ObjectsTouch(const btCollisionObject* a, const btCollisionObject* b) const {
  const ObjectTag* ta = TagOf(a);
  const ObjectTag* tb = TagOf(b);
  if (!ta || !tb) return false;
  BodyState* ba = BodyOfTag(ta);
  BodyState* bb = BodyOfTag(tb);
  if (ba && ba == bb) return false;
  if ((ba && !ba->owner->DetectCollisions()) || (bb && !bb->owner->DetectCollisions())) return false;
  // RemoveCollider empties the child list until the next build, so a body in that state touches
  // nothing meanwhile.
  if ((ta->body && ta->body->children.empty()) || (tb->body && tb->body->children.empty())) return false;
  const bool trigA = ta->collider && ta->collider->owner->IsTrigger();
  const bool trigB = tb->collider && tb->collider->owner->IsTrigger();
  if (!trigA && !trigB) {
    // Solid contacts need a simulated body on one side.
    if (!(ta->body && IsDynamic(ba)) && !(tb->body && IsDynamic(bb))) return false;
  } else if (!ba && !bb && !(trigA && trigB)) {
    return false;  // static against static, unless both are triggers
  }
  // One allowed layer pair is enough for the whole object pair. With la = 0x14 and lb = 0x1, rows
  // 2 and 4 are looked up, and bit 0 in either gives true. It does not tell which child shapes may
  // touch.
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
  // Held by pointer so the address stays put: Bullet keeps a pointer to the tag inside, and the
  // owner one to the state.
  slot = std::make_unique<BodyState>();
  BodyState& s = *slot;
  s.owner = &rb;
  s.serial = nextSerial_++;
  s.tag.body = &s;
  rb.state_ = &s;
  s.compound = std::make_unique<btCompoundShape>(true, 0);
  // No motion state is given, so poses pass only through the transforms that the sync functions
  // read and write.
  btRigidBody::btRigidBodyConstructionInfo info(rb.Mass(), nullptr, s.compound.get(), btVector3(1, 1, 1));
  s.body = std::make_unique<btRigidBody>(info);
  s.body->setUserPointer(&s.tag);
  // Keeps the setGravity call in each Step from overwriting this body's own gravity.
  s.body->setFlags(BT_DISABLE_WORLD_GRAVITY);
  s.body->setSleepingThresholds(0.05f, 0.05f * kDeg2Rad * kRad2Deg);
  Transform& t = rb.transform();
  // All poses start equal, so the first sync sees no move by code and the first interpolated
  // drawing does not slide in from elsewhere.
  s.writtenPos = s.prevPos = s.curPos = t.Position();
  s.writtenRot = s.prevRot = s.curRot = t.Rotation();
  s.body->setWorldTransform(ToBt(s.curPos, s.curRot));
  s.body->setInterpolationWorldTransform(s.body->getWorldTransform());
  s.written = true;
  s.dirty = true;
  structureDirty_ = true;
  RebuildBody(s);
  // Velocities set before the body existed are handed over now; the angular one is kept in degrees
  // per second. A pending sleep comes after them and zeroes both, so it wins over a pending
  // velocity.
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
  // Triggers have collision objects of their own instead of shapes in the compound, so these must
  // leave the world separately.
  for (ColliderState* c : s.triggers) {
    RemoveColliderObject(*c);
    c->body = nullptr;
    c->dirty = true;
  }
  // A shape of the body that is in neither list (its siblings' removal
  // emptied the child list) must not keep pointing at the body either.
  for (auto& [c, cs] : colliders_)
    if (cs->body == &s) {
      DropPairsOf(cs.get());
      cs->body = nullptr;
      cs->childIndex = -1;
      cs->dirty = true;
    }
  RemoveBodyFromWorld(s);
  rb.state_ = nullptr;
  bodyOrder_.erase(std::remove(bodyOrder_.begin(), bodyOrder_.end(), &s), bodyOrder_.end());
  // A wheel without a body is still simulated, but SimulateWheel only lets it spin freely.
  for (WheelCollider* w : wheels_)
    if (w->body_ == &rb) w->body_ = nullptr;
  // Frees what s refers to, so it has to follow the last use of s.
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
      // Removal moves the last shape into the gap: taking A out of A, B, C leaves C, B, and C's
      // old index 2 is stale. Hence the backward walk, and the siblings' indices are dropped below
      // until the next build.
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
  // A wheel listed twice would be solved twice in each step and push its body double.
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
    // Adding a known joint again means its settings changed: the old constraint goes, while the
    // state and its serial stay.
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


// ---- the step -------------------------------------------------------------------

void BulletWorld::Step(World& world, float dt) {
  // The wheel solver divides by dt, so a zero step must not get further. No events are sent and
  // the step count stays as it is.
  if (dt <= 0) return;
  stepping_ = true;
  lastStep = dt;
  EnsureBuilt();
  dynamics_->setGravity(ToBt(gravity));
  // The order matters: the wheels cast their rays from the synced poses and read the ground speed
  // of kinematic bodies from preVelocity, and their impulses must be in before Bullet integrates.
  SyncBeforeStep(dt);
  SimulateWheels(dt);
  // Bullet has one iteration count for the whole world, so the most demanding awake body sets it.
  // With a default of 6, bodies asking for 4 and 12 give 12; it never falls below the default.
  int iterations = defaultSolverIterations;
  for (BodyState* s : bodyOrder_)
    if (!s->owner->IsKinematic() && s->body->isActive())
      iterations = std::max(iterations, s->owner->SolverIterations());
  dynamics_->getSolverInfo().m_numIterations = iterations;
  // Zero substeps makes Bullet advance by exactly dt in one go, with no leftover time carried into
  // the next call.
  dynamics_->stepSimulation(dt, 0, dt);
  SyncAfterStep(dt);
  ++steps;
  stepping_ = false;
  // Handlers run after the poses are written back and stepping_ is cleared, so they see the
  // finished step.
  DispatchEvents();
  (void)world;
}
}  // namespace engine::physics_detail
