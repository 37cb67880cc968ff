// ScreenManager: owns the full-screen UI pages ("screens"). Every request to
// show a screen goes into a first-in-first-out queue that one routine works
// off a step per frame, so switching on, switching off and the bookkeeping
// keep a fixed order even when several requests arrive in one frame. Next to
// the queue it keeps the stack of shown screens (the top one is where the
// controller highlight works) and answers whether a level is being played.
// It also holds the mission-selection pages it generates; that part of the
// class is implemented with the missions (missions/ScreenManagerMissionSelect.cpp).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "missions/LevelPageRef.h"

namespace engine {
class GameObject;
}
class LevelSelectPageHandler;

// The screens; the value indexes ScreenManager::ScreenObj. Unknown = no screen.
enum class ScreenType {
  Loading,
  Ingame,
  Pause,
  Backscreen,
  ControlSelect,
  LevelSelect,
  BikeSelect,
  MissionSelect,
  MissionComplete,
  MissionFailed,
  Options,
  Unknown,
};

// One queued screen request.
struct ScreenQueue {
  ScreenQueue(ScreenType InType, bool InCloseOthers) : Type(InType), CloseOthers(InCloseOthers) {}
  ScreenType Type;
  bool CloseOthers;
};

class ScreenManager : public engine::Component {
 public:
  static ScreenManager* Instance;

  // Root object of each screen, indexed by ScreenType (no entry for Unknown).
  std::vector<engine::GameObject*> ScreenObj;
  // The screen stack: each screen at most once, the last entry on top.
  std::vector<ScreenType> ActiveScreens;
  std::vector<ScreenQueue> ScreenQueueList;
  bool isProcessingScreens = false;
  engine::GameObject* BikeSelectionBikes = nullptr;

  // Mission-selection pages (built across frames from the mission catalogue).
  engine::GameObject* LevelPageContainer = nullptr;
  engine::Template LevelPageTemplate;
  engine::GameObject* LevelPaginationContainer = nullptr;
  engine::Template LevelPaginationDotTemplate;
  engine::Template LevelPaginationRingTemplate;
  LevelSelectPageHandler* LevelSelectHandler = nullptr;
  std::vector<ModeStorage> GeneratedModeData;

  void SetScreen(ScreenType RequestedScreen, bool CloseOthers, bool analyticsLog);
  void HideScreen(ScreenType RequestedScreen, bool analyticsLog);
  bool IsScreenActive(ScreenType Screen) const;
  bool IsScreenTopmost(ScreenType Screen) const;
  ScreenType GetTopmostScreen() const;
  bool IsIngame() const;
  void AddScreenToActiveOrBringToFront(ScreenType Screen);
  void LogScreen(ScreenType Screen);

  // Mission selection (implemented in missions/ScreenManagerMissionSelect.cpp).
  void GenerateMissionSelect();
  engine::Routine GenerateMissionSelectRoutine();
  void UpdateMissionSelect(bool InitSetup);
  void SetMissionMode(int ModeID);

  // The name of a screen ("BikeSelect"), "Unknown" for Unknown.
  static const char* ScreenName(ScreenType Screen);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  unsigned Phases() const override { return 0; }

 private:
  engine::Routine ProcessQueue(bool analyticsLog);
  engine::GameObject* ScreenObject(ScreenType Screen) const;
};
