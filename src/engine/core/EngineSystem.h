// EngineSystem: a service the frame loop drives (input, physics, rendering,
// audio, the window). Systems are owned by the World and called at their
// points of the frame; each overrides only what it needs.
#pragma once

#include "engine/core/SystemOrder.h"

namespace engine {

class StateHasher;
class World;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // 1. read device input (and the window's events).
  virtual void BeginFrame(World& world) {}
  // 2. once per fixed step, after every FixedUpdate: the physics step and its
  //    trigger and collision callbacks.
  virtual void FixedStep(World& world, float stepSeconds) {}
  // 5. animation and the inverse-kinematics pass.
  virtual void Animate(World& world) {}
  // 7. draw cameras and UI (and play the mixed audio).
  virtual void Render(World& world) {}
  // 8. end of frame, after deferred destroys.
  virtual void EndFrame(World& world) {}
  // Adds the system's own state to World::StateHash() (state the objects'
  // poses do not show, such as velocities).
  virtual void HashState(const World& world, StateHasher& hasher) const {}
  // Lower runs first among systems in the same step (see SystemOrder.h).
  virtual int Order() const { return system_order::kDefault; }
};

}  // namespace engine
