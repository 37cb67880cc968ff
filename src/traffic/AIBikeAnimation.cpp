/*
 * Keeps an AI bike's rider in step with the bike until a wreck throws him off. Start looks up the
 * components, LateUpdate copies the bike's state into Parameters and the animator, and
 * OnAnimatorIK pins hands and feet to the bike. AnimatorEnabled guards the cycle: Crash clears it,
 * and nothing here sets it again.
 */
#include "traffic/AIBikeAnimation.h"

#include "engine/anim/Animator.h"
#include "engine/anim/Ragdoll.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "missions/MissionManager.h"
#include "traffic/NavAgentTest.h"

void AIBikeAnimation::Start() {
  if (SelfBike) {
    BikeScript = SelfBike->gameObject().GetComponent<NavAgentTest>();
    BikeRigidbody = SelfBike->gameObject().GetComponent<engine::RigidBody>();
  }
  if (Player) {
    SelfAnimator = Player->gameObject().GetComponent<engine::Animator>();
    SelfPosition = Player->LocalPosition();
    SelfRotation = Player->LocalRotation();
  }
  // Paired with the removal in OnDestroy, so the animator does not keep a listener that is gone.
  if (SelfAnimator) SelfAnimator->AddIKListener(*this);
  // Comes after the lookups because it hands BikeRigidbody to the ragdoll.
  SetRagdoll(false);
}

void AIBikeAnimation::OnDestroy() {
  if (SelfAnimator) SelfAnimator->RemoveIKListener(*this);
}

void AIBikeAnimation::LateUpdate() {
  if (!AnimatorEnabled || !BikeScript) return;
  // Steering uses the Grounded value left by the previous frame, as step 3 updates it later. In
  // the air it returns to centre at 10 per second, so a full 1.0 takes 0.1 s.
  const float dt = time().deltaTime;
  // 1. Steering follows the bike's while it is on the ground.
  Steer = Grounded ? BikeScript->InputHorizontal : engine::MoveTowards(Steer, 0.0f, 10.0f * dt);
  // 2. Wrecked in a mission: off he goes.
  const MissionManager* missions = MissionManager::Instance;
  const MissionData* mission = BikeScript->CachedMissionData;
  // The target must be above zero, otherwise an undamaged bike would meet 0 >= 0 and lose its
  // rider at once.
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
    // The timer starts at 2.0 and drains at 10 per second, which makes the 0.2 s; a 0.02 s frame
    // takes 0.2 off it.
    GroundedTime -= 10.0f * dt;
    if (GroundedTime <= 0.0f) {
      GroundedTime = 0.0f;
      Grounded = false;
    }
  }
  // 4. The animator's inputs.
  Speed = BikeScript->Speed;
  // Sign times value is the magnitude: reversing at -12 gives 12.
  Parameters.speed = engine::Sign(Speed) * Speed;
  Parameters.right = Steer;
  Parameters.grounded = Grounded;
  Parameters.wheelie = BikeScript->InputVertical;
  if (SelfAnimator) {
    SelfAnimator->SetFloat("speed", Parameters.speed);
    SelfAnimator->SetFloat("right", Parameters.right);
    SelfAnimator->SetBool("grounded", Parameters.grounded);
    SelfAnimator->SetFloat("wheelie", Parameters.wheelie);
  }
}

void AIBikeAnimation::Crash() {
  if (!AnimatorEnabled) return;
  if (CrashSound) CrashSound->Play();
  if (Player) Player->SetParent(nullptr, true);
  SetRagdoll(true);
  AnimatorEnabled = false;
  if (SelfAnimator) SelfAnimator->SetEnabled(false);
  if (BikeScript) BikeScript->Crashed = true;
}

void AIBikeAnimation::SetRagdoll(bool on) {
  // Recorded even when the figure has no Ragdoll, so IsRagdollActive tells what was last asked
  // for.
  ragdollActive_ = on;
  // The figure's ragdoll starts every bone at the bike's speed, so he flies on.
  if (Player)
    if (auto* ragdoll = Player->gameObject().GetComponent<engine::Ragdoll>()) ragdoll->SetActive(on, BikeRigidbody);
}

void AIBikeAnimation::OnAnimatorIK(int layerIndex) {
  using engine::IKGoal;
  // Crash disables the animator, which ends the pinning here too.
  if (!SelfAnimator || !SelfAnimator->Enabled()) return;
  if (!IKActive) {
    SelfAnimator->SetIKPositionWeight(IKGoal::RightHand, 0.0f);
    SelfAnimator->SetIKRotationWeight(IKGoal::RightHand, 0.0f);
    return;
  }
  const struct {
    IKGoal goal;
    engine::Transform* point;
  } goals[] = {{IKGoal::RightHand, IKPoints.RightHand},
               {IKGoal::LeftHand, IKPoints.LeftHand},
               {IKGoal::RightFoot, IKPoints.RightFoot},
               {IKGoal::LeftFoot, IKPoints.LeftFoot}};
  for (const auto& g : goals) {
    SelfAnimator->SetIKPositionWeight(g.goal, 1.0f);
    SelfAnimator->SetIKRotationWeight(g.goal, 1.0f);
    // The left foot stays on its peg only above 30 mph (put down to balance below).
    const bool follows = g.goal != IKGoal::LeftFoot || (BikeScript && BikeScript->Speed > 30.0f);
    if (g.point && follows) {
      SelfAnimator->SetIKPosition(g.goal, g.point->Position());
      SelfAnimator->SetIKRotation(g.goal, g.point->Rotation());
    }
  }
}
