// RaycastHit and the trigger choice of scene queries (ray, sphere cast,
// overlap). A hit names the collider it found; its body is the collider's
// attached rigid body, or null for static geometry.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class Collider;
class RigidBody;

// Whether a query sees trigger colliders. Default follows the physics
// system's setting (on unless changed).
enum class QueryTriggers { UseDefault, Ignore, Collide };

struct RaycastHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0.0f;  // from the query's origin (for sphere casts: of the sphere's centre)
  Collider* collider = nullptr;
  RigidBody* rigidBody = nullptr;
  int triangleIndex = -1;  // mesh colliders only
};

}  // namespace engine
