/*
 * Places the main camera once per frame, after the other updates, and keeps its lens, time-step
 * and sound settings in line with the current mode and riding angle. A mode change resets the lens
 * and, for the ride, puts the angle's own view back. The angle is loaded at start and stored on
 * each change. The follow keeps its state between frames in LastPosition, LastVelocity and
 * LastTargetAngle: the target's movement gives a heading, the camera turns towards it, and an
 * obstacle check shortens the distance. A world shift must go through SeamlessTeleport, or the
 * jump would be measured as speed.
 */
#include "controls/CameraManager.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RaycastHit.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "game/IngameMessageManager.h"
#include "vehicles/BikeControl.h"
#include "vehicles/VehicleManager.h"
#include "vehicles/WaterDetectionHandler.h"

CameraManager* CameraManager::Instance = nullptr;

namespace {

constexpr const char* kAnglePreference = "CameraAngle";
// The neutral field of view. UpdateFOV halves the difference from this value, not the field of
// view itself.
constexpr float kDefaultFov = 60.0f;
// How far in front of an obstacle the pulled-in camera stays, and the radius
// of the sphere that stands for the camera's near plane.
constexpr float kPullInRadius = 0.3f;
constexpr float kPullInMargin = 0.1f;

}  // namespace

const char* CameraManager::AngleMessage(int AngleID) {
  switch (AngleID) {
    case kThirdPerson: return "3rd Person Camera";
    case kFirstPerson: return "1st Person Camera";
    case kFar: return "Far Camera";
    case kCinematic: return "Cinematic Chase Camera";
    default: return "";
  }
}

const char* CameraManager::ModeName(CameraMode Mode) {
  switch (Mode) {
    case CameraMode::Menu: return "Menu";
    case CameraMode::Cutscene: return "Cutscene";
    case CameraMode::Ingame: return "Ingame";
  }
  return "?";
}

void CameraManager::SetSoundManager(SoundManager* Sound) { sound_ = Sound; }

void CameraManager::Awake() {
  // A second manager leaves here with nothing set up; the Instance checks in Start and LateUpdate
  // then keep it idle for good.
  if (Instance) return;  // the first camera manager stays
  Instance = this;
  if (MainCamera) MainCameraWaterDetectionHandler = MainCamera->gameObject().GetComponent<WaterDetectionHandler>();
  // Without a renderer the game behaves as on a capable device, as the null renderer reports.
  const engine::RenderSystem* render = world().GetSystem<engine::RenderSystem>();
  // The tier has to be known before SetCameraMode below, which picks its time limits by it.
  ActiveGraphicsTier = render ? render->GraphicsTier() : 3;
  world().time().targetFrameRate = ActiveGraphicsTier == 0 ? 45 : 60;
  SetCameraMode(CameraMode::Menu);
}

void CameraManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void CameraManager::Start() {
  if (Instance != this) return;
  if (sound_) sound_->PlaySound(SoundManager::SoundList::MenuMusic, 1.0f, 1.0f, true);
  const engine::PreferenceStore* store = world().GetSystem<engine::PreferenceStore>();
  // The stored number may be anything; SetCameraAngle turns values outside 0 to 4 into 0. Passing
  // false keeps the on-screen message away at start.
  SetCameraAngle(store ? store->GetInt(kAnglePreference, 0) : 0, false);
}

// ---- modes ----

void CameraManager::SetCameraMode(CameraMode RequestedMode) {
  CurrentCameraMode = RequestedMode;
  if (MainCamera) MainCamera->nearClipPlane = 0.1f;
  // The half flag must be cleared first, because SetCameraFOV applies whatever flag is set. Coming
  // from first person, the menu would otherwise keep the halved view.
  UpdateFOV(false);
  SetCameraFOV(kDefaultFov);
  engine::Time& time = world().time();
  const bool lowest = ActiveGraphicsTier == 0;
  switch (RequestedMode) {
    case CameraMode::Ingame:
      time.fixedDeltaTime = 0.016f;
      time.maximumDeltaTime = lowest ? 0.05f : 0.066f;
      if (sound_) sound_->PauseSound(SoundManager::SoundList::MenuMusic);
      // The mode resets the view; the riding angle's own near plane and
      // field of view come back (the first-person view needs both).
      ApplyAngleView();
      break;
    case CameraMode::Menu:
      time.fixedDeltaTime = 0.05f;
      time.maximumDeltaTime = 0.1f;
      // The first call comes from Awake, before Start has begun the music.
      if (sound_) sound_->UnPauseSound(SoundManager::SoundList::MenuMusic);
      break;
    case CameraMode::Cutscene:
      break;
  }
  // Must follow the switch, since it halves the limit chosen there: 0.066 in game gives particles
  // 0.033. A cutscene sets no limits of its own and keeps those of the mode before it.
  engine::ParticleSystem::SetMaximumDeltaTime(time.maximumDeltaTime * 0.5f);
  // The lowest tier uses one physics step for all modes, so this comes last and replaces the value
  // from the switch, 0.016 in game and 0.05 in the menu alike.
  if (lowest) time.fixedDeltaTime = 0.03f;
}

// ---- angles ----

void CameraManager::SetCameraAngle(int AngleID, bool IsUserSet) {
  if (AngleID < 0 || AngleID > 4) AngleID = 0;
  CameraAngle = AngleID;
  // The nested call does the whole change, message included, and leaves CameraAngle at 3, so the
  // stored number is 3 and not the alias.
  if (AngleID == 2) {
    SetCameraAngle(kFar, IsUserSet);
    SaveAngle();
    return;
  }
  ApplyAngleView();
  if (IsUserSet && IngameMessageManager::Instance)
    IngameMessageManager::Instance->ShowMessage(AngleMessage(AngleID), 1.0f, 0.2f, true);
  SaveAngle();
}

// Relies on SetCameraAngle for both the alias and the wrap: 0 goes to 1, 1 to 2 which becomes 3, 3
// to 4, and 4 to 5 which becomes 0.
void CameraManager::NextCameraAngle() { SetCameraAngle(CameraAngle + 1, true); }

// Sets what depends on the angle alone, so both an angle change and the return to Ingame can call
// it. It reads CameraAngle, which must be set before the call.
void CameraManager::ApplyAngleView() {
  const bool firstPerson = CameraAngle == kFirstPerson;
  if (MainCamera) MainCamera->nearClipPlane = firstPerson ? 0.01f : 0.1f;
  UpdateFOV(firstPerson);
  SetCameraCullingMask(firstPerson ? FirstPersonLayerMask : ThirdPersonLayerMask);
}

void CameraManager::SaveAngle() {
  engine::PreferenceStore* store = world().GetSystem<engine::PreferenceStore>();
  if (!store) return;
  // A failed write is logged and nothing more; the chosen angle stays in effect for this session.
  if (engine::StoreResult r = store->SetInt(kAnglePreference, CameraAngle); !r)
    engine::Log::Error("Camera: the angle could not be saved: " + r.error);
}

// Stores the full value and reapplies the current half flag, so a new field of view set during
// first person is halved as well.
void CameraManager::SetCameraFOV(float Amount) {
  ActiveFOVFull = Amount;
  UpdateFOV(IsHalfFOVMode);
}

void CameraManager::UpdateFOV(bool UseHalfed) {
  IsHalfFOVMode = UseHalfed;
  // With a full value of 80, half mode gives 60 + 20 * 0.5 = 70. A full value of 60 looks the same
  // in both modes.
  if (MainCamera) MainCamera->fieldOfView = kDefaultFov + (ActiveFOVFull - kDefaultFov) * (UseHalfed ? 0.5f : 1.0f);
}

void CameraManager::SetCameraCullingMask(engine::LayerMask Mask) {
  if (MainCamera) MainCamera->cullingMask = Mask;
}

void CameraManager::SetCameraFarViewDistance(float WantedDistance) {
  if (MainCamera) MainCamera->farClipPlane = WantedDistance;
}

void CameraManager::SetSkyboxScale(engine::Vec3 WantedScale) {
  if (SkyboxTransform) SkyboxTransform->SetLocalScale(WantedScale);
}

// ---- follow ----

void CameraManager::SetFollowTarget(engine::Transform* Target) { ActiveFollowTarget = Target; }

void CameraManager::EnableOverrideVelocity(engine::Vec3 WantedVelocity) {
  // The follow uses x and z of this vector in place of the target's movement in one frame, until
  // DisableOverrideVelocity is called.
  VelocityOverride = WantedVelocity;
  UseVelocityOverride = true;
}

void CameraManager::DisableOverrideVelocity() { UseVelocityOverride = false; }

void CameraManager::SetInitialCamera(engine::Transform* BikeTransform) {
  // A level forward vector of length 1 counts as one unit per frame. At 60 frames per second that
  // is a speed of 60, well above the follow's threshold of 1, so the camera swings behind a bike
  // that stands still.
  if (BikeTransform) EnableOverrideVelocity(BikeTransform->Forward());
}

void CameraManager::SeamlessTeleport(engine::Vec3 Movement) {
  // The camera and the remembered target position move by the same amount, so their offset stays.
  // The flag then makes UpdateIngameCam wait until the target is near the shifted position.
  LastPosition = LastPosition + Movement;
  if (MainCamera) MainCamera->transform().SetPosition(MainCamera->transform().Position() + Movement);
  HasBeenTeleported = true;
}

void CameraManager::SetUnderwaterEffects(bool Active) {
  // LateUpdate calls this each frame, so the overlay is touched just when the state changes.
  if (Active == UnderwaterEffectActive) return;
  if (UnderwaterUIOverlay) UnderwaterUIOverlay->SetActive(Active);
  UnderwaterEffectActive = Active;
}

void CameraManager::LateUpdate() {
  if (Instance != this || !MainCamera) return;
  engine::Transform& cam = MainCamera->transform();
  const engine::Time& time = world().time();
  const float u = time.unscaledDeltaTime;
  if (CurrentCameraMode == CameraMode::Menu) {
    // The step is 15 * u * u along the world's back axis, about 0.004 units at 60 frames per
    // second. Unscaled time keeps the menu drift going when the time scale is 0.
    cam.SetPosition(cam.Position() + engine::Vec3::Back() * (15.0f * u) * engine::Clamp01(u));
  } else if (CurrentCameraMode == CameraMode::Ingame) {
    switch (CameraAngle) {
      case kFirstPerson: FollowFirstPerson(time.deltaTime); break;
      case kCinematic: UpdateIngameCam(&cam, ActiveFollowTarget, {}, time.deltaTime); break;
      // A lerp value of 1 puts the camera right at its wanted place, so the remaining smoothing is
      // the yaw turn. The cinematic case passes the frame time instead, about 0.017 at 60 frames
      // per second, and trails far behind. The first-person follow falls back to this same path
      // when there is no mount.
      default: UpdateIngameCam(&cam, ActiveFollowTarget, {}, 1.0f); break;
    }
  }
  SetUnderwaterEffects(MainCameraWaterDetectionHandler && MainCameraWaterDetectionHandler->IsInWater);
  // Has to come after the camera has moved, or the sky would lag one frame behind.
  if (SkyboxTransform) SkyboxTransform->SetPosition(cam.Position());
}

void CameraManager::FollowFirstPerson(float scaledDelta) {
  engine::Transform& cam = MainCamera->transform();
  VehicleData* vehicle = VehicleManager::Instance ? VehicleManager::Instance->GetActiveVehicle() : nullptr;
  engine::Transform* bikeMount = vehicle ? vehicle->Camera1stPersonTransform_Bike : nullptr;
  engine::Transform* riderMount = vehicle ? vehicle->Camera1stPersonTransform_Player : nullptr;
  // The rider's eyes while tumbling off a crashed bike.
  if (vehicle && vehicle->BikeScript && vehicle->BikeScript->Crashed && riderMount) {
    // Taken over without smoothing, so the view tumbles exactly with the rider.
    cam.SetPositionAndRotation(riderMount->Position(), riderMount->Rotation());
    return;
  }
  if (!bikeMount) {
    // A vehicle without a seat for the camera is followed from behind.
    UpdateIngameCam(&cam, ActiveFollowTarget, {}, 1.0f);
    return;
  }
  // The position is locked to the mount while the rotation is eased, by about 0.083 of the rest
  // per frame at 60 frames per second. Scaled time stops the turn when the game is paused.
  cam.SetPositionAndRotation(bikeMount->Position(),
                             engine::Quat::Slerp(cam.Rotation(), bikeMount->Rotation(), scaledDelta * 5.0f));
}

engine::Vec3 CameraManager::PullIn(const engine::Vec3& lookPoint, const engine::Vec3& wanted) const {
  const engine::PhysicsSystem* physics = world().GetSystem<engine::PhysicsSystem>();
  const engine::Vec3 toCamera = wanted - lookPoint;
  const float distance = toCamera.Length();
  // An empty mask turns the pull-in off. The distance check keeps the division below away from
  // zero.
  if (!physics || ObstacleLayerMask == 0 || distance < 1e-3f) return wanted;
  const engine::Vec3 direction = toCamera * (1.0f / distance);
  engine::RaycastHit hit;
  if (!physics->SphereCast(lookPoint, kPullInRadius, direction, hit, distance, ObstacleLayerMask,
                           engine::QueryTriggers::Ignore))
    return wanted;
  // A hit at 3.0 puts the camera 2.9 from the look point. A hit nearer than the margin gives 0,
  // which is the look point itself.
  return lookPoint + direction * std::max(0.0f, hit.distance - kPullInMargin);
}

void CameraManager::UpdateIngameCam(engine::Transform* self, engine::Transform* target, engine::Vec3 targetOffset,
                                    float LerpValue) {
  if (!self || !target) return;
  const float u = world().time().unscaledDeltaTime;
  const engine::Vec3 targetPoint = target->Position() + targetOffset;
  // 1. How far the target moved on the ground since the last update.
  engine::Vec3 moved = UseVelocityOverride ? engine::Vec3{VelocityOverride.x, 0.0f, VelocityOverride.z}
                                           : engine::Vec3{targetPoint.x - LastPosition.x, 0.0f,
                                                          targetPoint.z - LastPosition.z};
  // 2. After a world shift, wait until the target has caught up.
  if (HasBeenTeleported) {
    // Returns before LastPosition is stored, so the camera stands still and the next frame
    // compares with the shifted position again.
    if ((targetPoint - LastPosition).Length() >= 50.0f) return;
    HasBeenTeleported = false;
  }
  // 3.
  LastPosition = targetPoint;
  // 4. The heading follows the measured velocity; a paused frame (no time
  //    passed) measures nothing, and standing still keeps the last heading.
  if (u > 0.0f) {
    const engine::Vec3 v = moved * (1.0f / u);
    // Below one unit per second the direction is mostly jitter, and following it would make the
    // camera swing around a standing bike.
    if (v.Length() > 1.0f) {
      // At 60 frames per second this blends in about 0.083 of the new velocity, or 0.42 with an
      // override. The clamp keeps a long frame from overshooting.
      const float c = engine::Clamp01(u * (UseVelocityOverride ? 25.0f : 5.0f));
      LastVelocity = LastVelocity + (engine::Vec3{v.x, 0.0f, v.z} - LastVelocity) * c;
      // With x before z, 0 degrees points along +Z and 90 along +X, which matches the yaw used
      // below.
      LastTargetAngle = std::atan2(LastVelocity.x, LastVelocity.z) * engine::kRad2Deg;
    }
  }
  // 5. Height by angle.
  const float above = CameraAngle == kCinematic ? 10.0f : (CameraAngle == kFar ? 8.0f : 2.0f);
  const float height = targetPoint.y + above;
  // 6. Turn towards the heading.
  const float yaw = self->EulerAngles().y;
  // DeltaAngle takes the short way round: from 350 to 10 it turns by +20, not -340. A frame covers
  // 3 * u of that, 5 percent at 60 frames per second, and a paused frame nothing.
  const float newYaw = yaw + engine::Clamp01(u * 3.0f) * engine::DeltaAngle(yaw, LastTargetAngle);
  const engine::Quat R = engine::Quat::Euler(0.0f, newYaw, 0.0f);
  // 7. Behind the target.
  const float back = CameraAngle == kThirdPerson ? 4.5f : 15.0f;
  const engine::Vec3 behind = target->Position() - R * engine::Vec3::Forward() * back;
  // 8. Move there, in front of anything in the way.
  const engine::Vec3 lookPoint = targetPoint + engine::Vec3::Up() * 1.5f;
  // LookChangePercent lifts the camera: at 1 it stands 3 units higher, while the look point stays
  // where it is.
  const engine::Vec3 wanted{behind.x, height + 3.0f * LookChangePercent, behind.z};
  const engine::Vec3 position = engine::Vec3::Lerp(self->Position(), wanted, engine::Clamp01(LerpValue));
  // The pull-in works on the eased position, since a point halfway to the wanted one can be
  // blocked too. The result is where the next frame's easing starts.
  self->SetPosition(PullIn(lookPoint, position));
  // 9. Look at the target.
  const engine::Vec3 look = lookPoint - self->Position();
  // When the pull-in has ended at the look point there is no direction to look in, so the old
  // rotation stays.
  if (look.Length() > 1e-4f)
    self->SetRotation(engine::Quat::Slerp(self->Rotation(), engine::Quat::LookRotation(look),
                                          engine::Clamp01(LerpValue)));
}
