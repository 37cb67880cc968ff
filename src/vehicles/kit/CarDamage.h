// CarDamage: the kit's damage model. A hard knock dents the body: the panels
// nearest the impact are pushed in (moved and tilted away from it) by an
// amount growing with the impact speed, up to a limit; Repair() puts every
// panel back as it was built. Damage() says how dented the car is, 0..1.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Transform;
}

class CarDamage : public engine::Component {
 public:
  std::vector<engine::Transform*> Panels;  // the dentable parts (scene data)
  float MinImpactSpeed = 3.0f;             // m/s below which nothing dents
  float DentPerMetrePerSecond = 0.012f;    // metres of dent per m/s of impact
  float MaxDent = 0.18f;                   // metres a panel can be pushed in
  float Radius = 1.6f;                     // how far from the impact panels dent

  float Damage() const;
  // Dents the panels near `worldPoint`, pushed along `worldDirection`.
  void Dent(const engine::Vec3& worldPoint, const engine::Vec3& worldDirection, float impactSpeed);
  void Repair();

  void Awake() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  unsigned Phases() const override { return 0; }

 private:
  struct Rest {
    engine::Vec3 position;
    engine::Quat rotation;
  };
  std::vector<Rest> rest_;
  std::vector<float> dent_;
};
