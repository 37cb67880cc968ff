/*
 * Keeps the joint's settings and its place in the physics world. Each setter stores its value
 * before calling Changed(), which registers the joint again if it has a backend record; otherwise
 * the value waits until the joint joins.
 */
#include "engine/physics/Joint.h"

#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/bullet/BulletWorld.h"

namespace engine {

Joint::~Joint() { joined_.Leave(); }

void Joint::OnEnable() { system_ = JoinPhysics(*this, joined_); }

void Joint::OnDisable() { joined_.Leave(); }

void Joint::Changed() {
  if (system_ && state_) system_->Backend().AddJoint(*this);  // remade at the next step
}

void Joint::SetConnectedBody(RigidBody* body) {
  connected_ = body;
  Changed();
}

void Joint::SetAnchor(const Vec3& local) {
  anchor_ = local;
  Changed();
}

void Joint::SetAxis(const Vec3& local) {
  axis_ = local;
  Changed();
}

bool Joint::IsLinked() const { return state_ && state_->constraint != nullptr; }

}  // namespace engine
