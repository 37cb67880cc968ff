// CameraManager: owns the main camera. It has three modes (menu, cutscene,
// in-game), which also set the frame-rate and physics-step limits per
// graphics tier, and the riding angles (third person, first person, far,
// cinematic chase). It follows the active vehicle with its own smoothing,
// keeps the sky centred on the camera and shows the underwater overlay. The
// menu music starts with it and pauses while in game. It sets the Menu mode
// in its creation step, so the scene builder hands it the sound manager
// (SetSoundManager) instead of it looking one up.
//
// Beyond the follow itself: a third-person camera never ends up inside a
// building (a sphere cast from the look point pulls it in), a frame time of
// 0 (paused) leaves the follow still instead of dividing by it, and the
// first-person view settings survive a mode change.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
class GameObject;
class Transform;
}  // namespace engine
class SoundManager;
class WaterDetectionHandler;

class CameraManager : public engine::Component {
 public:
  enum class CameraMode { Menu = 0, Cutscene = 1, Ingame = 2 };

  static CameraManager* Instance;

  engine::Camera* MainCamera = nullptr;
  engine::Transform* SkyboxTransform = nullptr;
  WaterDetectionHandler* MainCameraWaterDetectionHandler = nullptr;
  engine::GameObject* UnderwaterUIOverlay = nullptr;
  int CameraAngle = 0;
  CameraMode CurrentCameraMode = CameraMode::Menu;
  engine::Vec3 LastPosition;
  engine::Vec3 LastVelocity;
  float LastTargetAngle = 0.0f;
  bool UnderwaterEffectActive = false;
  float ActiveFOVFull = 60.0f;
  bool IsHalfFOVMode = false;
  engine::Transform* ActiveFollowTarget = nullptr;
  engine::LayerMask FirstPersonLayerMask = engine::kAllLayers;
  engine::LayerMask ThirdPersonLayerMask = engine::kAllLayers;
  int ActiveGraphicsTier = 0;  // 0 = lowest
  engine::Vec3 VelocityOverride;
  bool UseVelocityOverride = false;
  bool HasBeenTeleported = false;
  float LookChangePercent = 0.0f;
  // What the pull-in sphere cast hits (buildings, props, the road); scene data.
  engine::LayerMask ObstacleLayerMask = 0;

  // The angle ids; 2 is an alias of kFar.
  static constexpr int kThirdPerson = 0, kFirstPerson = 1, kFar = 3, kCinematic = 4;
  // The message shown when the player picks an angle ("" for the alias).
  static const char* AngleMessage(int AngleID);
  static const char* ModeName(CameraMode Mode);
  // For reports of the running game: "Menu", "Cutscene" or "Ingame".
  const char* CurrentModeName() const { return ModeName(CurrentCameraMode); }

  // Handed by the scene builder before the creation steps run.
  void SetSoundManager(SoundManager* Sound);

  void SetCameraMode(CameraMode RequestedMode);
  void SetCameraAngle(int AngleID, bool IsUserSet);
  void NextCameraAngle();
  void SetCameraFOV(float Amount);
  void UpdateFOV(bool UseHalfed);
  void SetCameraCullingMask(engine::LayerMask Mask);
  void SetCameraFarViewDistance(float WantedDistance);
  void SetSkyboxScale(engine::Vec3 WantedScale);
  void SetFollowTarget(engine::Transform* Target);
  void EnableOverrideVelocity(engine::Vec3 WantedVelocity);
  void DisableOverrideVelocity();
  void SetInitialCamera(engine::Transform* BikeTransform);
  void SeamlessTeleport(engine::Vec3 Movement);
  void SetUnderwaterEffects(bool Active);
  void UpdateIngameCam(engine::Transform* self, engine::Transform* target, engine::Vec3 targetOffset,
                       float LerpValue);

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kLateUpdate; }

 private:
  void ApplyAngleView();
  void SaveAngle();
  // The wanted camera position pulled in front of whatever lies between it
  // and the point the camera looks at.
  engine::Vec3 PullIn(const engine::Vec3& lookPoint, const engine::Vec3& wanted) const;
  void FollowFirstPerson(float scaledDelta);

  SoundManager* sound_ = nullptr;
};
