#include "traffic/AIBikeAnimation.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "missions/MissionManager.h"
#include "traffic/NavAgentTest.h"

void AIBikeAnimation::Start() {
  if (SelfBike) {
    BikeScript = SelfBike->gameObject().GetComponent<NavAgentTest>();
    BikeRigidbody = SelfBike->gameObject().GetComponent<engine::RigidBody>();
  }
  if (Player) {
    SelfPosition = Player->LocalPosition();
    SelfRotation = Player->LocalRotation();
  }
  SetRagdoll(false);
}

void AIBikeAnimation::LateUpdate() {
  if (!AnimatorEnabled || !BikeScript) return;
  const float dt = time().deltaTime;
  // 1. Steering follows the bike's while it is on the ground.
  Steer = Grounded ? BikeScript->InputHorizontal : engine::MoveTowards(Steer, 0.0f, 10.0f * dt);
  // 2. Wrecked in a mission: off he goes.
  const MissionManager* missions = MissionManager::Instance;
  const MissionData* mission = BikeScript->CachedMissionData;
  if (missions && missions->IsActiveInMission && mission && mission->TargetDamage > 0.0f &&
      BikeScript->DamageAmount >= mission->TargetDamage) {
    Crash();
    return;
  }
  // 3. Ground contact, with 0.2 s of grace in the air.
  if (BikeScript->Grounded) {
    Grounded = true;
    GroundedTime = 2.0f;
  } else {
    GroundedTime -= 10.0f * dt;
    if (GroundedTime <= 0.0f) {
      GroundedTime = 0.0f;
      Grounded = false;
    }
  }
  // 4. The animator's inputs.
  Speed = BikeScript->Speed;
  Parameters.speed = engine::Sign(Speed) * Speed;
  Parameters.right = Steer;
  Parameters.grounded = Grounded;
  Parameters.wheelie = BikeScript->InputVertical;
}

void AIBikeAnimation::Crash() {
  if (!AnimatorEnabled) return;
  if (CrashSound) CrashSound->Play();
  if (Player) Player->SetParent(nullptr, true);
  SetRagdoll(true);
  AnimatorEnabled = false;
  if (BikeScript) BikeScript->Crashed = true;
}

void AIBikeAnimation::SetRagdoll(bool on) {
  ragdollActive_ = on;
  if (!Player) return;
  for (engine::RigidBody* body : Player->gameObject().GetComponentsInChildren<engine::RigidBody>(true)) {
    body->SetMaxDepenetrationVelocity(1.0f);
    body->SetKinematic(!on);
    // Thrown at the speed the bike carried it, not dropped dead.
    if (on && BikeRigidbody) body->SetVelocity(BikeRigidbody->GetPointVelocity(body->transform().Position()));
  }
  for (engine::Collider* collider : Player->gameObject().GetComponentsInChildren<engine::Collider>(true))
    collider->SetEnabled(on);
}

void AIBikeAnimation::OnAnimatorIK(int layerIndex) {
  if (!AnimatorEnabled) return;
  IKGoal* goals[4] = {&RightHandGoal, &LeftHandGoal, &RightFootGoal, &LeftFootGoal};
  if (!IKActive) {
    RightHandGoal.positionWeight = 0.0f;
    RightHandGoal.rotationWeight = 0.0f;
    return;
  }
  engine::Transform* points[4] = {IKPoints.RightHand, IKPoints.LeftHand, IKPoints.RightFoot, IKPoints.LeftFoot};
  for (int i = 0; i < 4; ++i) {
    goals[i]->positionWeight = 1.0f;
    goals[i]->rotationWeight = 1.0f;
    // The left foot leaves its peg at low speed (put down to balance).
    const bool follows = i != 3 || (BikeScript && BikeScript->Speed > 30.0f);
    if (points[i] && follows) {
      goals[i]->position = points[i]->Position();
      goals[i]->rotation = points[i]->Rotation();
    }
  }
}
