// traffic_shots: renders screenshots of the traffic offscreen into the folder
// given (default ".") — a busy junction of Map1, a queue behind a stopped
// police bike, and a rammed car with its hazard lights on. A development tool
// for looking at traffic as the game draws it.
#include <cstdio>
#include <string>

#include "content/maps/MapScenes.h"
#include "content/models/PoliceBikeModels.h"
#include "content/models/TrafficCarModels.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "traffic/AICarHandler.h"
#include "traffic/LaneBezierHandler.h"
#include "traffic/TrafficLaneManager.h"

namespace {

using engine::Vec3;

// One complete small game world per picture, so cars and physics from one shot cannot affect the
// next. The pointers refer to things living in `world` and are good only as long as the Scene.
struct Scene {
  engine::World world;
  engine::RenderSystem* renderer = nullptr;
  TrafficLaneManager* traffic = nullptr;
  engine::GameObject* bike = nullptr;
  engine::GameObject* camera = nullptr;

  Scene() {
    // Rendering and physics are installed before any object is made, so both systems are there
    // when the map, traffic and bike are built.
    renderer = &engine::RenderSystem::Install(
        world, {.backend = engine::RenderBackendKind::OpenGL, .framebufferWidth = 1280, .framebufferHeight = 720});
    engine::PhysicsSystem::Install(world);
    world.Batch([&] {
      content::MapScenes::Build(world, 1);
      traffic = world.CreateObject("Traffic")->AddComponent<TrafficLaneManager>();
      content::TrafficCarModels::Configure(*traffic);
      bike = content::PoliceBikeModels::Build(world, content::PoliceBikeModels::Style(0));
      camera = world.CreateObject("Camera");
      camera->AddComponent<engine::Camera>();
    });
    // Kinematic bodies are not moved by forces, so the bike stays where each shot puts it.
    for (auto* body : bike->GetComponentsInChildren<engine::RigidBody>()) body->SetKinematic(true);
    for (int i = 0; i < 3; ++i) world.Tick(1.0 / 60.0);
    // Comes after Configure and the first frames; ActiveMapTrafficData, which the shots read, is
    // checked just after this.
    traffic->SetActiveMap(1);
    traffic->SetActiveVehicle(&bike->transform());
    if (!traffic->ActiveMapTrafficData) std::printf("no lane network for Map1\n");
  }
  // Needs a loaded lane network and valid indices; nothing is checked here.
  TrafficLaneManager::Lane& Lane(int road, int lane) { return traffic->ActiveMapTrafficData->RoadData[road].Lanes[lane]; }
  // The ordinary road whose first lane is the longest straight one.
  int LongestStraightRoad() {
    const auto& roads = traffic->ActiveMapTrafficData->RoadData;
    int best = 0;
    float bestLength = 0.0f;
    for (size_t r = 0; r < roads.size(); ++r) {
      // Passes over junction roads, roads without lanes, and curves, which are told by having
      // control points. If nothing qualifies the result is road 0.
      if (roads[r].IntersectionID >= 0 || roads[r].Lanes.empty() || roads[r].Lanes[0].Bezier->ControlPointCount() > 0)
        continue;
      const float length = roads[r].Lanes[0].Bezier->GetLength(10);
      if (length > bestLength) best = static_cast<int>(r), bestLength = length;
    }
    return best;
  }
  void Run(double seconds) {
    // Simulated time in fixed steps, not real time: 6 seconds is 360 ticks and 0.05 is 3.
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) world.Tick(1.0 / 60.0);
  }
  void Shoot(const Vec3& from, const Vec3& at, const std::string& path) {
    camera->transform().SetPosition(from);
    camera->transform().LookAt(at);
    // One more frame must be run after the camera moves, or the picture would show the old view.
    world.Tick(1.0 / 60.0);
    std::printf("%s %s\n", path.c_str(), renderer->SaveScreenshot(path) ? "saved" : "FAILED");
  }
};

}  // namespace

// Returns 1 without an offscreen context, 2 if the junction is not found, otherwise 0; a failed
// screenshot is only printed.
int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  engine::Log::SetEchoToStderr(false);
  // Created outside the blocks so that it outlives every Scene, whose renderer draws with it.
  auto context = engine::OffscreenContext::Create(1280, 720);
  if (!context) return 1;

  {  // A busy junction: the first four-way junction, the bike parked beside it, cars on every approach.
    Scene s;
    const auto& roads = s.traffic->ActiveMapTrafficData->RoadData;
    int junction = -1;
    for (size_t r = 0; r < roads.size() && junction < 0; ++r)
      if (roads[r].IntersectionID == 38) junction = static_cast<int>(r);
    if (junction < 0) return 2;
    // Taken from the first lane's point 0, so it marks one lane's point at the junction, not an
    // average of them all.
    const Vec3 centre = roads[junction].Lanes[0].Bezier->GetPoint(0);
    s.bike->transform().SetPosition(centre + Vec3(14, 0, 14));
    for (size_t r = 0; r < roads.size(); ++r) {
      if (roads[r].IntersectionID >= 0) continue;
      for (size_t l = 0; l < roads[r].Lanes.size(); ++l) {
        // Lanes whose end lies within 40 of the junction count as approaches; each gets three cars
        // near its end, the front one first.
        const Vec3 end = roads[r].Lanes[l].Bezier->GetPoint(3);
        if (Vec3::Distance(end, centre) < 40.0f)
          for (float p : {0.97f, 0.9f, 0.83f}) s.traffic->SpawnTrafficVehicleAt(static_cast<int>(r), static_cast<int>(l), p);
      }
    }
    s.Run(6);
    s.Shoot(centre + Vec3(-45, 38, -45), centre, dir + "/traffic-junction-map1.png");
  }
  {  // A queue behind the stopped bike on an ordinary lane.
    Scene s;
    const int road = s.LongestStraightRoad();
    auto& curve = *s.Lane(road, 0).Bezier;
    const float length = curve.GetLength(10);
    const Vec3 stop = curve.GetPosition(0.8f, true);
    s.bike->transform().SetPositionAndRotation(stop, curve.GetDirection(0.8f));
    // Turns distances behind the bike into fractions of the lane. On a lane 400 long, 40 back is
    // 0.8 - 0.1 = 0.7. The lane must be longer than about 144, or the last car's fraction would
    // fall below zero.
    for (float m : {40.0f, 65.0f, 90.0f, 115.0f}) s.traffic->SpawnTrafficVehicleAt(road, 0, 0.8f - m / length);
    s.Run(14);
    const Vec3 back = curve.GetPosition(0.8f - 45.0f / length, true);
    // On a straight lane `back` is 45 behind the bike, so the camera stands about 16 ahead of it,
    // raised and to one side, looking back down the queue.
    s.Shoot(stop + (stop - back) * 0.35f + Vec3(6, 7, 0), back, dir + "/traffic-queue-behind-bike.png");
  }
  {  // A rammed car: off its lane, hazard lights on.
    Scene s;
    const int road = s.LongestStraightRoad();
    auto& curve = *s.Lane(road, 0).Bezier;
    const Vec3 at = curve.GetPosition(0.5f, true);
    s.bike->transform().SetPosition(at + Vec3(8, 0, 8));
    const int id = s.traffic->SpawnTrafficVehicleAt(road, 0, 0.5f);
    s.Run(1);
    TrafficLaneManager::CarData& car = s.traffic->CarObjects[id];
    // Puts the car by hand into the state of a struck one. Its body was built kinematic and
    // without gravity, so both are switched before the spin is given.
    car.IsOnRoad = false;
    car.CarHandler->SetHazardLights(true);
    car.VehicleRigidbody->SetKinematic(false);
    car.VehicleRigidbody->SetUseGravity(true);
    car.VehicleRigidbody->SetAngularVelocity({0, 40, 0});
    // The hazard lights blink, so after this the loop runs on in short steps until the lit lenses
    // have been moved up from far below, and the picture catches them on.
    s.Run(1.2);
    while (!(car.CarHandler->HazardLights_Enabled->LocalPosition().y > -1.0f)) s.Run(0.05);
    // Read only now, as the loose car has moved since it was spawned.
    const Vec3 p = car.VehicleObj->transform().Position();
    s.Shoot(p + Vec3(-7, 3.5f, -7), p, dir + "/traffic-rammed-hazards.png");
  }
  return 0;
}
