// A traffic car's collisions: rammed off its lane with hazard lights, put
// back once far away, sparks and crash sounds from the shared pool, the
// cool-down.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/Collision.h"
#include "engine/render/ParticleSystem.h"
#include "traffic/AICarHandler.h"
#include "traffic/TrafficFixture.h"

namespace traffic_testing {
namespace {

class CarHandler : public TrafficFixture {
 protected:
  CarHandler() {
    engine::AudioSystem::Install(world(), {.backend = engine::AudioBackendKind::Null});
    road = AddRoad();
    AddLane(road, {0, 0, 0}, {0, 0, 400});
    Activate();
    PlacePlayer({3000, 0, 0});
    id = Spawn(road, 0, 0.25f);  // z = 100
    Step();
    handler = Car(id).CarHandler;
  }

  bool SparkPlaying() const {
    for (const auto& s : traffic->SparkPool)
      if (s.Particle->IsAlive()) return true;
    return false;
  }
  bool LitShown() const { return handler->HazardLights_Enabled->LocalPosition().y > -1.0f; }
  bool DullShown() const { return handler->HazardLights_Disabled->LocalPosition().y > -1.0f; }

  // A contact from an object on `layer` at `speed` m/s.
  void Touch(int layer, float speed) {
    engine::GameObject* other = world().CreateObject("Other");
    other->SetLayer(layer);
    engine::Collision c;
    c.gameObject = other;
    c.relativeVelocity = {0, 0, speed};
    c.contacts.push_back({Vec3(1, 0.5f, 100), Vec3(0, 0, -1)});
    handler->OnCollisionEnter(c);
    world().DestroyImmediate(other);
  }
  size_t Voices() { return world().GetSystem<engine::AudioSystem>()->ActiveVoiceCount(); }

  int road = 0, id = 0;
  AICarHandler* handler = nullptr;
};

TEST_F(CarHandler, TheRiderRamsACarOffItsLaneAndItReturnsOnceFarAway) {
  // The player's vehicle: a moving body on the player layer, 10 m behind the car.
  player->SetLayer(world::GameLayers::kPlayer);
  PlacePlayer({0, 0.8f, 88});
  player->AddComponent<engine::BoxCollider>(Vec3(0.8f, 1.2f, 2.0f));
  auto* bike = player->AddComponent<engine::RigidBody>();
  bike->SetMass(300);
  bike->SetUseGravity(false);
  // At its next check the car is near: level 0, solid.
  ASSERT_TRUE(StepUntil([&] { return RecordOf(id)->CalculationMode == 0; }, 60));
  ASSERT_TRUE(Car(id).IsOnRoad);
  bike->SetVelocity({0, 0, 25});
  ASSERT_TRUE(StepUntil([&] { return !Car(id).IsOnRoad; }, 120));

  const float progress = RecordOf(id)->VehicleProgress;
  EXPECT_TRUE(handler->IsHazardLightsEnabled);
  EXPECT_TRUE(LitShown());
  EXPECT_FALSE(DullShown());
  EXPECT_FALSE(Car(id).VehicleRigidbody->IsKinematic());
  EXPECT_TRUE(Car(id).VehicleRigidbody->UseGravity());
  EXPECT_FALSE(SparkPlaying());  // the knock-off itself is silent
  EXPECT_EQ(Voices(), 0u);
  // The lights blink: both sets take turns.
  int litFrames = 0, dullFrames = 0;
  for (int i = 0; i < 150; ++i) {
    Step();
    litFrames += LitShown();
    dullFrames += DullShown();
    EXPECT_NE(LitShown(), DullShown());
  }
  EXPECT_GT(litFrames, 30);
  EXPECT_GT(dullFrames, 30);
  EXPECT_EQ(RecordOf(id)->VehicleProgress, progress);  // off the lane, it does not advance

  // The rider leaves: out of range the car is back on its lane where it left it.
  bike->SetVelocity({});
  bike->SetKinematic(true);
  PlacePlayer({0, 0, 1500});
  ASSERT_TRUE(StepUntil([&] { return Car(id).IsOnRoad; }, 60 * 4));
  EXPECT_FALSE(handler->IsHazardLightsEnabled);
  EXPECT_TRUE(Car(id).VehicleRigidbody->IsKinematic());
  Step(30);
  EXPECT_FALSE(LitShown());
  EXPECT_TRUE(DullShown());
  EXPECT_GT(RecordOf(id)->VehicleProgress, progress);  // and drives on
}

TEST_F(CarHandler, ContactsMakeASparkFromTenMetresASecondAndASoundWithACoolDown) {
  traffic->CarsStopWhenHit = false;
  PlacePlayer({10, 0, 100});  // near, so the car is switched on and counts its cool-down down
  ASSERT_TRUE(StepUntil([&] { return RecordOf(id)->CalculationMode == 0; }, 60));
  struct Case {
    float speed;
    bool spark;
  };
  for (const Case& c : {Case{3, false}, Case{12, true}, Case{100, true}}) {
    SCOPED_TRACE(c.speed);
    for (auto& s : traffic->SparkPool) s.Particle->Stop(true, true);
    Step(10);  // past any cool-down and the last sound
    const size_t before = Voices();
    Touch(world::GameLayers::kPlayer, c.speed);
    EXPECT_TRUE(Car(id).IsOnRoad);  // with CarsStopWhenHit off the player only makes sparks and sound
    EXPECT_EQ(SparkPlaying(), c.spark);
    EXPECT_EQ(Voices(), before + 1);
    EXPECT_EQ(traffic->HitSource->transform().Position(), Vec3(1, 0.5f, 100));
    EXPECT_GE(traffic->HitSource->Pitch(), 0.9f);
    EXPECT_LE(traffic->HitSource->Pitch(), 1.1f);
    EXPECT_FLOAT_EQ(handler->ImpactCooldown, 0.1f);
    // A second contact within the cool-down makes nothing.
    Touch(world::GameLayers::kAI, 50);
    EXPECT_EQ(Voices(), before + 1);
  }
  // Other layers (the road, props) are no traffic contact.
  Step(10);
  const size_t before = Voices();
  Touch(world::GameLayers::kRoad, 50);
  EXPECT_EQ(Voices(), before);
}

TEST_F(CarHandler, ASoundOnTheLaneDoesNotMakeTheCarDeafToTheNextRam) {
  PlacePlayer({10, 0, 100});
  ASSERT_TRUE(StepUntil([&] { return RecordOf(id)->CalculationMode == 0; }, 60));
  Touch(world::GameLayers::kAI, 20);  // another car scrapes it: a sound, a cool-down
  EXPECT_GT(handler->ImpactCooldown, 0.0f);
  EXPECT_TRUE(Car(id).IsOnRoad);
  Step(12);  // 0.2 s with the hazard lights off
  EXPECT_EQ(handler->ImpactCooldown, 0.0f);
  Touch(world::GameLayers::kPlayer, 20);
  EXPECT_FALSE(Car(id).IsOnRoad);
  // The mission vehicle knocks a car off as well, and the car weighs a tonne then.
  traffic->DespawnAllTraffic();
  const int other = Spawn(road, 0, 0.5f);
  Step();
  handler = Car(other).CarHandler;
  Touch(world::GameLayers::kDynamicAI, 20);
  EXPECT_FALSE(Car(other).IsOnRoad);
  EXPECT_FLOAT_EQ(Car(other).VehicleRigidbody->Mass(), 1000.0f);
}

}  // namespace
}  // namespace traffic_testing
