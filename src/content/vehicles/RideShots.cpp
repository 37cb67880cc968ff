// ride_shots: pictures of a catalogue bike being ridden on the test street,
// offscreen, to PNG files in the folder given (default "."): leaning through
// a bend at speed, a wheelie, and a power slide. A development tool for
// looking at the rig's pivots, lean and suspension.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/models/ModelKit.h"
#include "content/vehicles/RideCourse.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "vehicles/BikeControl.h"

using engine::Vec3;

// Takes the output folder and the bike's catalogue index; text that is not a number counts as bike
// 0. A failed save is printed, but only a missing context changes the exit code.
int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  const int bike = argc > 2 ? std::atoi(argv[2]) : 0;
  auto context = engine::OffscreenContext::Create(960, 540);
  if (!context) return 1;
  engine::RenderSystem* renderer = nullptr;
  // The callback runs inside the constructor, so renderer is already set when the shots below use
  // it.
  content::RideCourse course(bike, 1.0 / 60.0, true, {0, 0, -2000}, nullptr, [&](engine::World& w) {
    renderer = &engine::RenderSystem::Install(
        w, {.backend = engine::RenderBackendKind::OpenGL, .framebufferWidth = 960, .framebufferHeight = 540});
    renderer->settings().fog = false;
  });
  engine::World& world = course.world();
  engine::GameObject* paint = world.CreateObject("RoadPaint");
  // Dashes 2 m long start 6 m apart, running beside the bike's line from z = -2000 to z = 394.
  for (int i = 0; i < 400; ++i)
    content::ModelKit::Part(*paint, "Dash", engine::MeshBuilder::Box({0.15f, 0.01f, 2.0f}),
                            content::ModelKit::Paint(engine::Color::FromRgb(0xf0f0f0)), {3.0f, 0.005f, -2000.0f + i * 6.0f});
  engine::GameObject* cam = world.CreateObject("ShotCamera");
  cam->AddComponent<engine::Camera>()->fieldOfView = 45.0f;
  // Places the camera, then ticks the world once so that the picture shows the new view. The tick
  // also moves the ride on by 1/60 s, so at 27 m/s the bike is about 0.45 m past the point aimed
  // at.
  auto shoot = [&](const char* name, const Vec3& offset) {
    const Vec3 p = course.Position();
    cam->transform().SetPosition(p + offset);
    cam->transform().LookAt(p + Vec3(0, 0.7f, 0));
    world.Tick(1.0 / 60.0);
    const std::string path = dir + "/ride-" + std::to_string(bike) + "-" + name + ".png";
    std::printf("%s %s (%.0f mph, roll %.1f, wheelie %.1f)\n", path.c_str(), renderer->SaveScreenshot(path) ? "saved" : "FAILED",
                course.Mph(), course.bike().RollDegrees(), course.bike().Wheelie);
  };
  shoot("standing", {3.0f, 1.2f, 3.0f});
  course.Throttle(1);
  course.Seconds(4);
  course.Steer(1);
  course.Seconds(1.2);
  // Worked out after the bend, because the bike's heading has changed by then.
  const Vec3 behind = course.rig().root->transform().Forward() * -4.5f + Vec3(0, 1.4f, 0);
  shoot("lean", behind);
  // Rides straight for a while so the lean has gone before the wheelie starts; the throttle stays
  // open throughout.
  course.Steer(0);
  course.Seconds(1.5);
  course.Lean(1);
  course.Seconds(1.5);
  shoot("wheelie", course.rig().root->transform().Right() * 4.0f + Vec3(0, 1.0f, 0));
  course.Lean(0);
  course.Seconds(1.5);
  course.Steer(1);
  // Braking while the steering is still held over is what starts the slide. The short wait catches
  // it before the speed is gone.
  course.Throttle(-1);
  course.Seconds(0.3);
  shoot("slide", course.rig().root->transform().Forward() * -4.0f + course.rig().root->transform().Right() * 2.0f +
                     Vec3(0, 1.5f, 0));
  return 0;
}
