// WaterDetectionHandler: a flag that is set while its trigger overlaps water
// (the main camera uses it for the underwater overlay).
#pragma once

#include "engine/core/Component.h"

class WaterDetectionHandler : public engine::Component {
 public:
  bool IsInWater = false;

  void ResetState();

  // Water is a trigger volume and the detector is a trigger too: two
  // triggers with no body between them never meet, so the detector's
  // object gets a kinematic body of its own if it has none.
  void Awake() override;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  unsigned Phases() const override { return 0; }
};
