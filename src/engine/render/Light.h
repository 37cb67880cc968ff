// Light: a point of coloured light drawn as a glowing halo — siren lamps,
// hazard lights, pickup beacons. Switching the component on and off is how
// a lamp flashes. Halos face the camera, add to what is behind them and are
// hidden by geometry in front.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Light : public Component {
 public:
  Color color = Color::White();
  float intensity = 1.0f;  // multiplies the colour
  float range = 250.0f;    // metres: the halo shows up to this far from the camera
  float haloSize = 0.6f;   // halo diameter in metres

  void OnEnable() override;
  void OnDisable() override;
  ~Light() override;
  unsigned Phases() const override { return 0; }

 private:
  World* registeredIn_ = nullptr;
  long registryIndex_ = -1;
  static long& IndexOf(Light& c) { return c.registryIndex_; }
};

}  // namespace engine
