// Traffic puts its cars on the road by casting down from 10 m above the lane
// point, 30 m long, against the road layer. Over each city's drivable surface
// (what the map scene puts on the road layer, with its copies over the
// edges) that ray must hit everywhere along every lane, on bridges and in
// junctions too; and the free-ride spawn stands on a road, on its lane,
// facing the way the lane runs there.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "content/maps/CityGenerator.h"
#include "content/maps/MapGeometryBuilder.h"
#include "content/maps/MapTrafficBuilder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "traffic/LaneBezierHandler.h"
#include "world/GameLayers.h"

using engine::Vec3;
using Data = TrafficLaneManager;

class LaneRoadSurface : public ::testing::TestWithParam<int> {};

TEST_P(LaneRoadSurface, DownwardRoadRayHitsAlongEveryLaneAndUnderTheSpawn) {
  const int mapId = GetParam();
  const content::CityData city = content::CityGenerator::Generate(mapId);
  engine::World world;
  auto* physics = &engine::PhysicsSystem::Install(world);
  Data::MapTrafficData data = content::MapTrafficBuilder::Build(world, city, nullptr);
  const engine::Mesh drivable = content::MapGeometryBuilder::Drivable(city);
  engine::GameObject* roads = world.CreateObject("Roads");
  roads->SetLayer(world::GameLayers::kRoad);
  std::vector<int> indices(drivable.indices.begin(), drivable.indices.end());
  roads->AddComponent<engine::MeshCollider>(drivable.positions, std::move(indices));
  world.Tick(1.0 / 60.0);
  const engine::LayerMask road = engine::Layers::Bit(world::GameLayers::kRoad);

  auto hitsRoad = [&](const Vec3& at, engine::RaycastHit& hit) {
    return physics->Raycast(at + Vec3(0, 10, 0), Vec3::Down(), hit, 30.0f, road);
  };
  int rays = 0, misses = 0, onBridges = 0;
  for (auto& r : data.RoadData)
    for (int li = 0; li < r.LaneCount; ++li) {
      Data::Lane& lane = r.Lanes[li];
      const float length = lane.Bezier->GetLength(10);
      const int samples = std::max(2, static_cast<int>(length / 4.0f));
      for (int s = 0; s <= samples; ++s) {
        const float t = static_cast<float>(s) / samples;
        // Cars that cast (detail levels 0-2) sit on the curve; only parked ones use the chord.
        {
          const Vec3 p = lane.Bezier->GetPosition(t, true);
          engine::RaycastHit hit;
          ++rays;
          if (!hitsRoad(p, hit)) {
            if (++misses <= 10) ADD_FAILURE() << "no road under road " << lane.RoadID << " lane " << li << " at t " << t
                                              << " (" << p.x << ", " << p.z << ")";
            continue;
          }
          EXPECT_NEAR(hit.point.y, 0.06f, 0.05f);
          for (const auto& b : city.bridges)
            if (p.x > b.min.x && p.x < b.max.x && p.z > b.min.y && p.z < b.max.y) ++onBridges;
        }
      }
    }
  EXPECT_EQ(misses, 0) << "of " << rays << " rays";
  EXPECT_GT(onBridges, 0);  // some lanes do run over the water

  // The spawn: road below, on its lane, heading along it.
  const auto& spawn = city.spawn;
  engine::RaycastHit hit;
  ASSERT_TRUE(hitsRoad(spawn.position, hit));
  EXPECT_LT(hit.point.y, spawn.position.y);
  LaneBezierHandler& curve = *data.RoadData[spawn.lane.road].Lanes[spawn.lane.lane].Bezier;
  float best = 1e9f, bestT = 0.0f;
  for (int s = 0; s <= 200; ++s) {
    const Vec3 p = curve.GetPosition(s / 200.0f, true);
    const float d = std::hypot(p.x - spawn.position.x, p.z - spawn.position.z);
    if (d < best) best = d, bestT = s / 200.0f;
  }
  EXPECT_LT(best, 0.5f) << "the spawn is off its lane";
  EXPECT_LT(Vec3::Angle(spawn.rotation * Vec3::Forward(), curve.GetDirection(bestT) * Vec3::Forward()), 5.0f);
}

INSTANTIATE_TEST_SUITE_P(Cities, LaneRoadSurface, ::testing::Values(0, 1));
