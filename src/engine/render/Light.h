// Light: a point of coloured light — siren lamps, hazard lights, pickup
// beacons. It is drawn as a glowing halo that faces the camera, adds to what
// is behind it and is hidden by geometry in front, and it lights lit surfaces
// within its range (the nearest few lights to the camera do). Switching the
// component on and off is how a lamp flashes.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Membership.h"
#include "engine/core/Math.h"

namespace engine {

class Light : public Component {
 public:
  Color color = Color::White();
  float intensity = 1.0f;       // multiplies the colour, for the halo and the surfaces
  float range = 8.0f;           // metres: how far it lights surfaces (fading to nothing)
  bool lightsSurfaces = true;
  bool drawHalo = true;
  float haloSize = 0.6f;        // halo diameter in metres
  float haloDistance = 250.0f;  // the halo shows up to this far from the camera

  void OnEnable() override;
  void OnDisable() override;
  unsigned Phases() const override { return 0; }

 private:
  friend class RenderSystem;
  ListMembership<Light> listed_;
};

}  // namespace engine
