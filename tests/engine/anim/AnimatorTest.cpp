// The animator: parameters blend poses over time, IK limbs reach their goals
// with weights and hints without building up frame after frame, and the
// animation step calls the IK listeners once per frame.
#include <gtest/gtest.h>

#include "content/models/RiderModel.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/Transform.h"
#include "support/SceneFixture.h"

namespace {

using namespace engine;

// An arm: shoulder at 1.5 m, upper and lower bones of 0.3 m hanging down.
struct Arm {
  GameObject* root;
  Transform *upper, *lower, *hand;
};

Arm MakeArm(World& world) {
  Arm a;
  a.root = world.CreateObject("Figure");
  GameObject* u = world.CreateObject("Upper", &a.root->transform());
  u->transform().SetLocalPosition({0, 1.5f, 0});
  GameObject* l = world.CreateObject("Lower", &u->transform());
  l->transform().SetLocalPosition({0, -0.3f, 0});
  GameObject* h = world.CreateObject("Hand", &l->transform());
  h->transform().SetLocalPosition({0, -0.3f, 0});
  a.upper = &u->transform();
  a.lower = &l->transform();
  a.hand = &h->transform();
  return a;
}

class AnimatorTest : public testing_support::SceneFixture {
 protected:
  AnimatorTest() {
    AnimationSystem::Install(world());
    SetFrameTime(0.05);
  }
};

TEST_F(AnimatorTest, AParameterBlendsItsPoseInOverTheBlendTime) {
  Arm arm = MakeArm(world());
  auto* animator = arm.root->AddComponent<Animator>();
  const int raise = animator->AddPose({"Raise", {{"Upper", {-90, 0, 0}, {}}}, "", {}, 0},
                                      [](const Animator& a) { return a.GetFloat("raise"); }, 0.2f);
  Step(1);
  EXPECT_NEAR(animator->PoseWeight(raise), 0.0f, 1e-6f);
  EXPECT_NEAR(arm.hand->Position().y, 0.9f, 1e-4f);  // hanging
  animator->SetFloat("raise", 1.0f);
  Step(2);  // 0.1 s of a 0.2 s blend
  EXPECT_NEAR(animator->PoseWeight(raise), 0.5f, 1e-4f);
  EXPECT_NEAR(Quat::Angle(arm.upper->LocalRotation(), Quat::Identity()), 45.0f, 0.1f);
  Step(4);
  EXPECT_NEAR(animator->PoseWeight(raise), 1.0f, 1e-6f);
  EXPECT_NEAR(arm.hand->Position().z, 0.6f, 1e-3f);  // straight ahead
  EXPECT_NEAR(arm.hand->Position().y, 1.5f, 1e-3f);
  // Weights stay in 0..1 whatever the rule says, and unknown names read 0.
  animator->SetFloat("raise", 7.0f);
  Step(10);
  EXPECT_NEAR(animator->PoseWeight(raise), 1.0f, 1e-6f);
  EXPECT_EQ(animator->GetFloat("nothing"), 0.0f);
  EXPECT_FALSE(animator->GetBool("nothing"));
  // A swinging pose oscillates about its offset.
  const int wave = animator->AddPose({"Wave", {{"Lower", {0, 0, 0}, {30, 0, 0}}}, "", {}, 0.4f},
                                     [](const Animator&) { return 1.0f; }, 0.0f);
  (void)wave;
  float smallest = 1e9f, largest = -1e9f;
  for (int i = 0; i < 8; ++i) {
    Step(1);
    const float x = arm.lower->LocalRotation().EulerAngles().x;
    const float signedX = x > 180 ? x - 360 : x;
    smallest = std::min(smallest, signedX);
    largest = std::max(largest, signedX);
  }
  EXPECT_LT(smallest, -20.0f);
  EXPECT_GT(largest, 20.0f);
}

// Sets the right-hand goal every IK pass, counting the calls.
class Reacher : public Component {
 public:
  Vec3 target, hint;
  float weight = 1.0f, hintWeight = 0.0f;
  int calls = 0;
  Animator* animator = nullptr;
  unsigned Phases() const override { return 0; }
  void OnAnimatorIK(int) override {
    ++calls;
    animator->SetIKPositionWeight(IKGoal::RightHand, weight);
    animator->SetIKPosition(IKGoal::RightHand, target);
    animator->SetIKHintPosition(IKGoal::RightHand, hint);
    animator->SetIKHintPositionWeight(IKGoal::RightHand, hintWeight);
    animator->SetIKRotationWeight(IKGoal::RightHand, 1.0f);
    animator->SetIKRotation(IKGoal::RightHand, Quat::Euler(0, 90, 0));
  }
};

TEST_F(AnimatorTest, IKReachesTheGoalByItsWeightAndBendsTowardsTheHint) {
  Arm arm = MakeArm(world());
  auto* animator = arm.root->AddComponent<Animator>();
  animator->SetIKChain(IKGoal::RightHand, arm.upper, arm.lower, arm.hand);
  auto* reacher = arm.root->AddComponent<Reacher>();
  reacher->animator = animator;
  animator->AddIKListener(*reacher);
  reacher->target = {0, 1.3f, 0.4f};
  reacher->hint = {0, 1.0f, -1.0f};  // elbow back and down
  reacher->hintWeight = 1.0f;
  Step(1);
  EXPECT_EQ(reacher->calls, 1);
  EXPECT_LT(Vec3::Distance(arm.hand->Position(), reacher->target), 2e-3f);
  // The elbow went the hint's way: below the shoulder-hand line, then above it.
  const Vec3 shoulder{0, 1.5f, 0};
  const Vec3 line = (reacher->target - shoulder).Normalized();
  auto side = [&] { return Vec3::Dot(Vec3::ProjectOnPlane(arm.lower->Position() - shoulder, line), Vec3::Up()); };
  EXPECT_LT(side(), -0.05f);
  reacher->hint = {0, 3, 1};
  Step(1);
  EXPECT_GT(side(), 0.05f);
  reacher->hint = {0, 1.0f, -1.0f};
  Step(1);
  EXPECT_LT(Quat::Angle(arm.hand->Rotation(), Quat::Euler(0, 90, 0)), 0.5f);
  // Frame after frame the same answer: nothing accumulates.
  const Quat upperOnce = arm.upper->LocalRotation();
  Step(30);
  EXPECT_EQ(reacher->calls, 33);
  EXPECT_LT(Quat::Angle(arm.upper->LocalRotation(), upperOnce), 0.01f);
  // Half weight: halfway between where the pose holds the hand and the goal.
  reacher->weight = 0.5f;
  Step(1);
  EXPECT_LT(Vec3::Distance(arm.hand->Position(), (Vec3{0, 0.9f, 0} + reacher->target) * 0.5f), 2e-3f);
  // Weight 0: the pose alone.
  reacher->weight = 0.0f;
  Step(1);
  EXPECT_LT(Vec3::Distance(arm.hand->Position(), {0, 0.9f, 0}), 1e-4f);
  // A disabled animator is left alone and asks nobody.
  animator->SetEnabled(false);
  Step(3);
  EXPECT_EQ(reacher->calls, 35);
}

TEST_F(AnimatorTest, TheRiderSitsLeansAndStandsOnThePegs) {
  GameObject* rider = content::RiderModel::BuildRigged(world());
  auto* animator = rider->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  Transform& hips = *rider->transform().Find("Hips");
  Transform& head = *rider->transform().Find("Hips/Spine/Chest/Neck/Head");
  Transform& knee = *rider->transform().Find("Hips/ThighR/ShinR");
  animator->SetBool("grounded", true);
  animator->SetFloat("speed", 40);
  StepSeconds(1.0);
  // Seated: the knee ahead of the hips, hips where they were bound.
  EXPECT_GT(knee.Position().z - hips.Position().z, 0.3f);
  const Vec3 seatedHips = hips.Position();
  const Vec3 seatedHead = head.Position();
  animator->SetFloat("right", 1.0f);
  StepSeconds(1.0);
  EXPECT_GT(head.Position().x, seatedHead.x + 0.05f);  // hangs into a right turn
  animator->SetFloat("right", -1.0f);
  StepSeconds(1.0);
  EXPECT_LT(head.Position().x, seatedHead.x - 0.05f);
  animator->SetFloat("right", 0.0f);
  animator->SetFloat("wheelie", 1.0f);
  StepSeconds(1.0);
  EXPECT_GT(hips.Position().y, seatedHips.y + 0.15f);  // up off the seat
  // In the air there is no standing up.
  animator->SetBool("grounded", false);
  StepSeconds(1.0);
  EXPECT_NEAR(hips.Position().y, seatedHips.y, 0.01f);
  // Near a stop the left foot goes down, the right stays on its peg.
  Transform& footL = *rider->transform().Find("Hips/ThighL/ShinL/FootL");
  Transform& footR = *rider->transform().Find("Hips/ThighR/ShinR/FootR");
  animator->SetBool("grounded", true);
  animator->SetFloat("wheelie", 0.0f);
  animator->SetFloat("speed", 0.0f);
  StepSeconds(1.5);
  EXPECT_LT(footL.Position().y, footR.Position().y - 0.2f);
}

}  // namespace
