// AIBikeAnimation: the rider of a suspect motorbike. It leans and steers the
// rider with the bike and, when the vehicle is wrecked, throws him off as a
// ragdoll.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "vehicles/BikeAnimation.h"

namespace engine {
class Animator;
class AudioSource;
class RigidBody;
class Transform;
}  // namespace engine
class NavAgentTest;

class AIBikeAnimation : public engine::Component {
 public:
  // The same hand and foot targets as the player's rider.
  using IKPointsClass = BikeAnimation::IKPointsClass;

  engine::Animator* SelfAnimator = nullptr;
  bool IKActive = false;
  IKPointsClass IKPoints;
  engine::Transform* SelfBike = nullptr;
  engine::Transform* Player = nullptr;
  engine::Transform* EventPoint = nullptr;
  engine::Transform* Pelvis = nullptr;
  engine::RigidBody* PelvisRigidbody = nullptr;  // not used
  engine::AudioSource* CrashSound = nullptr;
  engine::RigidBody* BikeRigidbody = nullptr;  // found at start
  NavAgentTest* BikeScript = nullptr;          // found at start
  engine::Vec3 SelfPosition;
  engine::Quat SelfRotation;
  float Steer = 0.0f;
  float Speed = 0.0f;
  float GroundedTime = 0.0f;
  bool Grounded = false;

  void Start() override;
  void LateUpdate() override;
  void OnAnimatorIK(int layerIndex) override;
  unsigned Phases() const override { return kLateUpdate | kAnimatorIK; }
};
