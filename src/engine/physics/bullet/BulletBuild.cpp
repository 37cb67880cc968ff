// Building: Bullet shapes from colliders, compound bodies from the colliders
// below each body, body settings, and the joints between bodies.
#include <type_traits>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/bullet/BulletHelpers.h"
#include "engine/physics/bullet/BulletWorld.h"

namespace engine::physics_detail {
namespace {

// Approximate volume in cubic metres, used only to weigh colliders against each other. A capsule's
// height includes both caps, so unscaled radius 0.5 and height 2 give 0.524 for the caps plus
// 0.785 for the 1 m cylinder. Kinds without a formula return 0, which MassShares lifts to a tiny
// floor.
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

// Share of the body's mass that each solid collider carries: by volume.
std::vector<float> MassShares(const BodyState& s) {
  std::vector<float> volumes;
  float total = 0.0f;
  for (const ColliderState* c : s.children) {
    // The floor keeps total above zero, so flat or zero-scaled colliders cannot cause a division
    // by zero below. A 1 m cube and a sphere of radius 0.5 have volumes 1 and 0.524, so they carry
    // about 0.66 and 0.34 of the mass.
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
    // Turns the child's diagonal tensor into the body's axes. Only the diagonal of the result is
    // used, because Bullet takes a body's local inertia as three numbers.
    const btMatrix3x3 I = R * D * R.transpose();
    const btVector3 d = ToBt(c->relPos - com);
    // Parallel axis theorem: a 2 kg child offset 3 m along X adds nothing about X and 2 * 9 = 18
    // about Y and Z.
    inertia += btVector3(I[0][0] + m * (d.y() * d.y() + d.z() * d.z()), I[1][1] + m * (d.x() * d.x() + d.z() * d.z()),
                         I[2][2] + m * (d.x() * d.x() + d.y() * d.y()));
  }
  return inertia;
}


}  // namespace

// ---- building -----------------------------------------------------------------

void BulletWorld::EnsureBuilt() {
  // Changes only raise structureDirty_, so however many arrive between two calls, they cost one
  // Rebuild here.
  if (structureDirty_) Rebuild();
}

void BulletWorld::RemoveBodyFromWorld(BodyState& s) {
  // The inWorld test makes repeated calls harmless. The body itself stays owned by the state and
  // can be added again.
  if (s.inWorld) dynamics_->removeRigidBody(s.body.get());
  s.inWorld = false;
}

void BulletWorld::RemoveColliderObject(ColliderState& c) {
  if (c.object && c.inWorld) dynamics_->removeCollisionObject(c.object.get());
  c.inWorld = false;
}

// Replaces the collider's Bullet shape with one in world size, since the scale is baked in here;
// builtScale records the scale used. Box, sphere and capsule use absolute scale so that mirrored
// objects still get positive sizes. The caller must first take the old shape out of whatever uses
// it, because it may be freed here.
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
      // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 2, -3)
      // becomes 1.5.
      c.shape = std::make_unique<btSphereShape>(sh.radius * std::max({a.x, a.y, a.z}));
      break;
    case ColliderShape::Kind::Capsule: {
      // The radius follows the larger of the two axes across the capsule, the length follows its
      // own axis. Bullet wants only the cylinder length without the caps: radius 0.5, height 2
      // along Y at scale (2, 1, 1) gives r = 1 and cyl = 0, a plain sphere.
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
      c.sharedVertices.reset();
      c.sharedIndices.reset();
      const size_t n = v.size();
      // One bad index, or a count that is not a multiple of three, rules out reading the arrays in
      // place and sends the mesh through the filtering copy below.
      bool bad = idx.size() % 3 != 0 || n > static_cast<size_t>(INT32_MAX);
      for (size_t i = 0; i < idx.size() && !bad; ++i) bad = idx[i] >= n;
      // Good triangles in a layout Bullet reads as they are: no copy. Bullet
      // reads 32-bit indices as signed; every good one is below INT32_MAX.
      constexpr bool kSameLayout = sizeof(Vec3) == 3 * sizeof(btScalar) && std::is_same_v<btScalar, float> &&
                                   sizeof(uint32_t) == sizeof(int);
      const bool inPlace = !bad && kSameLayout && sh.sharedVertices && sh.sharedIndices;
      if (inPlace) {
        c.sharedVertices = sh.sharedVertices;
        c.sharedIndices = sh.sharedIndices;
      } else {
        // The bound i + 2 drops an incomplete last triangle: of 7 indices, the triangles at 0 and
        // 3 are read and the seventh index is ignored.
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
          const uint32_t i0 = idx[i], i1 = idx[i + 1], i2 = idx[i + 2];
          if (i0 >= n || i1 >= n || i2 >= n) continue;
          c.meshIndices.insert(c.meshIndices.end(), {static_cast<int>(i0), static_cast<int>(i1), static_cast<int>(i2)});
        }
        // All vertices are copied, even those no kept triangle uses, so the indices stay valid
        // without renumbering.
        for (const Vec3& p : v) c.meshVertices.insert(c.meshVertices.end(), {p.x, p.y, p.z});
      }
      if (bad) Log::Error("mesh collider on \"" + c.owner->gameObject().Name() + "\" has bad triangles; they are left out");
      // The base pointers are taken only after the copy is finished, because growing the vectors
      // could move their storage. Bullet keeps these pointers, so the arrays must not change while
      // the shape lives.
      const unsigned char* indexBase = inPlace ? reinterpret_cast<const unsigned char*>(idx.data())
                                               : reinterpret_cast<const unsigned char*>(c.meshIndices.data());
      const size_t indexCount = inPlace ? idx.size() : c.meshIndices.size();
      const unsigned char* vertexBase = inPlace ? reinterpret_cast<const unsigned char*>(v.data())
                                                : reinterpret_cast<const unsigned char*>(c.meshVertices.data());
      if (indexCount == 0) {
        // Nothing to collide with: an empty compound keeps the object valid.
        c.shape = std::make_unique<btCompoundShape>();
        break;
      }
      btIndexedMesh mesh;
      mesh.m_numTriangles = static_cast<int>(indexCount / 3);
      mesh.m_triangleIndexBase = indexBase;
      mesh.m_triangleIndexStride = 3 * sizeof(int);
      mesh.m_numVertices = static_cast<int>(v.size());
      mesh.m_vertexBase = vertexBase;
      mesh.m_vertexStride = 3 * sizeof(btScalar);
      const bool unscaled = scale.x == 1 && scale.y == 1 && scale.z == 1;
      // The key is the pair of array addresses. An address cannot be reused while its tree lives,
      // since the tree's holder owns the arrays; once they are gone the weak entry no longer
      // locks.
      const std::pair<const void*, const void*> key{sh.sharedVertices.get(), sh.sharedIndices.get()};
      if (inPlace && unscaled) {
        // Colliders with the same arrays and scale 1 share one tree instead of each building its
        // own. A missing entry is created empty here, fails to lock and is filled in below.
        if (auto shared = meshShapes_[key].lock()) {
          c.shape = std::move(shared);
          break;
        }
      }
      c.meshArray = std::make_unique<btTriangleIndexVertexArray>();
      c.meshArray->addIndexedMesh(mesh, PHY_INTEGER);
      if (inPlace && unscaled) {
        // The tree, the array it reads and the triangles, owned together.
        struct SharedTree {
          // Members are destroyed in reverse order, so the tree goes first, then the array it
          // reads, then the triangles. Keep the declarations in this order.
          std::shared_ptr<const std::vector<Vec3>> vertices;
          std::shared_ptr<const std::vector<uint32_t>> indices;
          std::unique_ptr<btTriangleIndexVertexArray> array;
          std::unique_ptr<btBvhTriangleMeshShape> tree;
        };
        auto holder = std::make_shared<SharedTree>();
        holder->vertices = sh.sharedVertices;
        holder->indices = sh.sharedIndices;
        holder->array = std::move(c.meshArray);
        holder->tree = std::make_unique<btBvhTriangleMeshShape>(holder->array.get(), true);
        btCollisionShape* tree = holder->tree.get();
        // An aliasing shared_ptr: it points at the tree but owns the whole holder, so the last
        // collider using the shape frees everything. The raw pointer is fetched beforehand because
        // the holder is moved away here.
        c.shape = std::shared_ptr<btCollisionShape>(std::move(holder), tree);
        meshShapes_[key] = c.shape;
        // Expired entries are swept only when the map has doubled since the last sweep, which
        // keeps the cost per insert low. If 100 entries survive, the next sweep comes at 200; if
        // 10 survive, the minimum of 64 puts it at 128.
        if (meshShapes_.size() >= 2 * meshShapesPruneAt_) {
          std::erase_if(meshShapes_, [](const auto& entry) { return entry.second.expired(); });
          meshShapesPruneAt_ = std::max<size_t>(64, meshShapes_.size());
        }
        break;
      }
      auto bvh = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
      if (scale.x != 1 || scale.y != 1 || scale.z != 1) {
        // The wrapper scales an unscaled tree it does not own, so childShape must keep the tree
        // alive beside it. The signed scale is passed, so a mirrored object mirrors its mesh.
        c.shape = std::make_unique<btScaledBvhTriangleMeshShape>(bvh.get(), ToBt(scale));
        c.childShape = std::move(bvh);
      } else {
        c.shape = std::move(bvh);
      }
      break;
    }
  }
}

// Gives a collider its own collision object. Rebuild calls this for colliders without a body and
// for triggers; a trigger on a body becomes a kinematic object, everything else a static one.
void BulletWorld::AddColliderObject(ColliderState& c, int /*group*/) {
  if (!c.object) c.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object;
  o.setCollisionShape(c.shape.get());
  o.setUserPointer(&c.tag);
  o.setFriction(c.owner->Friction());
  o.setRestitution(c.owner->Bounce());
  // The object is reused across rebuilds, so flags from its earlier role are cleared before the
  // new ones are set.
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
  // lastPos and lastRot hold the transform's own pose, while the Bullet object sits at the
  // collider's transformed centre.
  c.lastPos = t.Position();
  c.lastRot = t.Rotation();
  o.setWorldTransform(ToBt(t.TransformPoint(c.owner->Center()), c.lastRot));
  // Group and mask have every bit set, so Bullet's group test turns no pair away.
  dynamics_->addCollisionObject(&o, -1, -1);
  c.inWorld = true;
}

namespace {

// The states of a registration map in registration order.
template <class Map>
auto InRegistrationOrder(const Map& registered) {
  // Sorting by serial makes the order independent of how the map stores its entries, so rebuilds
  // visit things in a repeatable order. The pointers are borrowed and last only as long as their
  // map entries.
  std::vector<decltype(registered.begin()->second.get())> out;
  out.reserve(registered.size());
  for (const auto& entry : registered) out.push_back(entry.second.get());
  std::sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return a->serial < b->serial; });
  return out;
}

}  // namespace

std::vector<ColliderState*> BulletWorld::SortedColliders() const { return InRegistrationOrder(colliders_); }

std::vector<BodyState*> BulletWorld::SortedBodies() const { return InRegistrationOrder(bodies_); }

// Brings the Bullet world in line with the objects, redoing only the shapes and bodies marked
// dirty. The stages depend on each other: ownership decides the member lists, shapes must exist
// before RebuildBody puts them into a compound, and joints come last because they need bodies that
// are already in the world.
void BulletWorld::Rebuild() {
  // Cleared first, not last: RebuildBody can change a body's membership, which raises the flag
  // again, and that request must survive this pass.
  structureDirty_ = false;
  const std::vector<ColliderState*> cols = SortedColliders();
  const std::vector<BodyState*> bods = SortedBodies();
  // 1. attach every collider to the nearest body on or above its object
  for (ColliderState* cs : cols) {
    Collider* col = cs->owner;
    BodyState* found = nullptr;
    // The walk starts at the collider's own object and goes up, so the nearest body wins. Bodies
    // without a state_ are passed over and the search continues above them.
    for (Transform* t = &col->transform(); t && !found; t = t->Parent())
      for (RigidBody* rb : t->gameObject().GetComponents<RigidBody>())
        if (rb->state_) {
          found = rb->state_;
          break;
        }
    if (found && col->Shape().kind == ColliderShape::Kind::Mesh) {
      // Warning only while dirty keeps the message from repeating at every rebuild.
      if (cs->dirty)
        Log::Warning("mesh collider on \"" + col->gameObject().Name() + "\" is static geometry; not part of a body");
      found = nullptr;
    }
    // A change of owner touches both sides: the old body is marked dirty here because it lost a
    // member, the new one below through cs->dirty.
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
      // Counts down because Bullet fills the gap with the last child; going backwards, that child
      // has already been checked.
      for (int i = cmp.getNumChildShapes() - 1; i >= 0; --i)
        if (cmp.getChildShape(i) == cs->shape.get()) cmp.removeChildShapeByIndex(i);
    }
    BuildColliderShape(*cs);
    // A solid collider on a body gets no object of its own; it collides as a child of the body's
    // compound.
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
    // Depth counts all ancestors, with or without a body, so a parent always has a smaller depth
    // than its child. Roots have depth 0.
    for (Transform* t = bs->owner->transform().Parent(); t; t = t->Parent()) ++d;
    bs->depth = d;
    bodyOrder_.push_back(bs);
  }
  std::stable_sort(bodyOrder_.begin(), bodyOrder_.end(),
                   [](const BodyState* a, const BodyState* b) { return a->depth < b->depth; });
  // 6. wheels and joints
  for (WheelCollider* w : wheels_) {
    // Reset first, so a wheel with no registered body on or above it ends up with null and not
    // with its former body.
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

// Rebuilds the compound, mass centre and inertia from s.children while keeping the body's pose,
// velocities and sleep state. The children's shapes must be up to date before the call. Joints on
// the body are dropped, because their frames depend on the centre of mass, and RebuildJoints links
// them again.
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
  // Bullet's broadphase entry was made for the old shape, so the body leaves the world before the
  // swap; ApplyBodySettings lets it back in.
  RemoveBodyFromWorld(s);

  Transform& bt = rb.transform();
  const Vec3 tPos = bt.Position();
  const Quat tInv = Quat::Inverse(bt.Rotation());
  for (ColliderState* c : s.children) {
    Transform& ct = c->owner->transform();
    // Only position and rotation are undone, not the body's scale, so offsets are in metres. With
    // an unrotated body at (10, 0, 0), a collider centre at (10, 2, 0) becomes (0, 2, 0).
    c->relPos = tInv * (ct.TransformPoint(c->owner->Center()) - tPos);
    c->relRot = Quat::Normalize(tInv * ct.Rotation());
  }
  const std::vector<float> shares = MassShares(s);
  Vec3 autoCom;
  // A mean weighted by mass share: shares 0.75 and 0.25 at x = 0 and x = 4 put the centre at x =
  // 1.
  for (size_t i = 0; i < s.children.size(); ++i) autoCom += s.children[i]->relPos * shares[i];
  s.com = rb.customCenterOfMass_ ? rb.centerOfMass_ : autoCom;

  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.children.size()));
  btVector3 inertia = CompoundInertia(s, rb.Mass(), s.com);
  float friction = 0.0f, bounce = 0.0f;
  for (size_t i = 0; i < s.children.size(); ++i) {
    ColliderState* c = s.children[i];
    // Bullet treats the compound's origin as the centre of mass, so each child is shifted by -com.
    // childIndex lets SetCenterOfMass find the child again without a rebuild.
    compound->addChildShape(ToBt(c->relPos - s.com, c->relRot), c->shape.get());
    c->childIndex = static_cast<int>(i);
    // Friction ends as the plain average of the children and bounce as their maximum: frictions
    // 0.2 and 0.6 give 0.4, bounces 0 and 0.5 give 0.5.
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
  // The body is pointed at the new compound before the next line frees the old one.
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
  // DISABLE_DEACTIVATION is left over from being kinematic and would keep a dynamic body awake for
  // good, so it becomes ACTIVE_TAG. Other states are restored, so a sleeping body stays asleep.
  // The forced call is needed because Bullet's plain setter does not leave DISABLE_DEACTIVATION.
  if (!rb.IsKinematic()) s.body->forceActivationState(activation == DISABLE_DEACTIVATION ? ACTIVE_TAG : activation);
  // Equal previous and current poses leave nothing to interpolate across the rebuild.
  s.curPos = s.prevPos = objPos;
  s.curRot = s.prevRot = objRot;
}

// Pushes the component's settings into the Bullet body and then updates its world membership.
// s.localInertia must already match the current mass and shapes, as it is passed on unchanged.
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
    // Bullet takes mass 0 as static, so a tiny minimum keeps the body dynamic.
    b.setMassProps(std::max(rb.Mass(), 1e-4f), s.localInertia);
    // The body was kinematic until now; without this it could never fall asleep.
    if (b.getActivationState() == DISABLE_DEACTIVATION) {
      b.forceActivationState(ACTIVE_TAG);
      b.activate(true);
    }
  }
  b.updateInertiaTensor();
  // Set after the mass, because Bullet stores gravity as a force worked out from the mass at the
  // time of the call.
  b.setGravity(rb.UseGravity() && !rb.IsKinematic() ? ToBt(gravity) : btVector3(0, 0, 0));
  const unsigned c = rb.Constraints();
  // A factor of 0 blocks motion along that world axis: kFreezePositionY alone gives (1, 0, 1).
  b.setLinearFactor(btVector3(c & kFreezePositionX ? 0.f : 1.f, c & kFreezePositionY ? 0.f : 1.f,
                              c & kFreezePositionZ ? 0.f : 1.f));
  // All rotation frozen is exact through the solver; single local axes are
  // held by ApplyLocalRotationFreeze around each step.
  b.setAngularFactor((c & kFreezeRotation) == kFreezeRotation ? 0.0f : 1.0f);
  if ((c & kFreezeRotation) == kFreezeRotation) b.setAngularVelocity(btVector3(0, 0, 0));
  // Bullet asks about each new contact point only of bodies flagged so.
  const bool askContacts = rb.releaseOnContact_ && c != kConstraintsNone && !rb.IsKinematic();
  b.setCollisionFlags(askContacts ? b.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK
                                  : b.getCollisionFlags() & ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  // Bullet's own damping follows a different law from the 1 / (1 + drag * dt) declared for drag,
  // so it stays off.
  b.setDamping(0, 0);
  UpdateMembership(s);
}

void BulletWorld::UpdateMembership(BodyState& s) {
  // A kinematic body that touches nothing needs no broadphase at all: parked
  // traffic (hundreds of cars on one spot) then costs nothing per step.
  const bool want = !(s.owner->IsKinematic() && !s.owner->DetectCollisions());
  // Leaving early when nothing changes also avoids raising structureDirty_ for nothing.
  if (want == s.inWorld) return;
  if (want) {
    dynamics_->addRigidBody(s.body.get(), -1, -1);
    s.inWorld = true;
  } else {
    // Constraints go before the body does, since they refer to it. RebuildJoints skips bodies
    // outside the world and links the joints once both are back.
    for (auto& [j, js] : joints_)
      if (js->a == &s || js->b == &s) DestroyJoint(*js);
    RemoveBodyFromWorld(s);
  }
  structureDirty_ = true;  // joints relink
}

// Moves the centre of mass in place, without a rebuild: the object stays where it is while the
// Bullet pose, child offsets, inertia and velocity are restated about the new point. Moves below
// about 1e-7 m are ignored.
void BulletWorld::SetCenterOfMass(BodyState& s, const Vec3& local) {
  const Vec3 delta = local - s.com;
  if (delta.LengthSquared() < 1e-14f) return;
  const Quat rot = ObjectRotOf(s);
  const Vec3 objPos = ObjectPosOf(s);
  // The new centre moves with the body's velocity field.
  const btVector3 w = s.body->getAngularVelocity();
  // With no rotation and a spin of 2 rad/s about Y, moving the centre 1 m along X adds (0, 0, -2)
  // m/s. Without this term the object's motion would change merely because the reference point
  // did.
  const btVector3 v = s.body->getLinearVelocity() + w.cross(ToBt(rot * delta));
  s.com = local;
  for (ColliderState* c : s.children)
    if (c->childIndex >= 0 && c->childIndex < s.compound->getNumChildShapes())
      s.compound->updateChildTransform(c->childIndex, ToBt(c->relPos - s.com, c->relRot), false);
  s.compound->recalculateLocalAabb();
  // The inertia about the moved centre, as a rebuild would find it.
  const float m = s.owner->Mass();
  // A body without colliders keeps the inertia RebuildBody made up for it.
  if (!s.children.empty()) s.localInertia = CompoundInertia(s, m, s.com);
  const btTransform pose = ToBt(objPos + rot * s.com, rot);
  s.body->setWorldTransform(pose);
  s.body->setInterpolationWorldTransform(pose);
  // A kinematic body must keep mass 0 in Bullet, so it only takes the new pose.
  if (!s.owner->IsKinematic()) {
    s.body->setMassProps(std::max(m, 1e-4f), s.localInertia);
    s.body->updateInertiaTensor();
    s.body->setLinearVelocity(v);
  }
  // Refreshes the broadphase box at once, so it fits before the next step; outside the world there
  // is none to refresh.
  if (s.inWorld) dynamics_->updateSingleAabb(s.body.get());
}

// The owner must already hold the new mass. Going from 2 to 10 kg multiplies the inertia by 5. For
// a kinematic body only the stored inertia changes, ready for ApplyBodySettings when it turns
// dynamic.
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
  // Kept as well as applied, because ApplyBodySettings and SetMass read it later.
  gravity = g;
  dynamics_->setGravity(ToBt(g));
  // Bodies take their gravity from their own settings, not from the world.
  for (auto& [rb, bs] : bodies_)
    bs->body->setGravity(rb->UseGravity() && !rb->IsKinematic() ? ToBt(g) : btVector3(0, 0, 0));
}

// Takes the pose of the object's origin; Bullet's pose is that of the centre of mass, hence the
// rotated com offset.
void BulletWorld::Teleport(BodyState& s, const Vec3& pos, const Quat& rot) {
  const btTransform pose = ToBt(pos + rot * s.com, rot);
  s.body->setWorldTransform(pose);
  // Bullet derives a kinematic body's velocity from the gap between its interpolation and world
  // transforms, so for those the old one is left in place.
  if (!s.owner->IsKinematic()) s.body->setInterpolationWorldTransform(pose);
  s.prevPos = s.curPos = pos;
  s.prevRot = s.curRot = rot;
  // The pose given is whole: moves code made to the drawn pose are in it.
  s.codeMovePos = {};
  s.codeMoveRot = Quat::Identity();
  s.hasCodeMove = false;
  if (s.inWorld) dynamics_->updateSingleAabb(s.body.get());
  s.body->activate(true);
}

// ---- joints -------------------------------------------------------------------

void BulletWorld::DestroyJoint(JointState& j) {
  // The world lets go of the constraint before it is freed. The JointState and its frames stay, so
  // RebuildJoints can link it again, and clearing a and b keeps later searches by body from
  // matching it.
  if (j.constraint) dynamics_->removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.a = j.b = nullptr;
}

// Creates constraints only for joints that lack one. A joint whose bodies are not ready is skipped
// without harm and tried again at the next rebuild.
void BulletWorld::RebuildJoints() {
  std::vector<JointState*> order;
  for (auto& [j, js] : joints_) order.push_back(js.get());
  // The solver works through constraints one after another, so their order affects the result;
  // sorting by serial keeps it repeatable.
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
    // Frames are measured once and reused. Measuring again on a relink would take the joint's
    // current bend as its new rest pose.
    if (!js->hasFrames) {
      Transform& jt = joint->transform();
      const Vec3 anchorW = jt.TransformPoint(joint->Anchor());
      Vec3 axisW = jt.TransformDirection(joint->Axis()).Normalized();
      // A zero axis cannot be normalised, so the object's right axis stands in.
      if (axisW.LengthSquared() == 0) axisW = jt.Right();
      // Cone-twist twists about the frame's X, a hinge turns about its Z.
      const Quat frameRotW = Quat::FromToRotation(hingeKind ? Vec3::Forward() : Vec3::Right(), axisW);
      const btTransform frameW = ToBt(anchorW, frameRotW);
      // The frames come from the same poses as the anchor: the objects' transforms.
      // A figure moved after it was built but before a step has bodies that
      // still sit where they were made; mixing the two tears the joints apart.
      js->frameInA = ToBt(ra->transform().Position(), ra->transform().Rotation()).inverse() * frameW;
      js->frameInB = ToBt(rbb->transform().Position(), rbb->transform().Rotation()).inverse() * frameW;
      js->hasFrames = true;
    }
    // Body frames sit at the centres of mass.
    const btTransform fa = btTransform(btQuaternion::getIdentity(), ToBt(a.com * -1.0f)) * js->frameInA;
    // The stored frames are relative to the object's origin. With com (0, 1, 0), an anchor at (0,
    // 3, 0) becomes (0, 2, 0) in Bullet's body frame.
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
    // These links are how RebuildBody and UpdateMembership find the joints to drop for a body.
    js->a = &a;
    js->b = &b;
    // The flag turns off collisions between the two linked bodies, so parts that overlap at the
    // joint do not push against it.
    dynamics_->addConstraint(js->constraint.get(), true);
  }
}

}  // namespace engine::physics_detail
