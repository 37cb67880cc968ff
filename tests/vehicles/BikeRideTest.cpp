// Each bike of the catalogue ridden through the game's input axes on the
// flat test street and on a real map street: the ride numbers, the order of
// the rating bars, gears, lean, wheelie, power slide, reverse, the attitude
// crash, the same ride at any frame rate, and the wrap-around at the seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/maps/MapScenes.h"
#include "content/vehicles/RideCourse.h"
#include "content/vehicles/VehicleCatalogue.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "vehicles/BikeControl.h"
#include "world/GameLayers.h"
#include "world/MapContents.h"

namespace {

using content::RideCourse;
using content::VehicleCatalogue;

int Bikes() { return VehicleCatalogue::BikeCount(); }

TEST(BikeRide, EveryBikeRidesWithinItsNumbersInTheOrderOfItsRatingBars) {
  std::vector<RideCourse::Table> tables;
  for (int i = 0; i < Bikes(); ++i) {
    SCOPED_TRACE(VehicleCatalogue::Bikes()[static_cast<size_t>(i)].name);
    RideCourse course(i);
    RideCourse::Table t;
    t.zeroTo60 = course.ZeroToSixty();
    t.topSpeed = course.TopSpeed(30);
    t.brakeFrom60 = course.BrakingDistance();
    t.turnRadius20 = course.TurnRadius();
    EXPECT_GE(t.zeroTo60, 3.0f);
    EXPECT_LE(t.zeroTo60, 5.5f);
    EXPECT_GE(t.topSpeed, 100.0f);
    EXPECT_LE(t.topSpeed, 150.0f);
    EXPECT_LE(t.brakeFrom60, 45.0f);
    EXPECT_LE(t.turnRadius20, 15.0f);
    tables.push_back(t);
  }
  // More speed bars, a higher top speed; more acceleration bars, a quicker 0-60.
  for (int a = 0; a < Bikes(); ++a)
    for (int b = 0; b < Bikes(); ++b) {
      const content::BikeEntry& ea = VehicleCatalogue::Bikes()[static_cast<size_t>(a)];
      const content::BikeEntry& eb = VehicleCatalogue::Bikes()[static_cast<size_t>(b)];
      if (ea.speedBars > eb.speedBars) EXPECT_GT(tables[a].topSpeed, tables[b].topSpeed) << ea.name << " " << eb.name;
      if (ea.accelerationBars > eb.accelerationBars)
        EXPECT_LT(tables[a].zeroTo60, tables[b].zeroTo60) << ea.name << " " << eb.name;
    }
}

// Throttle to speed and through the gears, lean both ways, a wheelie held and
// dropped, a power slide, brake to a stop, reverse.
TEST(BikeRide, EveryBikeDoesTheWholeRepertoire) {
  for (int i = 0; i < Bikes(); ++i) {
    SCOPED_TRACE(VehicleCatalogue::Bikes()[static_cast<size_t>(i)].name);
    RideCourse c(i);
    BikeControl& b = c.bike();
    EXPECT_EQ(b.CurrentGear, 0);
    c.Throttle(1);
    c.Frames(2);
    EXPECT_EQ(b.CurrentGear, 1);  // out of reverse at once
    int topGear = 1;
    c.Until([&] {
      topGear = std::max(topGear, b.CurrentGear);
      return b.Speed >= 70;
    }, 20);
    EXPECT_GE(topGear, 3);
    // Leaning into a right bend and a left one, holding the speed.
    c.Steer(0.6f);
    c.Seconds(1.0);
    EXPECT_LT(b.RollDegrees(), -5.0f);
    c.Steer(-0.6f);
    c.Seconds(1.5);
    EXPECT_GT(b.RollDegrees(), 5.0f);
    EXPECT_GT(b.Speed, 55.0f);
    c.Steer(0);
    c.Seconds(1.5);
    EXPECT_LT(std::fabs(b.RollDegrees()), 2.0f);
    // A wheelie: the body pitches up to its limit and the front wheel hangs
    // out of its fork; let go and it comes down.
    c.Lean(1);
    c.Seconds(2.0);
    EXPECT_EQ(b.Wheelie, b.BikeSettings.MaxWheelie);
    EXPECT_NEAR(b.BikeWheels.Wheels.AxleFront->LocalPosition().y, b.Wheels[0].StartPos.y - b.BikeWheels.Setting.Distance,
                1e-4f);
    EXPECT_GT(b.Speed, 50.0f);
    c.Lean(0);
    c.Seconds(1.5);
    EXPECT_EQ(b.Wheelie, 0.0f);
    EXPECT_FALSE(b.Crashed);
    // A power slide: brake while steering at speed keeps the throttle open
    // and lets the back tyre go.
    c.Steer(1);
    c.Throttle(-1);
    c.Frames(3);
    EXPECT_EQ(b.Acceleration, 1.0f);
    EXPECT_TRUE(b.Braking);
    EXPECT_GT(b.Slip, 2.0f);
    // Straight on, brake to a stop; gears come down.
    c.Steer(0);
    EXPECT_TRUE(c.Until([&] { return b.Speed < 1.0f; }, 15));
    EXPECT_LE(b.CurrentGear, 1);
    // Reverse: hold the brake at a standstill, and the bike backs away slowly.
    c.Seconds(1.5);
    EXPECT_EQ(b.CurrentGear, 0);
    const engine::Vec3 p = c.Position();
    float fastest = 0;
    for (int f = 0; f < 180; ++f) {
      c.Frames(1);
      fastest = std::max(fastest, b.Speed);
    }
    EXPECT_LT(engine::Vec3::Dot(c.Position() - p, c.rig().root->transform().Forward()), -2.0f);
    EXPECT_LE(fastest, b.BikeSettings.LimitBackwardSpeed + 1.0f);
    EXPECT_FALSE(b.Crashed);
  }
}

// The bike's heading about the vertical, in degrees.
float Heading(const RideCourse& c) {
  const engine::Vec3 f = c.rig().root->transform().Forward();
  return std::atan2(f.x, f.z) * engine::kRad2Deg;
}

// A power slide is a back-wheel slide a rider can hold through a bend and
// come out of: brake and full lock at 60 or 88 mph for 1.4 s swings the bike
// round by a bounded angle, never a spin, and letting the brake go gathers it
// up. The bikes take turns at sliding right and left.
TEST(BikeRide, APowerSlideSwingsTheBikeRoundButDoesNotSpinIt) {
  for (int i = 0; i < Bikes(); ++i) {
    const float side = i % 2 == 0 ? 1.0f : -1.0f;
    for (float mph : {60.0f, 88.0f}) {
      SCOPED_TRACE(std::string(VehicleCatalogue::Bikes()[static_cast<size_t>(i)].name) + (side > 0 ? " right" : " left") +
                   " at " + std::to_string(mph));
      RideCourse c(i);
      BikeControl& b = c.bike();
      c.Throttle(1);
      ASSERT_TRUE(c.Until([&] { return c.Mph() >= mph; }, 25));
      const float h0 = Heading(c);
      c.Steer(side);
      c.Throttle(-1);
      float most = 0;
      bool slid = false;
      for (double t = 0; t < 1.4; t += c.frameSeconds()) {
        c.Frames(1);
        slid = slid || b.Slip > 2.0f;
        most = std::max(most, std::fabs(BikeControl::FixDegrees(Heading(c) - h0)));
      }
      EXPECT_TRUE(slid);
      EXPECT_GT(most, 15.0f);  // it does swing round
      EXPECT_LT(most, 75.0f);  // the bend and the slide together: no spin
      const float swung = BikeControl::FixDegrees(Heading(c) - h0);
      EXPECT_GT(swung * side, 0.0f);  // into the bend it was steered into
      // Brake and steering let go, back on the throttle: the bike gathers
      // itself up and rides on.
      c.Steer(0);
      c.Throttle(1);
      c.Seconds(mph > 80 ? 3.0 : 1.5);  // from higher up it takes a little longer
      EXPECT_LT(std::fabs(c.rig().body->AngularVelocity().y), 10.0f);
      EXPECT_LT(std::fabs(b.RollDegrees()), 10.0f);
      engine::Vec3 v = c.rig().body->Velocity();
      const float travel = std::atan2(v.x, v.z) * engine::kRad2Deg;
      EXPECT_LT(std::fabs(BikeControl::FixDegrees(Heading(c) - travel)), BikeControl::kCorneringSlip);  // in line again
      EXPECT_FALSE(b.Crashed);
      EXPECT_TRUE(b.Grounded);
      EXPECT_GT(c.Mph(), 20.0f);
    }
  }
}

// A 15 cm kerb taken at 80 mph (up onto a raised slab, then down again) jolts
// the bike but does not throw it into the air or over.
TEST(BikeRide, AKerbAtSpeedDoesNotLaunchTheBike) {
  for (int i = 0; i < Bikes(); ++i)
  for (float across : {0.0f, 30.0f, -1.0f}) {  // square on, at a slant, square on in a power slide
    SCOPED_TRACE(std::string(VehicleCatalogue::Bikes()[static_cast<size_t>(i)].name) + " at " + std::to_string(across));
    const bool sliding = across < 0;
    RideCourse c(i);
    c.Throttle(1);
    ASSERT_TRUE(c.Until([&] { return c.Mph() >= 80; }, 20));
    c.Cruise(80, 0.5);
    const engine::Vec3 p = c.Position();
    engine::GameObject* kerb = c.world().CreateObject("Kerb");
    kerb->SetTag(world::kStreetTag);
    kerb->SetLayer(world::GameLayers::kRoad);
    kerb->transform().SetPosition({p.x, 0.15f - 0.5f, p.z + 30 + 20});  // top 15 cm up, 30 m ahead, 40 m long
    kerb->transform().SetRotation(engine::Quat::Euler(0, std::max(across, 0.0f), 0));
    kerb->AddComponent<engine::BoxCollider>(engine::Vec3{60, 1, 40});
    float maxPitch = 0, maxRoll = 0, maxRise = 0, air = 0, mostAir = 0;
    for (double t = 0; t < 2.5; t += c.frameSeconds()) {
      if (sliding && t >= 0.5) {  // into the slide a few metres short of the kerb
        c.Steer(1);
        c.Throttle(-1);
        c.Frames(1);
      } else {
        c.Cruise(80, c.frameSeconds());
      }
      maxPitch = std::max(maxPitch, std::fabs(c.bike().PitchDegrees()));
      maxRoll = std::max(maxRoll, std::fabs(c.bike().RollDegrees()));
      maxRise = std::max(maxRise, c.Position().y - p.y);
      engine::WheelHit hit;
      const bool touching = c.bike().Wheels[0].Collider->GetGroundHit(hit) || c.bike().Wheels[1].Collider->GetGroundHit(hit);
      air = touching ? 0.0f : air + static_cast<float>(c.frameSeconds());
      mostAir = std::max(mostAir, air);
    }
    EXPECT_FALSE(c.bike().Crashed);
    EXPECT_LT(maxPitch, 15.0f);
    EXPECT_LT(maxRise, 0.5f);
    EXPECT_LT(mostAir, 0.25f);
    if (sliding) continue;
    EXPECT_LT(maxRoll, 10.0f);
    EXPECT_GT(c.Position().z, p.z + 80);  // over the whole slab and off it
    EXPECT_GT(c.Mph(), 70.0f);
  }
}

TEST(BikeRide, StaysStraightAndUprightAtTopSpeed) {
  for (int i : {1, 4}) {  // the fastest and the lightest
    RideCourse c(i);
    c.Throttle(1);
    c.Seconds(35);
    const engine::Vec3 p0 = c.Position();
    const float s0 = c.Mph();
    float maxRoll = 0, maxPitch = 0, minSpeed = 1e9f;
    for (int f = 0; f < 300; ++f) {
      c.Frames(1);
      maxRoll = std::max(maxRoll, std::fabs(c.bike().RollDegrees()));
      maxPitch = std::max(maxPitch, std::fabs(c.bike().PitchDegrees()));
      minSpeed = std::min(minSpeed, c.Mph());
    }
    EXPECT_LT(maxRoll, 1.0f) << i;
    EXPECT_LT(maxPitch, 3.0f) << i;
    EXPECT_GT(minSpeed, 0.97f * s0) << i;
    EXPECT_LT(std::fabs(c.Position().x - p0.x), 0.5f) << i;
    EXPECT_TRUE(c.bike().Grounded) << i;
  }
}

TEST(BikeRide, TippedPastTheLimitEndsInACrash) {
  RideCourse c(0);
  c.Frames(2);
  EXPECT_FALSE(c.bike().Crashed);
  engine::Transform& t = c.rig().root->transform();
  t.SetRotation(engine::Quat::Euler(0, 0, 80));  // leaning hard, not yet down
  c.Frames(1);
  EXPECT_FALSE(c.bike().Crashed);
  t.SetRotation(engine::Quat::Euler(0, 0, 100));  // on its side, wheels still on the road
  c.Frames(2);
  EXPECT_TRUE(c.bike().Crashed);
}

// The camera modes run the game at different frame rates; the physics step
// stays the same, and so must the ride.
TEST(BikeRide, TheSameInputsGoTheSameDistanceAtAnyFrameRate) {
  for (int bike : {0, 1, 4}) {  // a tourer, the fastest, the lightest
    std::vector<float> distances;
    for (double fps : {30.0, 60.0, 144.0}) {
      RideCourse c(bike, 1.0 / fps);
      const engine::Vec3 from = c.Position();
      c.Throttle(1);
      c.Seconds(6);
      c.Steer(0.5f);
      c.Seconds(2);
      c.Steer(0);
      c.Throttle(-1);
      c.Seconds(2);
      c.Throttle(0);
      c.Seconds(1);
      const engine::Vec3 d = c.Position() - from;
      distances.push_back(std::sqrt(d.x * d.x + d.z * d.z));
    }
    ASSERT_GT(distances[1], 100.0f) << bike;
    EXPECT_NEAR(distances[0], distances[1], 0.02f * distances[1]) << bike;
    EXPECT_NEAR(distances[2], distances[1], 0.02f * distances[1]) << bike;
  }
}

// Riding off the east edge of the map comes in at the west edge: the same
// velocity, the same speed, no jump in the drawn position beyond the shift.
TEST(BikeRide, CrossingTheSeamKeepsSpeedAndPath) {
  const float half = 4496.0f / 2;
  RideCourse c(0, 1.0 / 60.0, true, {half - 60, 0, 0});
  c.rig().root->transform().SetRotation(engine::Quat::Euler(0, 90, 0));  // heading +x
  c.Seconds(0.5);
  c.Cruise(50, 3);
  float before = 0;
  engine::Vec3 lastPos = c.Position(), lastVel = c.rig().body->Velocity();
  bool wrapped = false;
  float maxStep = 0, maxDv = 0;
  for (int f = 0; f < 240; ++f) {
    before = c.Mph();
    c.Cruise(50, 1.0 / 60.0);
    engine::Vec3 p = c.Position(), v = c.rig().body->Velocity();
    if (p.x < lastPos.x - 1000) {
      wrapped = true;
      lastPos.x -= 4496.0f;
    }
    maxStep = std::max(maxStep, (p - lastPos).Length());
    maxDv = std::max(maxDv, (v - lastVel).Length());
    EXPECT_NEAR(c.Mph(), before, 1.0f);
    lastPos = p;
    lastVel = v;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_LT(c.Position().x, 0.0f);
  EXPECT_LT(maxStep, 50 / 2.23694f / 60 * 1.5f);  // never more than a frame's travel, plus a margin
  EXPECT_LT(maxDv, 0.5f);
}

// On a real city street (the map's road meshes, tagged "Street"), from the
// free-ride spawn: the wheels find the road and its ground kind.
TEST(BikeRide, RidesOnAMapStreet) {
  RideCourse c(0, 1.0 / 60.0, false, {0, 5, 0});
  engine::GameObject* map = content::MapScenes::Build(c.world(), 0);
  ASSERT_NE(map, nullptr);
  MapContents* contents = map->GetComponent<MapContents>();
  ASSERT_TRUE(contents && contents->FreeplaySpawn);
  engine::Transform& t = c.rig().root->transform();
  t.SetPositionAndRotation(contents->FreeplaySpawn->Position() + engine::Vec3(0, 0.3f, 0),
                           contents->FreeplaySpawn->Rotation());
  c.bike().StandUpright();
  c.Seconds(1);
  ASSERT_TRUE(c.bike().Grounded);
  engine::WheelHit hit;
  ASSERT_TRUE(c.bike().Wheels[1].Collider->GetGroundHit(hit));
  ASSERT_NE(hit.collider, nullptr);
  EXPECT_EQ(hit.collider->gameObject().Tag(), "Street");
  EXPECT_EQ(c.bike().BikeSettings.HitGroundData.front().Tag, hit.collider->gameObject().Tag());
  const engine::Vec3 from = c.Position();
  c.Throttle(1);
  c.Seconds(3);
  EXPECT_GT(c.Mph(), 25.0f);
  EXPECT_GT((c.Position() - from).Length(), 20.0f);
  EXPECT_FALSE(c.bike().Crashed);
  c.Throttle(-1);
  EXPECT_TRUE(c.Until([&] { return c.Mph() < 0.5f; }, 10));
  EXPECT_TRUE(c.bike().Grounded);
}

}  // namespace
