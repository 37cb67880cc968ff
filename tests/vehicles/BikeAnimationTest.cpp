// The rider on the bike: thrown off only by a hard enough stop, never in the
// first seconds of a level, put back after the rest, hands and feet on the
// bars and pegs, and a pain cry per impact.
#include <gtest/gtest.h>

#include "RiderFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "vehicles/PlayerCollisionHandler.h"

namespace rider_test {
namespace {

class BikeAnimationTest : public RiderFixture {
 protected:
  void SetUp() override {
    Street();
    Bike();
    Ride(0, 10);
  }
  // A collision while riding at `mph`, then the speed the bike is left with.
  void Collide(float mph, float after, bool terrain = false, bool easier = false, int stepsBeforeDrop = 0) {
    Ride(mph, 3);
    anim->OnBikeCrash(terrain, nullptr, easier);
    if (stepsBeforeDrop > 0) Ride(mph, stepsBeforeDrop);
    Ride(after, 4);
  }
};

TEST_F(BikeAnimationTest, OnlyAHardEnoughStopThrowsTheRiderOff) {
  struct Case {
    float speed, after;
    bool terrain, easier;
    int late;  // steps at the old speed before the drop
    bool crashes;
  };
  const Case cases[] = {
      {40, 29.5f, false, false, 0, true},    // lost 10.5 of the 10 mph threshold
      {40, 30.5f, false, false, 0, false},   // 9.5: rides on
      {100, 74.5f, false, false, 0, true},   // threshold 25 mph at 100
      {100, 76, false, false, 0, false},
      {19, 0, false, false, 0, false},       // below 20 mph a collision is not evaluated
      {60, 0, true, false, 0, false},        // the street itself never throws
      {40, 36.5f, false, true, 0, true},     // easier: against 50 mph, threshold 12.5
      {40, 38, false, true, 0, false},
      {40, 0, false, false, 4, false},       // a stop after the evaluation ended
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " -> " << c.after << (c.terrain ? " street" : "")
                                    << (c.easier ? " easier" : "") << " late " << c.late);
    Collide(c.speed, c.after, c.terrain, c.easier, c.late);
    EXPECT_EQ(control->Crashed, c.crashes);
    EXPECT_FALSE(anim->IsEvaluatingCrash);
    if (control->Crashed) anim->Respawn();
    ASSERT_FALSE(control->Crashed);
  }
}

TEST_F(BikeAnimationTest, CrashesInTheFirstThreeSecondsOfALevelAreIgnored) {
  game->TimeSinceLevelEnter = 2.9f;
  anim->DoCrash();
  EXPECT_FALSE(control->Crashed);
  EXPECT_EQ(rider->Parent(), control->BikeSettings.MainBody);
  game->TimeSinceLevelEnter = 3.1f;
  anim->DoCrash();
  EXPECT_TRUE(control->Crashed);
  EXPECT_EQ(rider->Parent(), nullptr);
  EXPECT_FALSE(Animator().Enabled());
  EXPECT_TRUE(Ragdoll().IsActive());
  EXPECT_EQ(camera->ActiveFollowTarget, anim->Pelvis);
}

TEST_F(BikeAnimationTest, AThrownRiderFliesOnLandsAndIsPutBackAfterLyingStill) {
  const Vec3 seatedLocal = rider->LocalPosition();
  Ride(45, 3);
  anim->OnBikeCrash(false, nullptr, false);
  Ride(10, 2);  // the collision took 35 mph off at once
  ASSERT_TRUE(control->Crashed);
  // The stop is undone: the rider leaves at the speed of the collision.
  EXPECT_GT(anim->PelvisRigidbody->Velocity().Length(), 45 / 2.23694f * 0.8f);
  // It lands on the street and lies still well within the rest time.
  float lowest = 1e9f;
  int frames = 0;
  while (control->Crashed && frames < 400) {
    Step(1);
    ++frames;
    for (engine::RigidBody* rb : Ragdoll().Bodies()) lowest = std::min(lowest, rb->Position().y);
  }
  EXPECT_FALSE(control->Crashed) << "not put back within 8 s";
  EXPECT_LT(frames * 0.02f, anim->RestTime);  // a second of stillness was enough
  EXPECT_GT(lowest, -0.06f);                  // no bone through the road
  // Back on the bike: seated where it sat, animated, the bike upright on its heading.
  EXPECT_EQ(rider->Parent(), control->BikeSettings.MainBody);
  EXPECT_LT(Vec3::Distance(rider->LocalPosition(), seatedLocal), 1e-4f);
  EXPECT_TRUE(Animator().Enabled());
  EXPECT_FALSE(Ragdoll().IsActive());
  EXPECT_NEAR(bike->transform().Up().y, 1.0f, 1e-4f);
  EXPECT_EQ(camera->ActiveFollowTarget, &bike->transform());
}

TEST_F(BikeAnimationTest, AFullRestTimeEndsEvenARagdollThatNeverLiesStill) {
  anim->DoCrash();
  ASSERT_TRUE(control->Crashed);
  // Kept moving (rolling down a slope, say): the rest time runs out.
  int frames = 0;
  while (control->Crashed && frames < 400) {
    anim->PelvisRigidbody->SetVelocity({0, 0, 5});
    Step(1);
    ++frames;
  }
  EXPECT_FALSE(control->Crashed);
  EXPECT_NEAR(frames * 0.02f, anim->RestTime, 0.05f);
}

TEST_F(BikeAnimationTest, HandsOnTheGripsFeetOnThePegsAndReversingLetsGo) {
  auto at = [&](const char* bone, const char* marker) {
    return Vec3::Distance(Deep(*rider, bone)->Position(), Deep(bike->transform(), marker)->Position());
  };
  Ride(40, 30);
  EXPECT_LT(at("HandL", "HandleLeft"), 0.02f);
  EXPECT_LT(at("HandR", "HandleRight"), 0.02f);
  EXPECT_LT(at("FootL", "FootLeft"), 0.02f);
  EXPECT_LT(at("FootR", "FootRight"), 0.02f);
  // Slow: the left foot is the pose's (down towards the road), the right stays on.
  Ride(3, 60);
  EXPECT_GT(at("FootL", "FootLeft"), 0.1f);
  EXPECT_LT(at("FootR", "FootRight"), 0.02f);
  // Reversing: only the left hand holds on.
  control->CurrentGear = 0;
  control->Backwards = true;
  Ride(5, 30);
  EXPECT_LT(anim->Speed, -1.0f);
  EXPECT_LT(at("HandL", "HandleLeft"), 0.02f);
  EXPECT_GT(at("HandR", "HandleRight"), 0.05f);
  // Without IK the right hand is the pose's too.
  control->Backwards = false;
  anim->IKActive = false;
  Ride(40, 30);
  EXPECT_GT(at("HandR", "HandleRight"), 0.05f);
}

TEST_F(BikeAnimationTest, TheRiderLeansIntoFastTurnsOnTheGroundAndStandsUpInAWheelie) {
  control->Steer = 1.0f;
  Ride(40, 30);
  EXPECT_NEAR(anim->Steer, 0.0f, 1e-6f);  // too slow to lean in
  Ride(70, 30);
  EXPECT_NEAR(anim->Steer, 1.0f, 1e-6f);
  EXPECT_NEAR(Animator().GetFloat("right"), 1.0f, 1e-6f);
  EXPECT_NEAR(Animator().GetFloat("speed"), 70.0f, 1e-4f);
  // Off the ground the flag holds for a moment's grace, then drops.
  control->Grounded = false;
  control->Speed = 70;
  Step(5);
  EXPECT_TRUE(Animator().GetBool("grounded"));
  Step(20);
  EXPECT_FALSE(Animator().GetBool("grounded"));
}

TEST_F(BikeAnimationTest, APainCryPlaysOncePerImpact) {
  engine::AudioSource& pain = *anim->PainAudioSource;
  ASSERT_FALSE(anim->PainSources.empty());
  anim->DoCrash();  // the crash itself cries out
  EXPECT_TRUE(pain.IsPlaying());
  const auto first = pain.Clip();
  // While it plays, every further hit of the tumbling ragdoll adds nothing.
  for (int i = 0; i < 10; ++i) {
    anim->PlayPainSound();
    EXPECT_EQ(pain.Clip(), first);
  }
  StepSeconds(0.1);
  EXPECT_GT(pain.PlaybackTime(), 0.05f);  // not restarted
  // Once it has ended, the next impact cries again.
  pain.Stop();
  anim->PlayPainSound();
  EXPECT_TRUE(pain.IsPlaying());
  EXPECT_LT(pain.PlaybackTime(), 0.05f);
}

TEST_F(BikeAnimationTest, TheRagdollCriesOutAtHardImpactsOnly) {
  engine::AudioSource& pain = *anim->PainAudioSource;
  // A limb of the ragdoll: a box with the rider's collision handler.
  auto drop = [&](float speed) {
    engine::GameObject* limb = world().CreateObject("Limb");
    limb->SetLayer(world::GameLayers::kPlayer);
    limb->transform().SetPosition({5, 0.3f, 0});
    limb->AddComponent<engine::BoxCollider>(Vec3{0.2f, 0.2f, 0.2f});
    auto* rb = limb->AddComponent<engine::RigidBody>();
    rb->SetUseGravity(false);
    rb->SetVelocity({0, -speed, 0});
    limb->AddComponent<PlayerCollisionHandler>()->SelfBikeAnimation = anim;
    bool cried = false;
    for (int i = 0; i < 25; ++i) {
      Step(1);
      cried = cried || pain.IsPlaying();
    }
    world().DestroyImmediate(limb);
    pain.Stop();
    return cried;
  };
  EXPECT_FALSE(drop(0.5f));  // settling onto the road
  EXPECT_TRUE(drop(6.0f));   // thrown down
}

}  // namespace
}  // namespace rider_test
