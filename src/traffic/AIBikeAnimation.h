// AIBikeAnimation: the rider of a suspect motorbike. It leans and steers the
// rider with the bike and, when the vehicle is wrecked, throws him off as a
// ragdoll.
// The figure's animator (on Player) takes the parameters "speed", "right",
// "grounded" and "wheelie" each frame and calls OnAnimatorIK in its IK
// pass; its Ragdoll is the switch to the thrown figure. A figure without
// them is still thrown off (detached); its parameters are kept in
// Parameters either way.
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

  // The animator's inputs: "speed", "right", "grounded", "wheelie".
  struct AnimatorParameters {
    float speed = 0.0f;
    float right = 0.0f;
    bool grounded = false;
    float wheelie = 0.0f;
  };
  AnimatorParameters Parameters;
  // The rider is animated (on the bike) while true; false once thrown.
  bool AnimatorEnabled = true;

  // Throws the rider off: crash sound, detached, ragdoll on, animator off,
  // the bike marked Crashed. Once only.
  void Crash();
  void SetRagdoll(bool on);
  bool IsRagdollActive() const { return ragdollActive_; }

  void Start() override;
  void OnDestroy() override;
  void LateUpdate() override;
  void OnAnimatorIK(int layerIndex) override;
  // The animator calls OnAnimatorIK itself (it lists this component).
  unsigned Phases() const override { return kLateUpdate; }

 private:
  bool ragdollActive_ = false;
};
