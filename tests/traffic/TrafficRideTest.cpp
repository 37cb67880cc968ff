// A simulated free ride on each real map, headless: the game's fill, then a
// rider who rides the lanes and stops now and then in the traffic's way.
// Throughout, every car stays on the lane network exactly once and no two
// cars sit inside each other on a lane; at the end fewer than 2 % are stuck.
// The CI form rides 150 s at 30 frames a second; SR_TRAFFIC_RIDE_SECONDS=1800
// rides the full half hour at 60.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "content/maps/CityGenerator.h"
#include "content/maps/MapScenes.h"
#include "content/models/TrafficCarModels.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "support/SceneFixture.h"
#include "traffic/LaneBezierHandler.h"
#include "traffic/TrafficLaneManager.h"
#include "traffic/TrafficLaneRider.h"

namespace {

double RideSeconds() {
  const char* text = std::getenv("SR_TRAFFIC_RIDE_SECONDS");
  const double seconds = text ? std::atof(text) : 0.0;
  return seconds > 0.0 ? seconds : 150.0;
}

class FreeRide : public testing_support::SceneFixture, public ::testing::WithParamInterface<int> {
 protected:
  FreeRide() {
    engine::Log::SetEchoToStderr(false);
    engine::Random::Shared().Seed(20261224);
    // No physics: the ride is about the lanes, and the map's props would cost most of each frame.
    longForm = std::getenv("SR_TRAFFIC_RIDE_SECONDS") != nullptr;
    SetFrameTime(longForm ? 1.0 / 60.0 : 1.0 / 30.0);
  }
  ~FreeRide() override { engine::Log::SetEchoToStderr(true); }

  void Enter(int mapId) {
    Build([&](engine::World& w) {
      content::MapScenes::Build(w, mapId, false);
      traffic = w.CreateObject("Traffic")->AddComponent<TrafficLaneManager>();
      content::TrafficCarModels::Configure(*traffic);
      rider = w.CreateObject("Rider");
    });
    Step(3);
    traffic->SetActiveMap(mapId);
    const content::CityData city = content::CityGenerator::Generate(mapId);
    ride = std::make_unique<TrafficLaneRider>(*traffic, rider->transform(), city.spawn.lane.road, city.spawn.lane.lane);
    ride->Ride(0.0f, 0.0f);
    traffic->SetActiveVehicle(&rider->transform());
    // The level entry's fill: 20 attempts a frame until the map's count.
    target = city.trafficFill;
    for (int attempts = 0; traffic->TotalAIVehicles < target && attempts < target * 50; ++attempts) {
      traffic->SpawnRandomTrafficVehicle(-1, -1);
      if (attempts % 20 == 19) Step();
    }
    ASSERT_EQ(traffic->TotalAIVehicles, target);
  }

  // Every car has exactly one record on a lane, counts agree, progress is
  // sane, and on-road cars of one lane keep apart. Returns the number of faults.
  int CheckNetwork() {
    int faults = 0;
    std::vector<int> seen(traffic->CarObjects.size(), 0);
    for (auto& road : traffic->ActiveMapTrafficData->RoadData)
      for (auto& lane : road.Lanes) {
        faults += lane.TotalActiveAIVehicles != static_cast<int>(lane.ActiveAIVehicles.size());
        const float length = lane.Bezier->GetLength(10);
        std::vector<float> along;
        for (auto& rec : lane.ActiveAIVehicles) {
          if (rec.VehicleID < 0 || rec.VehicleID >= static_cast<int>(seen.size())) {
            ++faults;
            continue;
          }
          ++seen[rec.VehicleID];
          faults += !(rec.VehicleProgress >= 0.0f && rec.VehicleProgress <= 1.0f);
          if (traffic->CarObjects[rec.VehicleID].IsOnRoad) along.push_back(rec.VehicleProgress * length);
        }
        std::sort(along.begin(), along.end());
        for (size_t i = 1; i < along.size(); ++i)
          if (along[i] - along[i - 1] < kOverlapMetres) {
            ++faults;
            ++overlaps;
          }
      }
    for (int n : seen) faults += n != 1;
    faults += traffic->TotalAIVehicles != static_cast<int>(traffic->CarObjects.size());
    return faults;
  }

  // Rides for `seconds`: a minute's ride at 20 m/s, then twenty seconds stopped in the lane.
  void RideFor(double seconds) {
    const int frames = static_cast<int>(seconds / FrameTime());
    const int perSecond = static_cast<int>(1.0 / FrameTime() + 0.5);
    for (int frame = 0; frame < frames; ++frame) {
      const bool parked = (frame / perSecond) % 80 >= 60;
      ride->Ride(static_cast<float>(FrameTime()), parked ? 0.0f : 20.0f);
      Step();
      if (frame % perSecond == 0) faults += CheckNetwork();
    }
  }

  static constexpr float kOverlapMetres = 3.0f;  // centres this close: one car inside the other
  TrafficLaneManager* traffic = nullptr;
  engine::GameObject* rider = nullptr;
  std::unique_ptr<TrafficLaneRider> ride;
  int target = 0, faults = 0, overlaps = 0;
  bool longForm = false;
};

TEST_P(FreeRide, EveryCarStaysOnTheNetworkApartAndHardlyAnyGetStuck) {
  Enter(GetParam());
  RideFor(RideSeconds());
  EXPECT_EQ(faults, 0) << overlaps << " overlaps";
  const TrafficLaneManager::TrafficSummary s = traffic->GetTrafficSummary();
  EXPECT_EQ(s.cars, target);
  EXPECT_EQ(s.moving + s.stopped, s.cars);
  EXPECT_LT(s.stuck * 50, s.cars) << traffic->TrafficSummaryJson();
  RecordProperty("traffic", traffic->TrafficSummaryJson());
}

INSTANTIATE_TEST_SUITE_P(Maps, FreeRide, ::testing::Values(0, 1), [](const auto& info) {
  return "Map" + std::to_string(info.param);
});

// A mission closes junction 38 of Map1 for its length: the rest of the city keeps moving.
TEST_F(FreeRide, ClosingJunction38LeavesMap1Moving) {
  Enter(1);
  traffic->CloseIntersection(38);
  RideFor(RideSeconds());
  EXPECT_EQ(faults, 0) << overlaps << " overlaps";
  const TrafficLaneManager::TrafficSummary s = traffic->GetTrafficSummary();
  EXPECT_LT(s.stuck * 50, s.cars) << traffic->TrafficSummaryJson();
  // Cars that were on their way to the junction when it closed queue at it;
  // everyone else drives on.
  EXPECT_GT(s.moving * 2, s.cars) << traffic->TrafficSummaryJson();
  RecordProperty("traffic", traffic->TrafficSummaryJson());
}

}  // namespace
