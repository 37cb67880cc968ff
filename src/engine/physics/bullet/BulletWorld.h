// Private to the physics module: the Bullet side of PhysicsSystem. Holds the
// dynamics world, the Bullet objects of every body, collider and joint, the
// pose sync with transforms, the wheel model's casts and the event pairs.
// Nothing outside src/engine/physics includes this file.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/RaycastHit.h"

namespace engine {
class Collider;
class Joint;
class RigidBody;
class WheelCollider;
class World;
}  // namespace engine

namespace engine::physics_detail {

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

struct BodyState;
struct ColliderState;

// The user pointer of every Bullet collision object.
struct ObjectTag {
  BodyState* body = nullptr;          // a body's compound object
  ColliderState* collider = nullptr;  // a collider's own object (static or trigger)
};

struct ColliderState {
  Collider* owner = nullptr;
  uint64_t serial = 0;  // registration order: every walk over colliders uses it
  // Shared: mesh colliders over the same triangles (a city piece and its
  // copies across the seam) use one tree, kept alive by every user.
  std::shared_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionShape> childShape;  // mesh: the unscaled bvh shape under the scaled one
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  // The triangles Bullet reads: the collider's own (shared, read in place)
  // when they are all good, else these checked copies.
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::shared_ptr<const std::vector<Vec3>> sharedVertices;
  std::shared_ptr<const std::vector<uint32_t>> sharedIndices;
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
  ObjectTag tag;
  BodyState* body = nullptr;  // the body it moves with
  int childIndex = -1;        // slot in the body's compound (solid attached colliders)
  Vec3 relPos;                // pose relative to the body's object
  Quat relRot;
  Vec3 lastPos;  // own object: world pose last given to Bullet
  Quat lastRot;
  Vec3 builtScale{1, 1, 1};
  bool inWorld = false;
  bool dirty = true;  // shape or attachment to rebuild
};

struct BodyState {
  RigidBody* owner = nullptr;
  uint64_t serial = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;  // for a body with no collider yet
  std::unique_ptr<btRigidBody> body;
  ObjectTag tag;
  std::vector<ColliderState*> children;  // compound order
  std::vector<ColliderState*> triggers;  // triggers that follow the body
  Vec3 com;                              // local centre of mass in use
  Vec3 writtenPos;  // the transform as the physics last wrote or took it in
  Quat writtenRot;
  // An interpolated body's moves by game code taken in between steps: the
  // simulated pose takes the same move at the next step.
  Vec3 codeMovePos;
  Quat codeMoveRot;  // world-space, applied before the body's rotation
  bool hasCodeMove = false;
  Vec3 prevPos, curPos;
  Quat prevRot, curRot;
  bool hasMovePos = false, hasMoveRot = false;
  bool movedThisStep = false;  // kinematic: went where MovePosition/MoveRotation said
  Vec3 movePos;
  Quat moveRot;
  Vec3 preVelocity;
  btVector3 prePosition;
  btQuaternion preRotation;
  btVector3 localInertia{1, 1, 1};
  int depth = 0;
  bool inWorld = false;
  bool written = false;
  bool dirty = true;  // compound to rebuild
};

struct JointState {
  Joint* owner = nullptr;
  uint64_t serial = 0;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyState* a = nullptr;
  BodyState* b = nullptr;
  // The joint frame in each body's object space, taken when first linked, so
  // relinking after a rebuild keeps the original rest pose and limits.
  bool hasFrames = false;
  btTransform frameInA, frameInB;
};

// A wheel's tyre impulses being settled within one step (see BulletWheels.cpp
// for the notation).
struct WheelSolve {
  bool active = false;
  float gripLat = 0, gripLong = 0, maxLat = 0, maxLong = 0, accLat = 0, accLong = 0, kLat = 1, kLong = 1;
  float accN = 0, accStop = 0, accBrake = 0, kN = 1, gammaN = 0, biasN = 0, penetration = 0;
  float motorLeft = 0, accMotor = 0, slipRef = 1;  // traction limit: motor impulse to give, given
  Vec3 P, Pside, n, fwd, right, gPred;
};

class BulletWorld {
 public:
  BulletWorld();
  ~BulletWorld();
  BulletWorld(const BulletWorld&) = delete;
  BulletWorld& operator=(const BulletWorld&) = delete;

  // ---- registration (components call these from OnEnable/OnDisable) ----
  void AddBody(RigidBody& rb);
  void RemoveBody(RigidBody& rb);
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void MarkStructureDirty() { structureDirty_ = true; }
  void AddWheel(WheelCollider& w);
  void RemoveWheel(WheelCollider& w);
  void AddJoint(Joint& j);
  void RemoveJoint(Joint& j);

  // Applies a body's settings (kinematic, gravity, mass, constraints, centre
  // of mass, collision detection) to its Bullet body.
  void ApplyBodySettings(BodyState& s);
  void UpdateMembership(BodyState& s);
  void SetCenterOfMass(BodyState& s, const Vec3& local);
  void SetMass(BodyState& s, float oldMass);
  void Teleport(BodyState& s, const Vec3& pos, const Quat& rot);
  // Gives every body the world's gravity (or none, as its settings say).
  void SetGravity(const Vec3& g);

  void Step(World& world, float dt);
  void Interpolate(World& world);
  // Builds what registrations left pending (also before queries).
  void EnsureBuilt();

  // ---- layers ----
  std::array<uint32_t, 32> matrix;
  bool LayersTouch(int a, int b) const;

  // ---- queries ----
  bool Raycast(const Vec3& origin, const Vec3& dir, float maxDistance, LayerMask mask, bool triggers,
               RaycastHit& hit, const btCollisionObject* exclude = nullptr);
  void RefineBoxHit(const ColliderState& c, const Vec3& origin, const Vec3& dir, RaycastHit& hit) const;
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& dir, float maxDistance, LayerMask mask,
                                     bool triggers);
  bool SphereCast(const Vec3& origin, float radius, const Vec3& dir, float maxDistance, LayerMask mask,
                  bool triggers, RaycastHit& hit);
  std::vector<Collider*> Overlap(btConvexShape& shape, const btTransform& pose, LayerMask mask, bool triggers);

  // Collider of a hit on a collision object (child index for compounds).
  static ColliderState* ColliderOf(const btCollisionObject* obj, int childIndex);
  bool ColliderPasses(const ColliderState* c, LayerMask mask, bool triggers) const;

  btDiscreteDynamicsWorld& Dynamics() { return *dynamics_; }
  int defaultSolverIterations = 10;
  Vec3 gravity{0, -9.81f, 0};
  long steps = 0;
  int BodyCount() const { return static_cast<int>(bodies_.size()); }
  int StaticCount() const;
  int PairCount() const { return static_cast<int>(pairs_.size()); }
  float lastStep = 0.02f;

  // Broadphase/narrowphase filter: may these two objects touch at all?
  bool ObjectsTouch(const btCollisionObject* a, const btCollisionObject* b) const;

 private:
  struct PairInfo {
    Ref<Collider> a, b;
    bool trigger = false;
  };
  using PairKey = std::pair<ColliderState*, ColliderState*>;

  void Rebuild();
  void BuildColliderShape(ColliderState& c);
  void RebuildBody(BodyState& s);
  void RemoveBodyFromWorld(BodyState& s);
  void RemoveColliderObject(ColliderState& c);
  void AddColliderObject(ColliderState& c, int group);
  void RebuildJoints();
  void DestroyJoint(JointState& j);
  void SyncBeforeStep(float dt);
  void SyncAfterStep(float dt);
  void SimulateWheels(float dt);
  void SimulateWheel(WheelCollider& w, WheelSolve& q, float dt);
  void DispatchEvents();
  void DropPairsOf(ColliderState* c);
  void ApplyLocalRotationFreeze(BodyState& s, float dt);
  // Bullet's contact-added callback (see RigidBody::SetReleaseOnContact).
  static bool ReleaseFrozenOnContact(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int partA, int indexA,
                                     const btCollisionObjectWrapper* b, int partB, int indexB);

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btOverlapFilterCallback> filter_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;

  std::map<RigidBody*, std::unique_ptr<BodyState>> bodies_;
  std::vector<BodyState*> bodyOrder_;  // parents before children
  std::map<Collider*, std::unique_ptr<ColliderState>> colliders_;
  // Triangle trees by the shared triangles they read, while any collider uses them.
  std::map<std::pair<const void*, const void*>, std::weak_ptr<btCollisionShape>> meshShapes_;
  size_t meshShapesPruneAt_ = 64;  // expired entries go when the map doubles
  std::vector<ColliderState*> statics_;  // colliders with their own static object
  std::vector<WheelCollider*> wheels_;
  std::vector<WheelSolve> wheelSolves_;  // one per wheel, in the same order; scratch of the step
  std::map<Joint*, std::unique_ptr<JointState>> joints_;
  std::map<PairKey, PairInfo> pairs_;
  bool structureDirty_ = true;
  uint64_t nextSerial_ = 1;
  // The registered things in registration order, so that a run does not
  // depend on where the allocator put them.
  std::vector<ColliderState*> SortedColliders() const;
  std::vector<BodyState*> SortedBodies() const;
  bool stepping_ = false;
};

}  // namespace engine::physics_detail
