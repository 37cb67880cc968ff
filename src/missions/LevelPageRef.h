// LevelPageRef: the component on the mission-selection page template: the
// page's six mission buttons, its "coming soon" overlay and its widget. The
// records of one mission button and of one mode's generated pages live here
// too; the screen manager keeps the latter.
#pragma once

#include <vector>

#include "engine/core/Component.h"

namespace engine {
class GameObject;
class Label;
class Sprite;
class Widget;
}  // namespace engine
class LevelButtonHandler;

// One mission button of a page.
struct LevelButtonData {
  engine::Label* MissionName = nullptr;
  engine::Label* MissionID = nullptr;
  engine::Sprite* ButtonBackground = nullptr;
  engine::Sprite* ColouredBackground = nullptr;
  engine::Sprite* Star1 = nullptr;
  engine::Sprite* Star2 = nullptr;
  engine::Sprite* Star3 = nullptr;
  LevelButtonHandler* ButtonHandler = nullptr;
  engine::GameObject* Container = nullptr;
};

class LevelPageRef : public engine::Component {
 public:
  std::vector<LevelButtonData> LevelButtons;  // authored, 6 per page
  engine::GameObject* LockedOverlay = nullptr;
  engine::Label* LockedMessage = nullptr;
  engine::Widget* SelfWidget = nullptr;

  unsigned Phases() const override { return 0; }
};

// The pages and pagination of one mode, built at run time.
struct ModeStorage {
  explicit ModeStorage(engine::GameObject* InModeContainer) : ModeContainer(InModeContainer) {}
  engine::GameObject* ModeContainer = nullptr;
  std::vector<LevelPageRef*> LevelPages;
  engine::GameObject* PaginationContainer = nullptr;
  std::vector<engine::Sprite*> PaginationDots;
  engine::Sprite* PaginationIndicator = nullptr;
};
