// CarEngineAudio: the kit's engine sound — one looping engine source whose
// pitch follows the speed through a few virtual gears and whose volume rises
// with the throttle.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class AudioSource;
}
class CarController;

class CarEngineAudio : public engine::Component {
 public:
  engine::AudioSource* Engine = nullptr;
  float GearSpeed = 22.0f;  // mph per virtual gear
  int Gears = 5;
  float IdlePitch = 0.8f, MaxPitch = 2.0f;
  float IdleVolume = 0.35f, FullVolume = 0.9f;

  void Awake() override;
  void Update() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  CarController* controller_ = nullptr;
};
