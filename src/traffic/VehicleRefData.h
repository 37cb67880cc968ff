// VehicleRefData: on every traffic car template; tells the traffic manager
// where the car's parts are when a copy is spawned.
#pragma once

#include <vector>

#include "engine/core/Component.h"

namespace engine {
class AudioSource;
class GameObject;
class RigidBody;
class Transform;
}  // namespace engine
class AICarHandler;

class VehicleRefData : public engine::Component {
 public:
  std::vector<engine::Transform*> Wheels;
  engine::AudioSource* HornAudio = nullptr;
  engine::GameObject* ColliderObj = nullptr;
  AICarHandler* CarHandlerScript = nullptr;
  engine::RigidBody* Rigidbody = nullptr;
  engine::Transform* HazardLightsOff = nullptr;
  engine::Transform* HazardLightsOn = nullptr;

  unsigned Phases() const override { return 0; }
};
