// model_shots: renders every model template in a row, offscreen, to PNG
// files in the folder given (default "."). A development tool for looking at
// the models.
#include <cstdio>
#include <string>

#include "content/models/ModelKit.h"
#include "content/models/PickupModels.h"
#include "content/models/PoliceBikeModels.h"
#include "content/models/PropModels.h"
#include "content/models/RiderModel.h"
#include "content/models/TrafficCarModels.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"

using namespace content;
using engine::Vec3;

namespace {

// Moves the one camera, ticks the world once with it in its new place, then saves the picture and
// prints the outcome. An object named "ShotCamera" must already exist, because the result of the
// lookup is used without a test.
void Shoot(engine::World& world, engine::RenderSystem& renderer, const Vec3& at, const Vec3& euler, const std::string& path) {
  engine::GameObject* cam = world.Find("ShotCamera");
  cam->transform().SetPosition(at);
  cam->transform().SetEulerAngles(euler);
  world.Tick(1.0 / 60.0);
  std::printf("%s %s\n", path.c_str(), renderer.SaveScreenshot(path) ? "saved" : "FAILED");
}

}  // namespace

int main(int argc, char** argv) {
  // The folder is joined to the file names with a slash and isn't created here.
  const std::string dir = argc > 1 ? argv[1] : ".";
  // The context comes before the world because the renderer needs it. Being declared first, it is
  // also destroyed last, after the world and its systems.
  auto context = engine::OffscreenContext::Create(1280, 720);
  if (!context) return 1;
  engine::World world;
  auto* renderer = &engine::RenderSystem::Install(
      world, {.backend = engine::RenderBackendKind::OpenGL, .framebufferWidth = 1280, .framebufferHeight = 720});
  renderer->settings().fog = false;
  world.Batch([&] {
    engine::GameObject* ground = world.CreateObject("Ground");
    ModelKit::Part(*ground, "Plane", engine::MeshBuilder::Plane(200, 200),
                   ModelKit::Paint(engine::Color::FromRgb(0x55575a)));
    engine::GameObject* cam = world.CreateObject("ShotCamera");
    cam->AddComponent<engine::Camera>()->fieldOfView = 40.0f;
    // Bikes in a row along x, sirens on.
    for (int i = 0; i < PoliceBikeModels::kStyleCount; ++i) {
      engine::GameObject* bike = PoliceBikeModels::Build(world, static_cast<PoliceBikeModels::Style>(i));
      // Steps of 2.5 from -6.25 put a sixth bike at +6.25, so a row of six is centred on the
      // camera.
      bike->transform().SetPositionAndRotation({-6.25f + i * 2.5f, 0, 0}, engine::Quat::Euler(0, 60, 0));
      // The model builder leaves siren lamps switched off, so they are turned on here to show in
      // the picture.
      for (auto* l : bike->GetComponentsInChildren<engine::Light>(true)) l->SetEnabled(true);
    }
    engine::GameObject* sb = PoliceBikeModels::BuildSuspectBike(world);
    // At x = 9 the suspect bike stands clear of a row ending at 6.25, and the rider at -9 balances
    // it on the other side.
    sb->transform().SetPositionAndRotation({9.0f, 0, 0}, engine::Quat::Euler(0, 60, 0));
    engine::GameObject* rider = RiderModel::Build(world);
    rider->transform().SetPositionAndRotation({-9.0f, 0, 0}, engine::Quat::Euler(0, 200, 0));
    // Cars in a row further back.
    for (int i = 0; i < TrafficCarModels::kKindCount; ++i) {
      engine::GameObject* car = world.Instantiate(TrafficCarModels::TemplateFor(static_cast<TrafficCarModels::Kind>(i), i));
      car->transform().SetPositionAndRotation({-16.0f + i * 5.0f, 0, 14.0f}, engine::Quat::Euler(0, 35, 0));
      // One car shows its hazard lights. The kind at index 2 must have the child "HazardLightsOn",
      // since the result of Find is used directly.
      if (i == 2) car->transform().Find("HazardLightsOn")->gameObject().SetActive(true);
    }
    engine::GameObject* suspect = TrafficCarModels::BuildSuspectCar(world);
    suspect->transform().SetPositionAndRotation({15.0f, 0, 14.0f}, engine::Quat::Euler(0, 35, 0));
    engine::GameObject* pickup = PickupModels::Pickup(world);
    pickup->transform().SetPosition({-6, 0, 30});
    engine::GameObject* marker = PickupModels::DestinationMarker(world);
    marker->transform().SetPosition({6, 0, 30});
    const engine::Template props[] = {&PropModels::Cone, &PropModels::Barrier, &PropModels::Bin, &PropModels::Bench};
    // The bound must match the length of props. The four stand at x = -3, -1, 1 and 3, in front of
    // the bikes.
    for (int i = 0; i < 4; ++i) world.Instantiate(props[i], Vec3(-3.0f + i * 2.0f, 0, -4.0f), engine::Quat::Euler(0, 20, 0));
  });
  // Half a second passes before the first picture so the beams have particles in them: at 12 to 18
  // units per second the earliest have climbed about 6 to 9 units.
  for (int i = 0; i < 30; ++i) world.Tick(1.0 / 60.0);
  // The camera looks along +Z, so each shot stands at a smaller z than its subject: -11 for the
  // bikes at 0, -6 for the cars at 14, and 10 for the pickups at 30. A positive pitch looks down,
  // and the negative one of the last shot looks up along the beams.
  Shoot(world, *renderer, {0, 2.2f, -11.0f}, {6, 0, 0}, dir + "/models-bikes.png");
  Shoot(world, *renderer, {0, 6.0f, -6.0f}, {16, 0, 0}, dir + "/models-cars.png");
  Shoot(world, *renderer, {0, 4.0f, 10.0f}, {-12, 0, 0}, dir + "/models-pickups.png");
  return 0;
}
