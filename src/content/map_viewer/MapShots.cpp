// map_shots: renders screenshots of both cities offscreen — from above, at
// street level and the lane network — into the folder given (default ".").
// A development tool for looking at the generated maps.
#include <cstdio>
#include <string>

#include "content/map_viewer/MapViewer.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "world/MapContents.h"

// Writes four pictures for each of the two maps, named like map0-above.png. The exit code is 1
// only when no offscreen context can be made; a picture that fails to save is reported on its own
// output line and the run goes on.
int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  auto context = engine::OffscreenContext::Create(1280, 720);
  if (!context) return 1;
  for (int id : {0, 1}) {
    // Each map gets a fresh world, destroyed at the end of the pass while the context it draws
    // with is still alive.
    engine::World world;
    auto* renderer = &engine::RenderSystem::Install(
        world, {.backend = engine::RenderBackendKind::OpenGL, .framebufferWidth = 1280, .framebufferHeight = 720});
    renderer->settings().fog = false;
    engine::GameObject* cam = nullptr;
    world.Batch([&] { cam = content::MapViewer::Build(world, id); });
    auto* fly = cam->GetComponent<content::FreeCamera>();
    // Every shot sets its own pose, so the camera must not start touring by itself.
    fly->tourWhenIdle = false;
    MapContents* contents = MapContents::Find(world, id);
    const engine::Vec3 spawn = contents->FreeplaySpawn->Position();
    const float spawnYaw = contents->FreeplaySpawn->EulerAngles().y;
    struct Shot {
      const char* name;
      engine::Vec3 at;
      float pitch, yaw;
      bool lines;
    };
    // The two views pitched 89 degrees look almost straight down and show the lane lines. The
    // junction's position is only a fallback, replaced below when the map has a junction.
    const Shot shots[] = {
        {"above", {-300, 1500, -2100}, 40, 0, false},
        {"overhead", {spawn.x, 450, spawn.z}, 89, 0, true},
        {"street", spawn + engine::Vec3(0, 1.7f, 0), 4, spawnYaw, false},
        {"junction", {0, 0, 0}, 89, 0, true},
    };
    engine::GameObject* lines = world.Find("Map" + std::to_string(id) + "/LaneLines");
    for (const Shot& s : shots) {
      engine::Vec3 at = s.at;
      if (std::string(s.name) == "junction") {
        // Above the first junction of the lane network.
        for (const auto& road : contents->TrafficData.RoadData)
          if (road.IntersectionID >= 0) {
            // Stands 80 above the start of the junction's first lane, so that road must have at
            // least one lane.
            at = road.Lanes[0].StartLane->Position() + engine::Vec3(0, 80, 0);
            break;
          }
      }
      lines->SetActive(s.lines);
      renderer->settings().fog = std::string(s.name) == "street";
      // The angles go to the FreeCamera component, while the position is set on the transform.
      fly->pitchDegrees = s.pitch;
      fly->yawDegrees = s.yaw;
      cam->transform().SetPosition(at);
      world.Tick(1.0 / 60.0);
      // Set again so that the second tick, the last before the screenshot, also starts from the
      // shot's exact position, whatever the first did to the camera.
      cam->transform().SetPosition(at);
      world.Tick(1.0 / 60.0);
      const std::string path = dir + "/map" + std::to_string(id) + "-" + s.name + ".png";
      std::printf("%s %s\n", path.c_str(), renderer->SaveScreenshot(path) ? "saved" : "FAILED");
    }
  }
  return 0;
}
