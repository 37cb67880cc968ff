// A pickup spins and bobs, fades its beam as the bike comes near, and is
// taken only by the player's bike: traffic driving through leaves it.
#include <gtest/gtest.h>

#include "MissionFixture.h"
#include "content/missions/MissionTemplates.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/ParticleSystem.h"
#include "missions/CollectableHandler.h"
#include "world/GameLayers.h"

namespace missions_test {
namespace {

// The fixture's Collect mission with the real pickup template in place of the plain object, so the
// spawned item carries a CollectableHandler. Tests read its fields or call its trigger directly.
class Collectable : public MissionFixture {
 protected:
  Collectable() {
    traffic->PlayerLayer = engine::Layers::Bit(world::GameLayers::kPlayer) | engine::Layers::Bit(world::GameLayers::kBike);
    // Must come before Start, which spawns the items from this template.
    missions->GetMissionData(1, 0)->ItemSpawnTemplate = {content::MissionTemplates::Pickup()};
    Start(0, {0, 0, 0});
    pickup = Mission().ActiveItems[0].Get();
    handler = pickup->GetComponent<CollectableHandler>();
  }
  // Makes a bare object on the given layer; its collider is handed straight to OnTriggerEnter, so
  // no physics contact is needed.
  engine::Collider& ColliderOn(int layer) {
    engine::GameObject* o = world().CreateObject("Toucher");
    o->SetLayer(layer);
    return *o->AddComponent<engine::SphereCollider>(1.0f);
  }
  engine::GameObject* pickup = nullptr;
  CollectableHandler* handler = nullptr;
};

// The AI touch goes first, because the bike's touch deactivates the pickup.
TEST_F(Collectable, OnlyThePlayersBikeTakesIt) {
  ASSERT_TRUE(handler);
  handler->OnTriggerEnter(ColliderOn(world::GameLayers::kAI));
  EXPECT_TRUE(pickup->ActiveSelf());
  EXPECT_EQ(missions->ActiveMissionItemsCollected, 0);
  handler->OnTriggerEnter(ColliderOn(world::GameLayers::kBike));
  EXPECT_FALSE(pickup->ActiveSelf());
  EXPECT_EQ(missions->ActiveMissionItemsCollected, 1);
}

TEST_F(Collectable, ItSpinsBobsAndItsBeamFadesNearTheBike) {
  ASSERT_TRUE(handler && handler->BeamParticle && handler->MovableObject);
  const float full = handler->BeamParticleMaxAlpha;
  EXPECT_GT(full, 0.0f);
  bike->transform().SetPosition({0, 0, 0});  // the pickup is 100 m east
  StepSeconds(1.0);
  EXPECT_NEAR(handler->SpinRotationAmount, 30.0f, 1.0f);
  EXPECT_LT(handler->YMovementAmount, 0.0f);
  EXPECT_GE(handler->YMovementAmount, -0.3f);
  // At 100 m the beam has half its full alpha.
  EXPECT_NEAR(handler->BeamParticle->startColor.a, full * 0.5f, 1e-3f);
  // The pickup stands at x = 100, so the bike is now 300 m away; one frame is enough to restore
  // full alpha.
  bike->transform().SetPosition({400, 0, 0});
  Step();
  EXPECT_NEAR(handler->BeamParticle->startColor.a, full, 1e-4f);
  // A long run shows that the bob stays within 0.3 either way instead of drifting.
  StepSeconds(20.0);
  EXPECT_GE(handler->YMovementAmount, -0.3f);
  EXPECT_LE(handler->YMovementAmount, 0.3f);
}

}  // namespace
}  // namespace missions_test
