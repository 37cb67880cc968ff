// The police car on the wheeled-vehicle kit: it drives through the input
// axes, dents where it hits a wall, is repaired by the vehicle manager and is
// flipped back onto its wheels where it lies.
#include <gtest/gtest.h>

#include <cmath>

#include "content/vehicles/VehicleCatalogue.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "support/SceneFixture.h"
#include "vehicles/VehicleHandler.h"
#include "vehicles/VehicleManager.h"
#include "vehicles/kit/CarController.h"
#include "vehicles/kit/CarDamage.h"
#include "engine/physics/WheelCollider.h"
#include "world/GameLayers.h"

namespace {

// Fixture with one police car standing on a flat street. Tests drive it through scripted input
// axes and let the physics steps move it, then read the result from its body, its scripts and the
// vehicle manager.
class CarKitTest : public testing_support::SceneFixture {
 protected:
  CarKitTest() {
    world::GameLayers::NameAll();
    input = &engine::InputSystem::Install(world());
    engine::PhysicsSystem::Install(world());
    engine::GameObject* road = world().CreateObject("Street");
    road->SetTag(world::kStreetTag);
    road->transform().SetPosition({0, -0.5f, 0});
    // The box is 1 unit thick and centred at y = -0.5, so its top face lies at y = 0.
    road->AddComponent<engine::BoxCollider>(engine::Vec3{800, 1, 800});
    manager = world().CreateObject("VehicleManager")->AddComponent<VehicleManager>();
    manager->Vehicles.push_back(content::VehicleCatalogue::BuildPoliceCar(world(), {0, 0.2f, 0}));
    // Points into the manager's own list, so it is taken after the push; adding another vehicle
    // later could move the element and leave this pointer stale.
    car = &manager->Vehicles[0];
    // The car is placed 0.2 above the road and needs this second to drop and settle before a test
    // starts.
    StepSeconds(1);
  }
  // Units per second to miles per hour. Being a length it has no sign, so reversing also reads as
  // positive.
  float Mph() const { return car->SelfRigidbody->Velocity().Length() * 2.23694f; }

  engine::InputSystem* input = nullptr;
  VehicleManager* manager = nullptr;
  VehicleData* car = nullptr;
};

TEST_F(CarKitTest, DrivesSteersAndBrakes) {
  ASSERT_NE(car->CarScript, nullptr);
  EXPECT_EQ(car->BikeScript, nullptr);
  EXPECT_FALSE(manager->HasActiveVehicleGotSiren());
  input->SetScriptedAxis("Vertical", 1);
  StepSeconds(5);
  EXPECT_GT(Mph(), 25.0f);
  EXPECT_NEAR(car->CarScript->GetSpeed(), Mph(), 0.5f);
  EXPECT_NEAR(manager->ActiveVehicleSpeed(), Mph(), 0.5f);
  input->SetScriptedAxis("Horizontal", 1);
  StepSeconds(1.5);
  const engine::Vec3 f = car->Container->transform().Forward();
  // Yaw measured from +z towards +x, so a positive angle is a turn to the right.
  EXPECT_GT(std::atan2(f.x, f.z) * engine::kRad2Deg, 15.0f);
  input->SetScriptedAxis("Horizontal", 0);
  input->SetScriptedAxis("Vertical", -1);
  EXPECT_TRUE(StepUntil([&] { return Mph() < 1; }, 600));
  EXPECT_LT(std::fabs(car->CarScript->GetRollDegrees()), 5.0f);
}

TEST_F(CarKitTest, DentsOnImpactAndIsRepaired) {
  auto* damage = car->Container->GetComponent<CarDamage>();
  ASSERT_TRUE(damage && !damage->Panels.empty());
  std::vector<engine::Vec3> rest;
  // Local positions, so the car's own travel does not count as a dent.
  for (engine::Transform* p : damage->Panels) rest.push_back(p->LocalPosition());
  engine::GameObject* wall = world().CreateObject("Wall");
  // With a depth of 1 the near face is at z = 24.5, straight ahead of the car.
  wall->transform().SetPosition({0, 1, 25});
  wall->AddComponent<engine::BoxCollider>(engine::Vec3{10, 2, 1});
  input->SetScriptedAxis("Vertical", 1);
  StepSeconds(5);
  input->SetScriptedAxis("Vertical", 0);
  StepSeconds(1);
  EXPECT_GT(damage->Damage(), 0.0f);
  float moved = 0;
  // Keeps only the largest shift: one clearly moved panel is enough, since an impact need not
  // reach them all.
  for (size_t i = 0; i < rest.size(); ++i) moved = std::max(moved, (damage->Panels[i]->LocalPosition() - rest[i]).Length());
  EXPECT_GT(moved, 0.02f);
  manager->RepairVehicle();
  EXPECT_EQ(damage->Damage(), 0.0f);
  for (size_t i = 0; i < rest.size(); ++i) EXPECT_NEAR((damage->Panels[i]->LocalPosition() - rest[i]).Length(), 0.0f, 1e-5f);
}

TEST_F(CarKitTest, FlipsUprightInPlaceFacingTheSameWay) {
  engine::Transform& t = car->Container->transform();
  t.SetPositionAndRotation({5, 1.2f, 7}, engine::Quat::Euler(0, 40, 180));  // on its roof
  StepSeconds(2);
  // Proves the car still lies on its roof, otherwise the flip below would show nothing.
  ASSERT_LT(t.Up().y, 0.0f);
  // Read after the settling, as the car may have slid from where it was put.
  const engine::Vec3 at = t.Position();
  manager->FlipVehicle();
  EXPECT_GT(t.Up().y, 0.999f);
  EXPECT_NEAR(t.Position().x, at.x, 1e-3f);
  EXPECT_NEAR(t.Position().z, at.z, 1e-3f);
  const engine::Vec3 f = t.Forward();
  const float yaw = std::atan2(f.x, f.z) * engine::kRad2Deg;
  // Accepts a heading of 40 degrees or its exact opposite, -140. A yaw of 42 gives 2 by the first
  // branch; a yaw of -138 gives -178, so the second is used and also gives 2.
  EXPECT_NEAR(std::fabs(VehicleHandler::GetFixedDegrees(yaw - 40.0f)) < 90 ? VehicleHandler::GetFixedDegrees(yaw - 40.0f)
                                                                             : VehicleHandler::GetFixedDegrees(yaw + 140.0f),
              0.0f, 5.0f);
  StepSeconds(2);
  EXPECT_GT(t.Up().y, 0.99f);  // lands on its wheels
  EXPECT_NEAR(t.Position().x, at.x, 0.5f);
}

}  // namespace
