// Routes on the real cities: built from the lane network through the
// junctions asked for, inside one map square and on the navigation mesh,
// the same for the same seed; and the suspect car driving one on Map0's
// streets to its end, waypoint by waypoint, on the road all the way.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "content/main/PursuitTemplates.h"
#include "content/maps/CityGenerator.h"
#include "content/maps/MapScenes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "support/SceneFixture.h"
#include "traffic/NavAgentTest.h"
#include "world/GameLayers.h"

namespace {

using engine::Vec3;

class PursuitRoute : public testing_support::SceneFixture {
 protected:
  PursuitRoute() {
    physics = &engine::PhysicsSystem::Install(world());
    nav = &engine::NavigationSystem::Install(world());
    world().time().fixedDeltaTime = 0.02f;
    SetFrameTime(0.02);
  }
  engine::PhysicsSystem* physics = nullptr;
  engine::NavigationSystem* nav = nullptr;
};

TEST_F(PursuitRoute, BuiltOnBothCitiesAlongLanesInsideOneSquareAndRepeatable) {
  for (int mapId : {0, 1}) {
    const content::CityData city = content::CityGenerator::Generate(mapId);
    content::RouteRequest request;
    request.junctions = 4;
    request.minLength = 700;
    int made = 0;
    for (uint64_t seed : {1u, 2u, 3u}) {
      request.seed = seed;
      const content::PursuitRoute route = content::PursuitRoutes::Build(city, nullptr, city.spawn.position, request);
      if (!route.ok) {
        // A seed may steer into the map's edge; it says so.
        EXPECT_FALSE(route.error.empty());
        continue;
      }
      ++made;
      EXPECT_GE(route.junctions, 4) << mapId << "/" << seed;
      EXPECT_GE(route.length, 700.0f);
      EXPECT_TRUE(content::PursuitRoutes::InsideOneSquare(city, route.waypoints));
      EXPECT_LT(Vec3::Distance(route.waypoints.front(), city.spawn.position), 10.0f);
      const content::PursuitRoute again = content::PursuitRoutes::Build(city, nullptr, city.spawn.position, request);
      ASSERT_EQ(again.waypoints.size(), route.waypoints.size());
      for (size_t i = 0; i < route.waypoints.size(); ++i)
        EXPECT_EQ(Vec3::Distance(again.waypoints[i], route.waypoints[i]), 0.0f);
    }
    EXPECT_GT(made, 0) << "map " << mapId;
  }
  // Asking for more than the lanes can give inside one square fails, saying why.
  const content::CityData city = content::CityGenerator::Generate(0);
  content::RouteRequest huge;
  huge.junctions = 100000;
  huge.minLength = 1e7f;
  const content::PursuitRoute none = content::PursuitRoutes::Build(city, nullptr, city.spawn.position, huge);
  EXPECT_FALSE(none.ok);
  EXPECT_FALSE(none.error.empty());
  EXPECT_FALSE(content::PursuitRoutes::InsideOneSquare(city, {{0, 0, 0}, {city.mapSize, 0, 0}}));
}

TEST_F(PursuitRoute, TheSuspectCarDrivesAMap0RouteToItsEndOnTheRoad) {
  Build([](engine::World& w) { content::MapScenes::Build(w, 0); });
  nav->SetActive("Map0");
  ASSERT_FALSE(nav->Active().IsEmpty());
  const content::CityData city = content::CityGenerator::Generate(0);
  content::RouteRequest request;
  request.junctions = 1;  // through a junction, and short enough for a quick test
  request.minLength = 400;
  content::PursuitRoute route;
  for (uint64_t seed = 1; seed < 10 && !route.ok; ++seed) {
    request.seed = seed;
    route = content::PursuitRoutes::Build(city, &nav->Active(), city.spawn.position, request);
  }
  ASSERT_TRUE(route.ok) << route.error;

  NavAgentTest* car = nullptr;
  Build([&](engine::World& w) {
    car = w.Instantiate(content::PursuitTemplates::OnRoute(content::PursuitTemplates::SuspectCar(), route.waypoints))
              ->GetComponent<NavAgentTest>();
  });
  ASSERT_NE(car, nullptr);
  const engine::LayerMask road = engine::Layers::Bit(world::GameLayers::kRoad);
  int last = car->CurPathId, skipped = 0, samples = 0, offRoad = 0, frame = 0;
  const int frames = static_cast<int>(route.length / 8.0f / 0.02f);  // at least 8 m/s on average
  const bool done = StepUntil(
      [&] {
        if (car->CurPathId != last) {
          skipped += car->CurPathId - last - 1;
          last = car->CurPathId;
        }
        if (++frame % 25 == 0) {
          ++samples;
          engine::RaycastHit hit;
          const Vec3 p = car->transform().Position();
          if (!physics->Raycast(p + Vec3(0, 3, 0), Vec3::Down(), hit, 6.0f, road) ||
              hit.collider->gameObject().Tag() != world::kStreetTag)
            ++offRoad;
        }
        return car->HasReachedDestination;
      },
      frames);
  ASSERT_TRUE(done) << "waypoint " << car->CurPathId << " of " << route.waypoints.size();
  EXPECT_EQ(skipped, 0);
  EXPECT_EQ(offRoad, 0) << "of " << samples << " samples";
  EXPECT_EQ(car->DamageAmount, 0.0f);
  EXPECT_GT(car->DistanceDriven, route.length * 0.8f);
}

}  // namespace
