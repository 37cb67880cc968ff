/*
 * Polls the axes each frame and writes the results into the car controller beside it, which holds
 * them for its physics steps.
 */
#include "vehicles/kit/CarStandardInput.h"

#include <cmath>

#include "controls/InputManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "vehicles/kit/CarController.h"

namespace {

// The input manager's axis; where it reports nothing, the engine's own axis.
float ReadAxis(engine::World& world, const std::string& name) {
  // Zero counts as no report, so a centred axis here also falls through to the engine's.
  float v = InputManager::Instance ? InputManager::Instance->GetAxis(name) : 0.0f;
  if (v == 0.0f)
    if (const auto* input = world.GetSystem<engine::InputSystem>()) v = input->GetAxis(name);
  return engine::Clamp(v, -1.0f, 1.0f);
}

}  // namespace

void CarStandardInput::Awake() { controller_ = GetComponent<CarController>(); }

void CarStandardInput::Update() {
  if (!controller_) return;
  float steer = ReadAxis(world(), SteerAxis);
  const float vertical = ReadAxis(world(), "Vertical");
  // The factor starts at 1 for -0.5, so steering does not jump, then falls to 0.5 at -0.75 and 0
  // at -1.
  if (vertical <= -0.5f) steer *= 2.0f * (1.0f - std::fabs(vertical));
  controller_->Steer = steer;
  controller_->Throttle = ReadAxis(world(), ThrottleAxis);
  float handbrake = engine::Clamp01(ReadAxis(world(), HandbrakeAxis));
  // Either key means full handbrake, whatever the axis says.
  if (const auto* input = world().GetSystem<engine::InputSystem>())
    if (input->GetKey(engine::KeyCode::LeftShift) || input->GetKey(engine::KeyCode::Space)) handbrake = 1.0f;
  controller_->Handbrake = handbrake;
}
