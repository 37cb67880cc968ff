// PlayerCollisionHandler: on the rider's ragdoll; a pain cry when the
// ragdoll hits something.
#pragma once

#include "engine/core/Component.h"

class BikeAnimation;

class PlayerCollisionHandler : public engine::Component {
 public:
  BikeAnimation* SelfBikeAnimation = nullptr;
  // Slower contacts (a limb coming to rest on the road) are not impacts.
  float MinImpactSpeed = 2.0f;

  void OnCollisionEnter(const engine::Collision& collision) override;
  unsigned Phases() const override { return 0; }
};
