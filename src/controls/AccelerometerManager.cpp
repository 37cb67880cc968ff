#include "controls/AccelerometerManager.h"

#include "controls/InputManager.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "game/GameManager.h"
#include "game/ScreenManager.h"

AccelerometerManager* AccelerometerManager::Instance = nullptr;

void AccelerometerManager::Awake() { Instance = this; }

void AccelerometerManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void AccelerometerManager::Update() {
  const GameManager* game = GameManager::Instance;
  const ScreenManager* screens = ScreenManager::Instance;
  InputManager* input = InputManager::Instance;
  if (!game || !screens || !input) return;
  if (game->SelectedControlMethod != GameManager::ControlMethods::Tilt || !screens->IsIngame() ||
      input->IsControllerActive)
    return;
  input->SetAxis("Horizontal_TouchInput", GetAngle(false).x);
}

engine::Vec3 AccelerometerManager::GetAngle(bool DoInstant) {
  const engine::InputSystem* input = world().GetSystem<engine::InputSystem>();
  const engine::Vec3 a = input ? input->Acceleration() : engine::Vec3{0.0f, 0.0f, -1.0f};
  const float t = DoInstant ? 1.0f : engine::Clamp01(LerpSpeed * world().time().unscaledDeltaTime);
  engine::Vec3 r = RawSmoothedAngle + (a - RawSmoothedAngle) * t;
  // Face down: the reading folds over so steering does not flip.
  if (r.z > 0.0f) r.y = r.y >= 0.0f ? 2.0f * r.y + 1.0f : -1.0f;
  RawSmoothedAngle = r;
  return CalibrationMatrix.MultiplyVector(r);
}

void AccelerometerManager::SetCalibrationAngle() {
  GetAngle(true);
  // The hold to make neutral is the reading itself, except on the desktop,
  // where a device lying flat is tilted only by the player's --tilt: that
  // tilt is steering, and calibrating it away would leave nothing to steer with.
  engine::Vec3 hold = RawSmoothedAngle;
  if (const engine::InputSystem* input = world().GetSystem<engine::InputSystem>())
    if (!(input->RestAcceleration() == input->Acceleration())) hold = input->RestAcceleration();
  const engine::Quat q = engine::Quat::FromToRotation({0.0f, 0.0f, -1.0f}, hold);
  CalibrationMatrix = engine::Mat4::TRS({0.0f, 0.0f, 0.0f}, q, {1.0f, 1.0f, 1.0f}).Inverse();
}
