// Collision and ContactPoint: what a component's OnCollisionEnter/Exit receives.
// Each side of a touching pair gets its own copy, written from its point of
// view: `collider` is the other collider, normals point from the other towards
// this side, and the relative velocity is this side's velocity minus the
// other's, taken just before the step that made the contact.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class GameObject;
class RigidBody;

struct ContactPoint {
  Vec3 point;
  Vec3 normal;              // towards this side
  float separation = 0.0f;  // negative when the shapes overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

struct Collision {
  Collider* collider = nullptr;    // the other collider
  RigidBody* rigidBody = nullptr;  // the other collider's body, or null for static geometry
  GameObject* gameObject = nullptr;  // the other collider's object
  Vec3 relativeVelocity;           // m/s; zero on exit
  std::vector<ContactPoint> contacts;  // empty on exit

  int ContactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts[static_cast<size_t>(i)]; }
};

}  // namespace engine
