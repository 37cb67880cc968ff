// BikeAnimation: the rider of a player bike. It feeds the rider's animator
// with speed, steering, ground contact and wheelie, pins hands and feet to
// the bars and pegs with inverse kinematics, decides whether a collision
// throws the rider off, turns the rider into a ragdoll when it does, and puts
// the rider back on the bike after a rest. It alone sets and clears the
// bike's Crashed flag.
#pragma once

#include <memory>

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Animator;  // the engine's animator for our procedural figures
class AudioClip;
class AudioSource;
class Collider;
class RigidBody;
class Transform;
}  // namespace engine
class BikeControl;

class BikeAnimation : public engine::Component {
 public:
  // The transforms on the bike that hands and feet reach for.
  struct IKPointsClass {
    engine::Transform* RightHand = nullptr;
    engine::Transform* LeftHand = nullptr;
    engine::Transform* RightFoot = nullptr;
    engine::Transform* LeftFoot = nullptr;
  };

  engine::Animator* SelfAnimator = nullptr;
  bool IKActive = false;
  float RestTime = 5.0f;
  IKPointsClass IKPoints;
  engine::Transform* SelfBike = nullptr;
  engine::Transform* Player = nullptr;
  engine::Transform* Pelvis = nullptr;
  engine::RigidBody* PelvisRigidbody = nullptr;
  engine::AudioSource* CrashSound = nullptr;
  engine::RigidBody* BikeRigidbody = nullptr;
  BikeControl* BikeScript = nullptr;
  engine::Vec3 SelfPosition;
  engine::Quat SelfRotation;
  float Timer = 0.0f;
  float Steer = 0.0f;
  float Speed = 0.0f;
  float GroundedTime = 0.0f;
  bool Grounded = false;
  engine::AudioSource* PainAudioSource = nullptr;
  std::vector<engine::AudioClipPtr> PainSources;
  float CrashSpeed = 0.0f;
  int FramesSinceCrash = 0;
  bool IsEvaluatingCrash = false;
  engine::Vec3 CrashVelocity;
  engine::Vec3 CrashAngVelocity;
  float StillTimer = 0.0f;

  void OnBikeCrash(bool TerrainCollision, engine::Collider* CollisionData, bool HigherSenstivity);
  void DoCrash();
  void Respawn();
  void PlayPainSound();
  // Despite the name, true switches the ragdoll on.
  void DisableRagdoll(bool Active);

  void Start() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnAnimatorIK(int layerIndex) override;
  void OnDestroy() override;
  // The IK pass comes from the rider's animator, which calls OnAnimatorIK
  // itself (registered in Start), so the world's generic phase is not asked for.
  unsigned Phases() const override { return kFixedUpdate | kLateUpdate; }
};
