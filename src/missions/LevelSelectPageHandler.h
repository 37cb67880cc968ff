// LevelSelectPageHandler: tracks which page of the mission selection is in
// view, pages on and back with wrap-around, moves the pagination ring, hands
// the page's buttons to the controller navigation and remembers each mode's
// last viewed page in the save data.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {
class CenterOnChild;
class GameObject;
}  // namespace engine
class ScreenOptionHighlightHandler;

class LevelSelectPageHandler : public engine::Component {
 public:
  std::vector<engine::CenterOnChild*> PageCentering;  // one per mode, in mode order
  int ActivePage = 0;
  int ActiveMode = 0;
  engine::GameObject* LastCenteredPage = nullptr;
  ScreenOptionHighlightHandler* ScreenControllerNavigation = nullptr;

  void JumpToPage(int ModeID, int PageID, bool SlideIntoPlace);
  void NextPage();
  void PrevPage();
  void OnPageCentering(engine::GameObject* CenteredPage);
  void OnPageCenteringStarted();
  void OnPageCenteringFinished();

  void OnEnable() override;
  void OnDisable() override;
  unsigned Phases() const override { return 0; }

 private:
  void UpdateActivePage();
  // Brings every mode back to its remembered page once the pages are laid out.
  engine::Routine JumpToRememberedPages();

  struct Subscription {
    engine::CenterOnChild* centering = nullptr;
    int centered = 0;
    int finished = 0;
  };
  std::vector<Subscription> subscriptions_;
};
