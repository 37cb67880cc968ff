// The pursuit driver on a small test map: it drives its route waypoint by
// waypoint and stops at the end, slows for a junction turn and keeps to the
// road through it, steers round an obstacle with its cast fan, reverses out
// when pinned against a wall, takes damage from rams and water, copes with
// routes and paths that cannot be driven, and waits for the player.
#include <cmath>
#include <vector>

#include "PursuitTestMap.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/render/ParticleSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Ragdoll.h"
#include "traffic/AIBikeAnimation.h"

namespace pursuit_test {
namespace {

using Types = MissionManager::MissionTypes;
using PursuitDriver = PursuitFixture;

// A 12 m road north, a 90 degree right turn, and 12 m road east.
const std::vector<Rect> kLRoads = {{-6, -20, 6, 206}, {-6, 194, 260, 206}};
const std::vector<Vec3> kLRoute = {{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {100, 0, 200}, {200, 0, 200}};

TEST_F(PursuitDriver, DrivesEveryWaypointInOrderSlowsForTheTurnAndStopsAtTheEnd) {
  Roads(kLRoads);
  NavAgentTest* car = Suspect(kLRoute);
  ASSERT_NE(car, nullptr);
  std::vector<int> order = {car->CurPathId};
  float maxBeforeTurn = 0, minInTurn = 1e9f, worstOffRoad = 0;
  bool offRoad = false;
  const bool done = StepUntil(
      [&] {
        if (car->CurPathId != order.back()) order.push_back(car->CurPathId);
        const Vec3 p = car->transform().Position();
        if (p.z > 60 && p.z < 150) maxBeforeTurn = std::max(maxBeforeTurn, car->Speed);
        if (p.z > 185 && p.x < 15) minInTurn = std::min(minInTurn, car->Speed);
        if (!OnRoad(p)) {
          offRoad = true;
          worstOffRoad = std::max(worstOffRoad, std::min(std::fabs(p.x) - 6, std::fabs(p.z - 200) - 6));
        }
        return car->HasReachedDestination && std::fabs(car->Speed) < 0.5f;
      },
      60 * 50);
  ASSERT_TRUE(done) << "at " << car->transform().Position().x << ", " << car->transform().Position().z
                    << " waypoint " << car->CurPathId;
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(offRoad) << "left the road by " << worstOffRoad << " m";
  EXPECT_GT(maxBeforeTurn, 30.0f);
  EXPECT_LT(minInTurn, maxBeforeTurn * 0.75f) << "before " << maxBeforeTurn;
  // It brakes from cruise speed once within reach of the end: a car's length or a few beyond it.
  EXPECT_LT(Vec3::Distance(car->transform().Position(), kLRoute.back()), 45.0f);
  EXPECT_GT(car->DistanceDriven, 350.0f);
  const NavAgentTest::StateReport report = car->Report();
  EXPECT_TRUE(report.reachedDestination);
  EXPECT_EQ(report.distanceDriven, car->DistanceDriven);
}


TEST_F(PursuitDriver, HeadingSteeringAndThrottleFollowTheirRules) {
  // FixDegrees: wrapped, then shifted by 180 towards zero (0 = straight ahead).
  const struct {
    float in, out;
  } wraps[] = {{-180, 0}, {180, 0}, {90, -90}, {-90, 90}, {540, 0}, {0, -180}, {-450, 90}};
  for (const auto& c : wraps) EXPECT_NEAR(NavAgentTest::FixDegrees(c.in), c.out, 1e-3f) << c.in;
  EXPECT_TRUE(std::isfinite(NavAgentTest::FixDegrees(1e30f)));
  // It aims 20 m along its leg past the point nearest it (back onto the
  // leg's line when pushed aside), and at the leg's end once that is nearer.
  const struct {
    Vec3 from, aim;
  } aims[] = {{{3, 0, 10}, {0, 0, 30}}, {{0, 0, 90}, {0, 0, 100}}, {{-4, 0, -10}, {0, 0, 20}}, {{0, 0, 200}, {0, 0, 100}}};
  for (const auto& c : aims)
    EXPECT_LT(Vec3::Distance(NavAgentTest::PointAhead(c.from, {0, 0, 0}, {0, 0, 100}), c.aim), 1e-3f) << c.from.z;
  EXPECT_EQ(NavAgentTest::PointAhead({5, 0, 5}, {1, 0, 1}, {1, 0, 1}), Vec3(1, 0, 1));

  NavAgentTest* car = nullptr;
  Build([&](engine::World& w) { car = w.CreateObject("Bare")->AddComponent<NavAgentTest>(); });
  Step(1);
  // Straight ahead steers 0, 45 degrees right steers fully right, and left fully left.
  const struct {
    Vec3 target;
    float steer;
  } steers[] = {{{0, 0, 30}, 0.0f}, {{20, 0, 20}, 1.0f}, {{-20, 0, 20}, -1.0f}, {{5, 0, 30}, 0.21f}};
  for (const auto& c : steers) {
    float distance = 0;
    car->DoAIInputCalculations({0, 0, 0}, c.target, distance);
    EXPECT_NEAR(car->InputHorizontal, c.steer, 0.02f) << c.target.x;
    EXPECT_NEAR(distance, c.target.Length(), 1e-3f);
  }
  // The default fan (65 degrees in steps of 5, from -32.5 to +27.5) has no
  // centre ray: hits on every ray push only from the sides and cancel (the
  // left edge's extra ray sees beside the path), and never slow it.
  car->RaycastHitDistance.assign(13, 5.0f);
  float distance = 0;
  car->DoAIInputCalculations({0, 0, 0}, {0, 0, 30}, distance);
  EXPECT_EQ(car->RaycastSpeedAdjustment, 1.0f);
  EXPECT_NEAR(car->InputHorizontal, 0.0f, 1e-3f);
  // The suspects' 60 degree fan has one: a car 12 m ahead slows it, and a
  // car beside its path (10 m out at 30 degrees, 5 m to the side) is no reason to swerve.
  car->VisionAngle = 60.0f;
  car->RaycastHitDistance.assign(12, -1.0f);
  car->RaycastHitDistance[6] = 12.0f;
  car->RaycastHitDistance[0] = 10.0f;
  car->InputHorizontal = 0.0f;
  car->DoAIInputCalculations({0, 0, 0}, {0, 0, 30}, distance);
  EXPECT_NEAR(car->RaycastSpeedAdjustment, 0.3f, 1e-4f);
  EXPECT_NEAR(car->InputHorizontal, -0.15f, 1e-3f) << "the centre cast steers it aside, the side one not at all";
  EXPECT_GT(car->InputAcceleration, 0.0f) << "slow: it creeps on";
  // Faster than a following speed, it brakes behind the car instead of coasting into it.
  car->Speed = 45.0f;
  car->DoAIInputCalculations({0, 0, 0}, {0, 0, 30}, distance);
  EXPECT_LT(car->InputAcceleration, 0.0f);
  car->Speed = 0.0f;
  car->VisionAngle = 65.0f;
  // An obstacle on the right only pushes it left.
  car->RaycastHitDistance.assign(13, -1.0f);
  car->RaycastHitDistance[10] = 6.0f;
  car->DoAIInputCalculations({0, 0, 0}, {0, 0, 30}, distance);
  EXPECT_LT(car->InputHorizontal, -0.3f);
  // Above the speed cap the throttle is at most 0.
  car->RaycastHitDistance.assign(13, -1.0f);
  car->MaxSpeed = 40;
  car->Speed = 50;
  car->DoAIInputCalculations({0, 0, 0}, {0, 0, 30}, distance);
  EXPECT_LE(car->InputAcceleration, 0.0f);
  car->Speed = 20;
  car->DoAIInputCalculations({0, 0, 0}, {0, 0, 30}, distance);
  EXPECT_NEAR(car->InputAcceleration, 1.0f, 1e-4f);
}

TEST_F(PursuitDriver, SteersRoundAnObstacleAheadWithItsCastFan) {
  Roads({{-15, -20, 15, 260}});
  // A parked van just right of the centre line.
  Wall("Van", {1.0f, 1.0f, 90.0f}, {2.2f, 2.0f, 5.0f}, world::GameLayers::kAI);
  NavAgentTest* car = Suspect({{0, 0, 0}, {0, 0, 120}, {0, 0, 240}});
  float passX = 0;
  const bool done = StepUntil(
      [&] {
        const Vec3 p = car->transform().Position();
        if (std::fabs(p.z - 90) < 3) passX = p.x;
        return car->HasReachedDestination;
      },
      60 * 50);
  ASSERT_TRUE(done);
  EXPECT_EQ(car->DamageAmount, 0.0f) << "it hit the van";
  EXPECT_LT(passX, 1.0f - 1.1f - 1.0f) << "passed it on the left with room";
}

TEST_F(PursuitDriver, PinnedAgainstAWallItReversesOutAndCarriesOn) {
  // Nose to a wall, with its way on behind it to the right: turning, it
  // runs into the wall and sticks there.
  Roads({{-80, -80, 80, 80}}, {{{0, 1, 4}, {30, 2, 1}}});
  NavAgentTest* car = Suspect({{0, 0, 0}, {40, 0, -10}, {60, 0, -10}});
  car->transform().SetRotation(engine::Quat::Identity());  // facing the wall
  bool reversed = false;
  float backedOff = 0;
  const bool done = StepUntil(
      [&] {
        if (car->WantToReverse) {
          reversed = true;
          backedOff = std::min(backedOff, car->transform().Position().z - 1.1f);
        }
        return car->HasReachedDestination;
      },
      60 * 50);
  EXPECT_TRUE(reversed);
  EXPECT_LT(backedOff, -2.0f) << "it backed away from the wall";
  ASSERT_TRUE(done) << "stuck at " << car->transform().Position().x << ", " << car->transform().Position().z;
  EXPECT_GT(car->transform().Position().x, 30.0f);
}

// A traffic car: a kinematic box on the traffic layer, driven along z.
struct SlowCar : engine::Component {
  float speed = 0.0f;
  void FixedUpdate() override {
    auto* body = GetComponent<engine::RigidBody>();
    body->MovePosition(body->Position() + Vec3(0, 0, speed * time().fixedDeltaTime));
  }
  unsigned Phases() const override { return kFixedUpdate; }
};

TEST_F(PursuitDriver, FollowsASlowerCarAtAGapAndPassesItOnlyWhenTheOtherLaneIsClear) {
  // A 12 m street; the suspect drives the right lane (x = 2.5), a car ahead
  // of it drives that lane at 9 m/s. With a second car beside that one (the
  // other lane taken) it may not pass: it follows, a time gap behind. With
  // the other lane clear it passes, and comes back into its lane.
  const Rect street{-6, -20, 6, 760};
  const float slow = 9.0f;
  Roads({street});
  for (bool blocked : {true, false}) {
    SCOPED_TRACE(blocked ? "the other lane taken" : "the other lane clear");
    std::vector<engine::GameObject*> cars;
    auto car = [&](float x, float z) {
      engine::GameObject* o = Wall("Car", {x, 0.8f, z}, {1.9f, 1.4f, 4.6f}, world::GameLayers::kAI);
      Build([&](engine::World&) {
        auto* body = o->AddComponent<engine::RigidBody>();
        body->SetKinematic(true);
        o->AddComponent<SlowCar>()->speed = slow;
      });
      cars.push_back(o);
      return o;
    };
    engine::GameObject* ahead = car(2.5f, 60.0f);
    if (blocked) car(-2.5f, 60.0f);
    NavAgentTest* suspect = Suspect({{2.5f, 0, 0}, {2.5f, 0, 300}, {2.5f, 0, 740}});
    float closest = 1e9f, besideBy = 1e9f, gapAtPace = 0.0f, widest = 0.0f;
    bool passed = false;
    StepUntil(
        [&] {
          const Vec3 p = suspect->transform().Position(), a = ahead->transform().Position();
          if (!passed && p.z < a.z - 5.0f) closest = std::min(closest, a.z - p.z);
          if (std::fabs(a.z - p.z) < 5.0f) besideBy = std::min(besideBy, std::fabs(a.x - p.x));
          passed = passed || p.z > a.z + 8.0f;
          widest = std::max(widest, std::fabs(p.x) + suspect->HalfWidth);
          // Behind it at its pace: the gap it keeps.
          if (std::fabs(suspect->Speed / 2.23694f - slow) < 1.0f && p.z < a.z) gapAtPace = a.z - p.z;
          return suspect->HasReachedDestination || p.z > 600.0f;
        },
        90 * 50);
    EXPECT_EQ(suspect->DamageAmount, 0.0f) << "it hit a car";
    EXPECT_LT(widest, 6.0f) << "its side crossed the kerb";
    if (blocked) {
      EXPECT_FALSE(passed);
      // The time gap at that speed and the standstill gap, centre to centre
      // less half a car (the cast meets its back): at least a car's length clear.
      EXPECT_NEAR(gapAtPace, suspect->FollowStandstillGap + slow * suspect->FollowTimeGap + 2.3f, 4.0f);
      EXPECT_GT(closest, 9.0f);
    } else {
      EXPECT_TRUE(passed);
      EXPECT_GT(besideBy, 3.5f) << "it passed with room";
      EXPECT_NEAR(suspect->transform().Position().x, 2.5f, 1.0f) << "back in its lane";
      EXPECT_FALSE(suspect->Overtaking);
    }
    for (engine::GameObject* o : cars) world().DestroyImmediate(o);
    world().DestroyImmediate(&suspect->gameObject());
  }
}

TEST_F(PursuitDriver, RoadWorksClosingItsLaneAreDrivenRound) {
  // Barriers and a row of cones across its lane (x = 2.5) of a 12 m street:
  // it goes round them on the other side, clear of them and of the kerb.
  Roads({{-6, -20, 6, 300}});
  for (float z : {100.0f, 124.0f}) Wall("Barrier", {2.5f, 0.5f, z}, {2.6f, 1.0f, 0.4f}, world::GameLayers::kProps);
  for (float z = 103.0f; z < 122.0f; z += 3.0f) Wall("Cone", {1.6f, 0.35f, z}, {0.4f, 0.7f, 0.4f}, world::GameLayers::kProps);
  NavAgentTest* suspect = Suspect({{2.5f, 0, 0}, {2.5f, 0, 150}, {2.5f, 0, 280}});
  float widest = 0.0f, nearest = 1e9f;
  const bool done = StepUntil(
      [&] {
        const Vec3 p = suspect->transform().Position();
        widest = std::max(widest, std::fabs(p.x) + suspect->HalfWidth);
        if (p.z > 96.0f && p.z < 128.0f) nearest = std::min(nearest, 1.2f - (p.x + suspect->HalfWidth));
        return p.z > 200.0f;
      },
      60 * 50);
  ASSERT_TRUE(done) << "stuck at " << suspect->transform().Position().x << ", " << suspect->transform().Position().z;
  EXPECT_GT(nearest, 0.0f) << "it drove into the works";
  EXPECT_LT(widest, 6.0f) << "its side crossed the kerb";
}

// A contact as the physics reports it: with an object on `layer` at `speed`.
struct Contact {
  engine::GameObject* other;
  engine::Collision collision;
  Contact(engine::World& w, int layer, float speed) {
    other = w.CreateObject("Other");
    other->SetLayer(layer);
    collision.gameObject = other;
    collision.relativeVelocity = {speed, 0, 0};
  }
};

TEST_F(PursuitDriver, EveryRamAddsItsSpeedClampedAndSmokeShowsNearTheEnd) {
  Mission(Types::FollowDestroy, 150.0f);
  NavAgentTest* car = Suspect({{0, 0, 0}, {0, 0, 50}});
  ASSERT_NE(car->SmokeParticles, nullptr);
  EXPECT_FALSE(car->SmokeParticles->emissionEnabled);
  // Smoke once the damage passes 0.8 of the mission's 150: at the third ram.
  const struct {
    int layer;
    float speed, added;
    bool smoke;
  } rams[] = {{world::GameLayers::kPlayer, 22, 30, false}, {world::GameLayers::kBike, 40, 40, false},
              {world::GameLayers::kRoad, 60, 0, false}, {world::GameLayers::kAI, 100, 75, true}};
  for (const auto& r : rams) {
    const float before = car->DamageAmount;
    Contact c(world(), r.layer, r.speed);
    // Each begins while the others go on (a scrape along the road, a wall).
    car->OnCollisionEnter(c.collision);
    EXPECT_NEAR(car->DamageAmount - before, r.added, 1e-3f) << "layer " << r.layer << " at " << r.speed;
    EXPECT_EQ(car->SmokeParticles->emissionEnabled, r.smoke) << "at " << car->DamageAmount;
  }
  EXPECT_EQ(car->TotalWorldCollisions, 4);
}

// One knock is a burst of contacts: the bike, then the limbs of its rider
// thrown onto the car. It counts once; the same bike ramming again a while
// later counts again, and another vehicle in the same moment counts too.
TEST_F(PursuitDriver, ABurstOfContactsWithOneThingIsOneCrash) {
  Mission(Types::FollowDestroy, 1000.0f);
  NavAgentTest* car = Suspect({{0, 0, 0}, {0, 0, 50}});
  Contact bike(world(), world::GameLayers::kPlayer, 20);
  std::vector<engine::Collision> limbs;
  for (const char* name : {"Chest", "LowerArmL", "ShinR"}) {
    engine::GameObject* limb = world().CreateObject(name, &bike.other->transform());
    limb->SetLayer(world::GameLayers::kPlayer);
    engine::Collision c;
    c.gameObject = limb;
    c.relativeVelocity = {8, 0, 0};
    limbs.push_back(c);
  }
  car->OnCollisionEnter(bike.collision);
  for (const engine::Collision& c : limbs) car->OnCollisionEnter(c);
  EXPECT_NEAR(car->DamageAmount, 30.0f, 1e-3f) << "the bike and its rider are one crash";
  Contact other(world(), world::GameLayers::kAI, 50);
  car->OnCollisionEnter(other.collision);
  EXPECT_NEAR(car->DamageAmount, 80.0f, 1e-3f) << "a car hitting it at the same moment is another";
  Step(75);
  car->OnCollisionEnter(limbs[0]);
  EXPECT_NEAR(car->DamageAmount, 110.0f, 1e-3f) << "a ram a second later is a new crash";
}

TEST_F(PursuitDriver, RammedByABodyOrDrivenIntoWaterItTakesDamage) {
  Roads({{-15, -20, 15, 200}});
  NavAgentTest* car = Suspect({{0, 0, 0}, {0, 0, 150}});
  car->HighMaxSpeed = 30;
  // Another body hits it from the side at 20 m/s.
  engine::GameObject* ram = nullptr;
  Build([&](engine::World& w) {
    ram = w.CreateObject("Ram");
    ram->SetLayer(world::GameLayers::kPlayer);
    ram->transform().SetPosition({-6, 0.8f, 0.5f});
    ram->AddComponent<engine::BoxCollider>(Vec3{1, 1, 1});
    ram->AddComponent<engine::RigidBody>()->SetMass(300);
  });
  Step(1);
  ram->GetComponent<engine::RigidBody>()->SetVelocity({20, 0, 0});
  ASSERT_TRUE(StepUntil([&] { return car->DamageAmount > 0; }, 100));
  EXPECT_GE(car->DamageAmount, 30.0f);
  EXPECT_LE(car->DamageAmount, 75.0f);
  // Water is a trigger volume across the road further on.
  engine::GameObject* water = Wall("Water", {0, 0, 60}, {30, 2, 10}, world::GameLayers::kWater);
  water->SetTag(world::kWaterTag);
  water->GetComponent<engine::BoxCollider>()->SetTrigger(true);
  ASSERT_TRUE(StepUntil([&] { return car->DamageAmount >= 10000; }, 60 * 50));
}

TEST_F(PursuitDriver, APartialPathIsDrivenToItsEndThenTheNextWaypointIsTaken) {
  // Two islands 30 m apart: the second waypoint cannot be reached.
  Roads({{-40, -20, 40, 100}, {-40, 130, 40, 250}});
  NavAgentTest* car = Suspect({{0, 0, 0}, {0, 0, 200}, {-20, 0, 20}});
  float farthest = 0;
  int pathsSeen = 0;
  const engine::NavPath* last = nullptr;
  const bool done = StepUntil(
      [&] {
        farthest = std::max(farthest, car->transform().Position().z);
        if (car->Path && &*car->Path != last) ++pathsSeen;
        last = car->Path ? &*car->Path : nullptr;
        if (car->Path) EXPECT_NE(car->Path->status, engine::NavPathStatus::Invalid);
        return car->HasReachedDestination && std::fabs(car->Speed) < 0.5f;
      },
      60 * 50);
  ASSERT_TRUE(done) << "at " << car->transform().Position().z << " waypoint " << car->CurPathId;
  EXPECT_GT(farthest, 75.0f) << "it drove towards the unreachable waypoint";
  EXPECT_LT(farthest, 110.0f) << "and stayed on its island";
  EXPECT_LT(Vec3::Distance(car->transform().Position(), {-20, 0, 20}), 45.0f);
}

TEST_F(PursuitDriver, RoutesThatCannotBeDrivenEndWithTheBrakesOn) {
  Roads({{-40, -40, 40, 40}});
  // A waypoint far off the mesh: the route ends at once.
  NavAgentTest* lost = Suspect({{0, 0, 0}, {0, 0, 500}, {0, 0, 520}});
  Step(3);
  // Stopped, but not arrived: a mission must not count a lost route as done.
  EXPECT_TRUE(lost->HasLostRoute);
  EXPECT_FALSE(lost->HasReachedDestination);
  EXPECT_EQ(lost->InputAcceleration, 0.0f);
  EXPECT_EQ(lost->InputBrake, 1.0f);
  // A looping route of one waypoint has nothing to go round: it stays done.
  NavAgentTest* single = Suspect({{20, 0, 0}}, false, true);
  int flips = 0;
  bool was = single->HasReachedDestination;
  for (int i = 0; i < 100; ++i) {
    Step(1);
    flips += single->HasReachedDestination != was;
    was = single->HasReachedDestination;
  }
  EXPECT_TRUE(single->HasReachedDestination);
  EXPECT_LE(flips, 1);
}

TEST_F(PursuitDriver, ALoopingRouteGoesRoundAgain) {
  Roads({{-60, -20, 60, 100}});
  NavAgentTest* car = Suspect({{0, 0, 0}, {0, 0, 60}, {30, 0, 60}, {30, 0, 10}}, false, true);
  bool finishedOnce = false;
  ASSERT_TRUE(StepUntil(
      [&] {
        finishedOnce = finishedOnce || car->CurPathId >= 3;
        return finishedOnce && car->CurPathId == 1;
      },
      60 * 50));
  EXPECT_FALSE(car->HasReachedDestination);
}

TEST_F(PursuitDriver, AZeroSpeedCapOrNoTimeToReachFullSpeedStillDrives) {
  Roads({{-15, -20, 15, 200}});
  const struct {
    float low, time;
  } cases[] = {{0, 10}, {20, 0}, {0, 0}};
  for (const auto& c : cases) {
    NavAgentTest* car = Suspect({{0, 0, 0}, {0, 0, 150}});
    car->LowMaxSpeed = c.low;
    car->MaxSpeed = c.low;
    car->TimeToReachFullMaxSpeed = c.time;
    for (int i = 0; i < 150; ++i) {
      Step(1);
      ASSERT_TRUE(std::isfinite(car->InputAcceleration) && std::isfinite(car->InputHorizontal) &&
                  std::isfinite(car->SpeedPercent))
          << c.low << " " << c.time;
    }
    EXPECT_GT(car->transform().Position().z, 5.0f) << c.low << " " << c.time;
    world().DestroyImmediate(&car->gameObject());
  }
}

TEST_F(PursuitDriver, WaitsForThePlayerExceptWhenFollowedFromAfar) {
  Roads({{-15, -20, 15, 200}});
  for (Types type : {Types::FollowNear, Types::FollowFar}) {
    MissionManager* missions = Mission(type, 0, false);
    NavAgentTest* car = Suspect({{0, 0, 0}, {0, 0, 150}});
    StepSeconds(3);
    const float moved = car->transform().Position().z;
    if (type == Types::FollowFar) {
      EXPECT_GT(moved, 10.0f);
    } else {
      EXPECT_LT(moved, 0.5f);
      missions->HasPlayerTouchedControlsInLevel = true;
      StepSeconds(3);
      EXPECT_GT(car->transform().Position().z, 10.0f);
    }
    world().DestroyImmediate(&car->gameObject());
    world().DestroyImmediate(&missions->gameObject());
  }
}

TEST_F(PursuitDriver, AWreckedSuspectBikeThrowsItsRider) {
  Roads({{-15, -20, 15, 300}});
  Mission(Types::FollowDestroy, 100.0f);
  NavAgentTest* bike = Suspect({{0, 0, 0}, {0, 0, 280}}, true);
  auto* rider = bike->GetComponent<AIBikeAnimation>();
  ASSERT_NE(rider, nullptr);
  ASSERT_NE(rider->Player, nullptr);
  engine::Transform* figure = rider->Player;
  auto* ragdoll = figure->gameObject().GetComponent<engine::Ragdoll>();
  ASSERT_NE(ragdoll, nullptr);
  ASSERT_FALSE(ragdoll->Bodies().empty());
  EXPECT_FALSE(ragdoll->IsActive());
  ASSERT_NE(rider->Pelvis, nullptr);
  auto* riderBody = rider->Pelvis->gameObject().GetComponent<engine::RigidBody>();
  ASSERT_NE(riderBody, nullptr);
  EXPECT_TRUE(riderBody->IsKinematic());
  auto* animator = figure->gameObject().GetComponent<engine::Animator>();
  ASSERT_NE(animator, nullptr);
  float minUp = 1;
  for (int i = 0; i < 200; ++i) {
    Step(1);
    minUp = std::min(minUp, bike->transform().Up().y);
  }
  EXPECT_GT(bike->transform().Position().z, 20.0f);
  EXPECT_GT(minUp, 0.95f) << "it rides upright";
  EXPECT_TRUE(rider->Parameters.grounded);
  EXPECT_GT(rider->Parameters.speed, 10.0f);
  EXPECT_EQ(animator->GetFloat("speed"), rider->Parameters.speed);
  EXPECT_TRUE(animator->GetBool("grounded"));
  const float seatedHeight = rider->Pelvis->Position().y;
  EXPECT_EQ(figure->Parent(), &bike->transform());

  // Wrecked: off he goes as a ragdoll, and the bike brakes to a stop.
  Contact hit(world(), world::GameLayers::kPlayer, 100);
  bike->OnCollisionEnter(hit.collision);
  bike->DamageAmount = 100;
  Step(1);
  EXPECT_TRUE(bike->Crashed);
  EXPECT_TRUE(rider->IsRagdollActive());
  EXPECT_TRUE(ragdoll->IsActive());
  EXPECT_FALSE(rider->AnimatorEnabled);
  EXPECT_FALSE(animator->Enabled());
  EXPECT_EQ(figure->Parent(), nullptr);
  EXPECT_FALSE(riderBody->IsKinematic());
  for (engine::Collider* c : figure->gameObject().GetComponentsInChildren<engine::Collider>(true))
    EXPECT_TRUE(c->Enabled());
  // Thrown at the bike's speed, not dropped dead; down on the road later.
  EXPECT_GT(riderBody->Velocity().z, 10.0f);
  StepSeconds(4);
  EXPECT_LT(std::fabs(bike->Speed), 1.0f);
  EXPECT_LT(rider->Pelvis->Position().y, seatedHeight - 0.3f) << "he lies on the road";
  EXPECT_EQ(figure->Parent(), nullptr);
}

}  // namespace
}  // namespace pursuit_test
