// Main scene part: the screens' widget pages, the popup, the in-game message,
// the HUD and the touch controls. Until the pages are built, every screen is
// an empty inactive object, so the screen manager has its ScreenObj slots.
#include <string>

#include "content/main/ScenePart.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/ScreenManager.h"

namespace content {

void BuildScreenPages(engine::World& world, const MainSceneManagers& managers) {
  static const char* const kNames[] = {"Loading",       "Ingame",         "Pause",         "Backscreen",
                                       "ControlSelect", "LevelSelect",    "BikeSelect",    "MissionSelect",
                                       "MissionComplete", "MissionFailed", "Options"};
  engine::GameObject* root = world.CreateObject("Screens");
  for (const char* name : kNames) {
    engine::GameObject* screen = world.CreateObject(std::string(name) + "Screen", &root->transform());
    screen->SetActive(false);
    managers.Screens->ScreenObj.push_back(screen);
  }
}

}  // namespace content
