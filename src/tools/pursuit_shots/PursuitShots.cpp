// pursuit_shots: renders the suspect car driving a route on Map0 with a
// police bike on its tail — on a straight and taking a junction corner —
// offscreen, to PNG files in the folder given (default "."). A development
// tool for looking at the pursuit driver.
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>

#include "content/main/PursuitTemplates.h"
#include "content/maps/CityGenerator.h"
#include "content/maps/MapScenes.h"
#include "content/models/PoliceBikeModels.h"
#include "content/models/RiderModel.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "traffic/NavAgentTest.h"
#include "world/GameLayers.h"

using engine::Quat;
using engine::Vec3;

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  // Declared before the world, so it is destroyed after it and outlives the renderer installed
  // there. Without a context nothing is built and the exit code is 1.
  auto context = engine::OffscreenContext::Create(1280, 720);
  if (!context) return 1;
  engine::World w;
  world::GameLayers::NameAll();
  engine::PhysicsSystem::Install(w);
  auto& nav = engine::NavigationSystem::Install(w);
  engine::AnimationSystem::Install(w);
  engine::AudioOptions audio;
  audio.backend = engine::AudioBackendKind::Null;
  engine::AudioSystem::Install(w, audio);
  auto* renderer = &engine::RenderSystem::Install(w, {engine::RenderBackendKind::OpenGL, 1280, 720});
  w.time().fixedDeltaTime = 0.02f;
  w.Batch([&] { content::MapScenes::Build(w, 0); });
  nav.SetActive("Map0");

  const content::CityData city = content::CityGenerator::Generate(0);
  content::RouteRequest request;
  request.junctions = 2;
  request.minLength = 600;
  content::PursuitRoute route;
  // Tries seeds 1 to 9 and keeps the first route that builds; after nine failures the message
  // printed below is that of the last attempt.
  for (uint64_t seed = 1; seed < 10 && !route.ok; ++seed) {
    request.seed = seed;
    route = content::PursuitRoutes::Build(city, &nav.Active(), city.spawn.position, request);
  }
  if (!route.ok) {
    std::printf("no route: %s\n", route.error.c_str());
    return 1;
  }
  NavAgentTest* car = nullptr;
  engine::GameObject* bike = nullptr;
  engine::GameObject* camera = nullptr;
  w.Batch([&] {
    car = w.Instantiate(content::PursuitTemplates::OnRoute(content::PursuitTemplates::SuspectCar(), route.waypoints))
              ->GetComponent<NavAgentTest>();
    car->SetVehicleColour(engine::Color::FromRgb(0x8a1020));
    bike = content::PoliceBikeModels::Build(w, content::PoliceBikeModels::Style::Patrol);
    engine::GameObject* rider = content::RiderModel::Build(w);
    rider->transform().SetParent(&bike->transform(), false);
    if (engine::Transform* seat = bike->transform().Find("RiderSeat"))
      rider->transform().SetLocalPosition(seat->LocalPosition() + content::RiderModel::SeatOffset());
    camera = w.CreateObject("ShotCamera");
    auto* cam = camera->AddComponent<engine::Camera>();
    cam->fieldOfView = 50.0f;
    cam->farClipPlane = 3000.0f;
  });

  // The bike rides the car's track about a second behind it.
  std::deque<std::pair<Vec3, Quat>> trail;
  bool straight = false, corner = false;
  // At 0.02 s a frame the limit is 120 simulated seconds. The run ends sooner once the corner is
  // shot or the car arrives, so a route without a fitting moment yields fewer pictures.
  for (int frame = 0; frame < 6000 && !corner && !car->HasReachedDestination; ++frame) {
    w.Tick(0.02);
    trail.emplace_back(car->transform().Position(), car->transform().Rotation());
    // At most 50 poses are kept, so the front one is 49 frames, 0.98 s, older than the newest.
    // Until the deque fills, the front stays the first pose and the bike waits there while the car
    // pulls away.
    if (trail.size() > 50) trail.pop_front();
    const auto& [at, facing] = trail.front();
    bike->transform().SetPositionAndRotation(at, facing);
    // Seven units behind the bike along its own heading; the camera sits three units above that
    // and looks at a point one unit above the car, which keeps both in line.
    const Vec3 back = facing * Vec3(0, 0, -7.0f);
    camera->transform().SetPosition(at + back + Vec3(0, 3.0f, 0));
    camera->transform().SetRotation(Quat::LookRotation(car->transform().Position() + Vec3(0, 1, 0) -
                                                       camera->transform().Position()));
    // No shot in the first three seconds (150 frames), though car, bike and camera already move.
    // This also lets the trail fill before its front pose is used to measure a turn.
    if (frame < 150) continue;
    const char* name = nullptr;
    // The comma makes the name and the flag one statement under the if, so each shot is chosen
    // once. The corner test needs this flag, so a turn met before the straight does not count.
    if (!straight && std::fabs(car->InputHorizontal) < 0.05f && car->Speed > 30) name = "suspect-straight", straight = true;
    // Half-way round a turn: 40 degrees from where it headed a second ago.
    if (!corner && straight && Quat::Angle(facing, car->transform().Rotation()) > 40.0f) name = "suspect-corner", corner = true;
    if (!name) continue;
    // Steps the world once more after bike and camera were placed, before the picture is saved.
    // This step adds no pose to the trail.
    w.Tick(0.02);
    const std::string path = dir + "/" + name + ".png";
    std::printf("%s %s (%.0f mph)\n", path.c_str(), renderer->SaveScreenshot(path) ? "saved" : "FAILED", car->Speed);
  }
  return 0;
}
