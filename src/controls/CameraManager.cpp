#include "controls/CameraManager.h"

#include "audio/SoundManager.h"

CameraManager* CameraManager::Instance = nullptr;

void CameraManager::SetSoundManager(SoundManager* Sound) { sound_ = Sound; }

void CameraManager::Awake() {
  if (Instance) return;  // the first camera manager stays
  Instance = this;
  SetCameraMode(CameraMode::Menu);
}

void CameraManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void CameraManager::Start() {}
void CameraManager::LateUpdate() {}

void CameraManager::SetCameraMode(CameraMode RequestedMode) { CurrentCameraMode = RequestedMode; }
void CameraManager::SetCameraAngle(int AngleID, bool IsUserSet) {}
void CameraManager::NextCameraAngle() {}
void CameraManager::SetCameraFOV(float Amount) {}
void CameraManager::UpdateFOV(bool UseHalfed) {}
void CameraManager::SetCameraCullingMask(engine::LayerMask Mask) {}
void CameraManager::SetCameraFarViewDistance(float WantedDistance) {}
void CameraManager::SetSkyboxScale(engine::Vec3 WantedScale) {}
void CameraManager::SetFollowTarget(engine::Transform* Target) { ActiveFollowTarget = Target; }
void CameraManager::EnableOverrideVelocity(engine::Vec3 WantedVelocity) {
  VelocityOverride = WantedVelocity;
  UseVelocityOverride = true;
}
void CameraManager::DisableOverrideVelocity() { UseVelocityOverride = false; }
void CameraManager::SetInitialCamera(engine::Transform* BikeTransform) {}
void CameraManager::SeamlessTeleport(engine::Vec3 Movement) {}
void CameraManager::SetUnderwaterEffects(bool Active) {}
void CameraManager::UpdateIngameCam(engine::Transform* self, engine::Transform* target, engine::Vec3 targetOffset,
                                    float LerpValue) {}
