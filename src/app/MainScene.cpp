/*
 * Registers a scene once; its builder asks for 60 frames a second and creates one object carrying
 * the frame-rate demo.
 */
#include "app/MainScene.h"

#include "app/FrameRateDemo.h"
#include "engine/core/World.h"

namespace app {

void RegisterMainScene() {
  if (engine::World::IsSceneRegistered(kMainSceneName)) return;
  engine::World::RegisterScene(kMainSceneName, [](engine::World& world) {
    world.time().targetFrameRate = 60;
    world.CreateObject("FrameRateDemo")->AddComponent<FrameRateDemo>();
  });
}

}  // namespace app
