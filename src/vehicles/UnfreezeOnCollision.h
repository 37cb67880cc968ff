// UnfreezeOnCollision: a physical prop that stands frozen until the player
// hits it, then falls and tumbles; it can be put back and hidden or shown.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Collider;
class MeshRenderer;
class RigidBody;
}  // namespace engine

class UnfreezeOnCollision : public engine::Component {
 public:
  engine::RigidBody* SelfRigidbody = nullptr;
  engine::MeshRenderer* SelfRenderer = nullptr;  // the first of its renderers
  // Every renderer on the prop and its parts: a prop built of several parts
  // is hidden and shown whole.
  std::vector<engine::MeshRenderer*> SelfRenderers;
  engine::Collider* SelfCollider = nullptr;
  engine::Vec3 SpawnPosition;
  engine::Quat SpawnRotation;
  bool HasTriggered = false;

  void ResetObj(bool InitCall);
  void Hide();
  void Show();

  void Awake() override;
  void OnEnable() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnBecameVisible() override;
  void OnBecameInvisible() override;
  unsigned Phases() const override { return 0; }
};
