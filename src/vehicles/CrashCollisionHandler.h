// CrashCollisionHandler: the trigger volume around the bike body. It tells
// the rider about impacts that may throw him off and tells the bike whether
// its body touches the world.
#pragma once

#include "engine/core/Component.h"

class BikeAnimation;
class BikeControl;

class CrashCollisionHandler : public engine::Component {
 public:
  BikeControl* SelfBikeControl = nullptr;
  BikeAnimation* SelfBikeAnimation = nullptr;
  int TotalWorldCollisions = 0;  // world colliders inside the trigger now

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void Update() override;
  // Switched off or on, the trigger starts again from an empty count: exits
  // that happened while it was off never arrive.
  void OnEnable() override;
  void OnDisable() override;
  unsigned Phases() const override { return kUpdate; }
};
