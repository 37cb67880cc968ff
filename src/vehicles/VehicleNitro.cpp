/*
 * Two engine ticks share one cached body, key and speed limit, and the mode picks which of them
 * pushes: held-key acceleration in the physics step, one velocity change per key press in the
 * frame update.
 */
#include "vehicles/VehicleNitro.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/RigidBody.h"

void VehicleNitro::OnEnable() { SelfRigidbody = GetComponent<engine::RigidBody>(); }

void VehicleNitro::FixedUpdate() {
  const auto* input = world().GetSystem<engine::InputSystem>();
  if (!SelfRigidbody || !input) return;
  // The limit is tested before the push, on the whole velocity, so sideways or falling speed
  // counts too.
  const bool slow = SelfRigidbody->Velocity().Length() < maxVelocity;
  if (mode == Mode::Acceleration) {
    if (input->GetKey(key) && slow) SelfRigidbody->AddRelativeForce({0, 0, value}, engine::ForceMode::Acceleration);
  }
}

void VehicleNitro::Update() {
  const auto* input = world().GetSystem<engine::InputSystem>();
  if (mode != Mode::Impulse || !SelfRigidbody || !input) return;
  if (input->GetKeyDown(key) && SelfRigidbody->Velocity().Length() < maxVelocity)
    SelfRigidbody->AddRelativeForce({0, 0, value}, engine::ForceMode::VelocityChange);
}
