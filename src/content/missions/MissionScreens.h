// MissionScreens: the missions' widgets inside the game's screens — the
// mission HUD on the in-game screen (brief panel, objective meter, spook
// meter with its zones, GPS arrow, movement hint), the swipeable pages of
// mission buttons with their pagination dots on the mission selection, and
// the stars, message, count-down bar and button cover of the two results
// screens. Each screen's page is the screen manager's object for it; the
// builder adds its widgets there and hands every reference to the mission
// manager, the screen manager and the page handler.
#pragma once

#include "engine/core/World.h"

class MissionManager;
class ScreenManager;

namespace content {

class MissionScreens {
 public:
  // Needs the screen objects (ScreenManager::ScreenObj) to exist.
  static void Build(engine::World& world, MissionManager& missions, ScreenManager& screens);

  // The page of six mission buttons with its "coming soon" overlay.
  static engine::Template LevelPage();
  static engine::Template PaginationDot();
  static engine::Template PaginationRing();

  // The size of the page area (UI units).
  static constexpr float kPageWidth = 1100.0f;
  static constexpr float kPageHeight = 430.0f;
};

}  // namespace content
