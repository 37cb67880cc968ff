/*
 * Switches the rider between an animated pose on the bike and a free ragdoll. OnBikeCrash either
 * goes straight to DoCrash or opens a short watch, in which FixedUpdate waits for a large enough
 * loss of speed. LateUpdate then times the rest and calls Respawn; while the animator is enabled
 * it also refreshes the Speed that the watch compares. OnAnimatorIK pins hands and feet to the
 * bike, using the same signed Speed to tell when it is reversing.
 */
#include "vehicles/BikeAnimation.h"

#include <cmath>

#include "controls/CameraManager.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Ragdoll.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/GameManager.h"
#include "vehicles/BikeControl.h"
#include "vehicles/VehicleManager.h"

using engine::Quat;
using engine::Vec3;

namespace {
bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }
}  // namespace

void BikeAnimation::Start() {
  if (SelfBike) BikeScript = SelfBike->gameObject().GetComponent<BikeControl>();
  if (Player) {
    SelfAnimator = Player->gameObject().GetComponent<engine::Animator>();
    // Seat pose relative to the parent, kept so that Respawn can put the rider back after the
    // ragdoll has moved.
    SelfPosition = Player->LocalPosition();
    SelfRotation = Player->LocalRotation();
    if (!Pelvis) Pelvis = Player->Find("Hips");
  }
  if (Pelvis && !PelvisRigidbody) PelvisRigidbody = Pelvis->gameObject().GetComponent<engine::RigidBody>();
  if (SelfAnimator) SelfAnimator->AddIKListener(*this);
  DisableRagdoll(false);
  if (SelfBike) BikeRigidbody = SelfBike->gameObject().GetComponent<engine::RigidBody>();
}

void BikeAnimation::OnDestroy() {
  if (SelfAnimator) SelfAnimator->RemoveIKListener(*this);
}

// True hands the rider to physics, false takes the bones back. A Ragdoll component does the whole
// switch when there is one; otherwise the bodies and colliders are set one by one.
void BikeAnimation::DisableRagdoll(bool Active) {
  if (!Player) return;
  if (auto* ragdoll = Player->gameObject().GetComponent<engine::Ragdoll>()) {
    ragdoll->SetActive(Active, BikeRigidbody);
    return;
  }
  for (engine::RigidBody* rb : Player->gameObject().GetComponentsInChildren<engine::RigidBody>(true)) {
    rb->SetMaxDepenetrationVelocity(1.0f);
    rb->SetKinematic(!Active);
  }
  for (engine::Collider* c : Player->gameObject().GetComponentsInChildren<engine::Collider>(true)) c->SetEnabled(Active);
}

void BikeAnimation::OnBikeCrash(bool TerrainCollision, engine::Collider* CollisionData, bool HigherSenstivity) {
  if (!BikeRigidbody || !BikeScript || !SelfBike) return;
  // Taken before the angle test, because DoCrash gives these velocities back to the bike and the
  // bones.
  CrashVelocity = BikeRigidbody->Velocity();
  CrashAngVelocity = BikeRigidbody->AngularVelocity();
  const Vec3 e = SelfBike->LocalEulerAngles();
  // Lying over skips the speed watch, on terrain too: a roll of 180 lies within 90 to 275, while
  // 300 (that is, -60) does not.
  if (InRange(e.x, 80, 90) || InRange(e.z, 90, 275)) {
    DoCrash();
    return;
  }
  if (!TerrainCollision && BikeScript->Speed >= 20) {
    FramesSinceCrash = 0;
    // The factor makes a smaller loss enough. At Speed 80 CrashSpeed becomes 100 and the threshold
    // 25, of which 20 is already there, so losing 5 throws the rider; without the factor the loss
    // must reach 20.
    CrashSpeed = Speed * (HigherSenstivity ? 1.25f : 1.0f);
    IsEvaluatingCrash = true;
  }
}

void BikeAnimation::FixedUpdate() {
  if (!IsEvaluatingCrash) return;
  // A quarter of the collision speed, at least 10 mph, lost within the
  // next few steps throws the rider off.
  const float threshold = std::max(CrashSpeed / 40.0f * 10.0f, 10.0f);
  const float drop = std::fabs(CrashSpeed - Speed);
  // Counts 0, 1 and 2 test and wait, and count 3 tests one last time before the watch closes, so
  // at most four steps are looked at.
  if (FramesSinceCrash <= 2) {
    if (drop >= threshold) {
      DoCrash();
    } else {
      ++FramesSinceCrash;
      return;
    }
  } else if (drop >= threshold) {
    DoCrash();
  }
  IsEvaluatingCrash = false;
  FramesSinceCrash = 1;
}

void BikeAnimation::DoCrash() {
  if (!BikeScript) return;
  // Crashes in the first three seconds of a level are ignored, and so is a second one before
  // Respawn, which would restart the rest timer.
  if ((GameManager::Instance && GameManager::Instance->TimeSinceLevelEnter <= 3.0f) || BikeScript->Crashed) return;
  PlayPainSound();
  if (Player && Player->Parent()) {
    if (CrashSound) CrashSound->Play();
    Player->SetParent(nullptr);
  }
  DisableRagdoll(true);
  // A running animator would fight physics over the bones. While it is off LateUpdate stops early,
  // so Speed and Steer keep their last values until Respawn.
  if (SelfAnimator) SelfAnimator->SetEnabled(false);
  BikeScript->Crashed = true;
  StillTimer = 0;
  Timer = RestTime;
  if (CrashVelocity.LengthSquared() >= 1e-10f) {
    // Undo the stop the collision caused: the bike and the rider fly on.
    if (BikeRigidbody) {
      BikeRigidbody->SetVelocity(CrashVelocity);
      BikeRigidbody->SetAngularVelocity(CrashAngVelocity);
      // Comes after the velocities are set, so that it adds to them; its centre 2 units below the
      // bike pushes upwards.
      BikeRigidbody->AddExplosionForce(1000, SelfBike->Position() - Vec3(0, 2, 0), 100);
    }
    // Every bone, not the pelvis alone, or the joints would be torn apart
    // in the first step.
    if (Player)
      for (engine::RigidBody* rb : Player->gameObject().GetComponentsInChildren<engine::RigidBody>(true)) {
        rb->SetVelocity(CrashVelocity);
        rb->SetAngularVelocity(CrashAngVelocity);
      }
    CrashVelocity = Vec3::Zero();
    CrashAngVelocity = Vec3::Zero();
  }
  if (CameraManager::Instance && Pelvis) CameraManager::Instance->ActiveFollowTarget = Pelvis;
}

void BikeAnimation::PlayPainSound() {
  if (!PainAudioSource || PainAudioSource->IsPlaying() || PainSources.empty()) return;
  const int i = engine::Random::Shared().Range(0, static_cast<int>(PainSources.size()));
  PainAudioSource->SetClip(PainSources[static_cast<size_t>(i)]);
  PainAudioSource->Play();
}

void BikeAnimation::LateUpdate() {
  const float dt = time().deltaTime;
  if (Timer > 0) {
    Timer -= dt;
    // The stillness must be unbroken for a second, as one frame above 2 resets it. Without a
    // pelvis body only Timer ends the rest.
    if (PelvisRigidbody && PelvisRigidbody->Velocity().Length() <= 2.0f) StillTimer += dt;
    else StillTimer = 0;
    if (Timer <= 0 || StillTimer >= 1.0f) Respawn();
  }
  if (!SelfAnimator || !SelfAnimator->Enabled() || !BikeScript) return;
  // The rider leans into turns only at speed on the ground.
  if (BikeScript->Speed > 50 && Grounded) Steer = BikeScript->Steer;
  else Steer = engine::MoveTowards(Steer, 0, 10 * dt);
  // Landing counts at once, leaving the ground only after 0.2 s: GroundedTime falls from 2 at 10
  // per second, about 12 frames at 60 fps. Small hops therefore do not flip the pose.
  if (BikeScript->Grounded) {
    Grounded = true;
    GroundedTime = 2;
  } else {
    GroundedTime = engine::MoveTowards(GroundedTime, 0, 10 * dt);
    if (GroundedTime <= 0) Grounded = false;
  }
  // Negative in reverse; OnAnimatorIK takes -1 or less as reversing.
  Speed = BikeScript->CurrentGear <= 0 && BikeScript->Backwards ? -BikeScript->Speed : BikeScript->Speed;
  SelfAnimator->SetFloat("speed", Speed);
  SelfAnimator->SetFloat("right", Steer);
  SelfAnimator->SetBool("grounded", Grounded);
  // The lean input as the bike read it this frame: the input manager's
  // GetWheelie, or the engine's lean axis in a world without the manager.
  SelfAnimator->SetFloat("wheelie", BikeScript->InputVertical);
}

void BikeAnimation::Respawn() {
  if (!SelfAnimator) return;
  DisableRagdoll(false);
  if (Player && BikeScript && BikeScript->BikeSettings.MainBody) {
    Player->SetParent(BikeScript->BikeSettings.MainBody, false);
    Player->SetLocalPositionAndRotation(SelfPosition, SelfRotation);
  }
  // Clears the limb pose the ragdoll left before the animator takes over again.
  SelfAnimator->ResetToBindPose();
  SelfAnimator->SetEnabled(true);
  Timer = 0;
  StillTimer = 0;
  if (BikeScript && BikeScript->Crashed) {
    // Keeps the heading and drops pitch and roll, so the bike is upright before SettleOnGround
    // runs.
    if (SelfBike) SelfBike->SetRotation(Quat::Euler(0, transform().EulerAngles().y, 0));
    BikeScript->SettleOnGround();
    BikeScript->Crashed = false;
    if (CameraManager::Instance && VehicleManager::Instance)
      if (VehicleData* active = VehicleManager::Instance->GetActiveVehicle())
        CameraManager::Instance->ActiveFollowTarget = active->Camera3rdPersonTransform;
  }
}

void BikeAnimation::OnAnimatorIK(int layerIndex) {
  using engine::IKGoal;
  if (!SelfAnimator || !SelfAnimator->Enabled()) return;
  if (!IKActive) {
    SelfAnimator->SetIKPositionWeight(IKGoal::RightHand, 0);
    SelfAnimator->SetIKRotationWeight(IKGoal::RightHand, 0);
    return;
  }
  // Full weight for all four goals comes first, since the released ones are set back to 0 further
  // down.
  for (IKGoal g : {IKGoal::RightHand, IKGoal::LeftHand, IKGoal::RightFoot, IKGoal::LeftFoot}) {
    SelfAnimator->SetIKPositionWeight(g, 1);
    SelfAnimator->SetIKRotationWeight(g, 1);
  }
  auto place = [&](IKGoal g, engine::Transform* at) {
    SelfAnimator->SetIKPosition(g, at->Position());
    SelfAnimator->SetIKRotation(g, at->Rotation());
  };
  // Elbows out and back, knees forward and out: the limbs bend the way a
  // rider's do whatever the bike's attitude.
  if (Player) {
    SelfAnimator->SetIKHintPosition(IKGoal::LeftHand, Player->TransformPoint({-0.6f, 1.2f, -0.2f}));
    SelfAnimator->SetIKHintPosition(IKGoal::RightHand, Player->TransformPoint({0.6f, 1.2f, -0.2f}));
    SelfAnimator->SetIKHintPosition(IKGoal::LeftFoot, Player->TransformPoint({-0.3f, 0.6f, 1.0f}));
    SelfAnimator->SetIKHintPosition(IKGoal::RightFoot, Player->TransformPoint({0.3f, 0.6f, 1.0f}));
    for (IKGoal g : {IKGoal::RightHand, IKGoal::LeftHand, IKGoal::RightFoot, IKGoal::LeftFoot})
      SelfAnimator->SetIKHintPositionWeight(g, 1);
  }
  if (IKPoints.LeftHand) place(IKGoal::LeftHand, IKPoints.LeftHand);
  // Reversing frees the right hand and the feet; below 30 mph the pose puts
  // the left foot down.
  const bool reversing = Speed <= -1;
  if (!reversing) {
    if (IKPoints.RightHand) place(IKGoal::RightHand, IKPoints.RightHand);
    if (IKPoints.RightFoot) place(IKGoal::RightFoot, IKPoints.RightFoot);
    if (IKPoints.LeftFoot && BikeScript && BikeScript->Speed > 30) place(IKGoal::LeftFoot, IKPoints.LeftFoot);
  }
  // A goal left unplaced this frame does not pull the limb.
  if (reversing) {
    for (IKGoal g : {IKGoal::RightHand, IKGoal::RightFoot, IKGoal::LeftFoot}) {
      SelfAnimator->SetIKPositionWeight(g, 0);
      SelfAnimator->SetIKRotationWeight(g, 0);
    }
  } else if (!(IKPoints.LeftFoot && BikeScript && BikeScript->Speed > 30)) {
    // Going forward at 20, only the left foot is released. The test is strict, so at exactly 30 it
    // is still off the peg.
    SelfAnimator->SetIKPositionWeight(IKGoal::LeftFoot, 0);
    SelfAnimator->SetIKRotationWeight(IKGoal::LeftFoot, 0);
  }
}
