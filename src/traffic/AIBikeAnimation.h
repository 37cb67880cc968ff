// AIBikeAnimation: the rider of a suspect motorbike. It leans and steers the
// rider with the bike and, when the vehicle is wrecked, throws him off as a
// ragdoll.
//
// The rider's figure is reached through two narrow seams only: the animator
// parameters (Parameters, handed to the figure's animator when it has one)
// and the ragdoll switch (SetRagdoll: the rigid bodies and colliders below
// Player). The crash decision, the steering and ground state above them do
// not depend on how the figure is animated.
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
  // The animator's switch: the rider is animated (on the bike) while true.
  bool AnimatorEnabled = true;
  // The hand and foot goals the last IK pass asked for (weights 0..1).
  struct IKGoal {
    float positionWeight = 0.0f;
    float rotationWeight = 0.0f;
    engine::Vec3 position;
    engine::Quat rotation;
  };
  IKGoal RightHandGoal, LeftHandGoal, RightFootGoal, LeftFootGoal;

  // Throws the rider off: crash sound, detached, ragdoll on, animator off,
  // the bike marked Crashed. Once only.
  void Crash();
  void SetRagdoll(bool on);
  bool IsRagdollActive() const { return ragdollActive_; }

  void Start() override;
  void LateUpdate() override;
  void OnAnimatorIK(int layerIndex) override;
  unsigned Phases() const override { return kLateUpdate | kAnimatorIK; }

 private:
  bool ragdollActive_ = false;
};
