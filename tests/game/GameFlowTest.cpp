// The game's flow through the real main scene: the first screen, entering
// free ride, pausing, the back screen, the level entry's guards, leaving a
// level, the play-time prompts and the play-time sum.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/nav/NavPath.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/ui/Label.h"
#include "game/IngameMessageManager.h"
#include "game/MessagePopupManager.h"
#include "game/OptionsStatisticsLabel.h"
#include "missions/MissionManager.h"
#include "persistence/SaveDataManager.h"
#include "game/GameFlowFixture.h"
#include "traffic/LaneBezierHandler.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/UnfreezeManager.h"
#include "vehicles/UnfreezeOnCollision.h"
#include "vehicles/VehicleManager.h"

namespace game_tests {
namespace {

using BT = ButtonHandler::ButtonType;

class GameFlow : public GameFlowFixture {
 protected:
  // From the first screen into free ride on `map` (the first launch asks for
  // the controls; joystick is chosen).
  void EnterFreeRide(int map) {
    Boot();
    ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
    screens().SetScreen(ScreenType::LevelSelect, true, true);
    ASSERT_TRUE(WaitForTop(ScreenType::LevelSelect));
    ASSERT_TRUE(Press(map == 0 ? BT::StartGameMap1 : BT::StartGameMap2));
    ASSERT_TRUE(WaitForTop(ScreenType::ControlSelect));
    ASSERT_TRUE(Press(BT::SelectJoystickControls));
    ASSERT_TRUE(WaitForTop(ScreenType::Ingame));
  }
};

TEST_F(GameFlow, FirstLaunchShowsTheBikeSelectionAndLoadsBothMapsWithOnlyOneLive) {
  Boot();
  Step();
  EXPECT_EQ(screens().GetTopmostScreen(), ScreenType::Unknown) << "nothing is on top before the first switch is done";
  ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  EXPECT_EQ(screens().ActiveScreens, std::vector<ScreenType>{ScreenType::BikeSelect});
  ASSERT_TRUE(StepUntil([&] { return game().IsMapsReady; }, 600));
  ASSERT_EQ(game().MapObjects.size(), 2u);
  EXPECT_TRUE(MapLive(0));
  EXPECT_FALSE(MapLive(1));
  EXPECT_TRUE(SaveDataManager::Instance->PlayerAnalytics.HasEverOpenedBikeSelect);
  EXPECT_EQ(game().SelectedControlMethod, GameManager::ControlMethods::Joystick);
}

// A start and every level entered are counted and saved at once (what is
// read back from the store holds them), and the Options card shows both.
TEST_F(GameFlow, LaunchesAndLevelsEnteredAreCountedSavedAndShownOnTheOptions) {
  EnterFreeRide(0);
  SaveDataManager& saves = *SaveDataManager::Instance;
  EXPECT_EQ(saves.PlayerAnalytics.TotalLaunches, 1);
  EXPECT_EQ(saves.PlayerAnalytics.TotalPlays, 1);
  ASSERT_TRUE(Press(BT::PauseGame));
  ASSERT_TRUE(WaitForTop(ScreenType::Pause));
  ASSERT_TRUE(Press(BT::OptionsScreen));
  ASSERT_TRUE(WaitForTop(ScreenType::Options));
  auto* label = world().FindObjectsOfType<OptionsStatisticsLabel>().at(0)->SelfLabel;
  ASSERT_TRUE(label);
  EXPECT_EQ(label->Text(), "Game starts [b][FFEE00]1[-][/b]   Levels played [b][FFEE00]1[-][/b]");
  saves.PlayerAnalytics = AnalyticsStore();
  saves.LoadData();
  EXPECT_EQ(saves.PlayerAnalytics.TotalLaunches, 1) << "saved when counted";
  EXPECT_EQ(saves.PlayerAnalytics.TotalPlays, 1);
}

TEST_F(GameFlow, ConfirmingABikeGoesToTheLevelSelection) {
  Boot();
  ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  if (VehicleManager::Instance->Vehicles.empty()) GTEST_SKIP() << "the vehicle catalogue has not landed";
  ASSERT_TRUE(Press(BT::SelectBike));
  EXPECT_TRUE(WaitForTop(ScreenType::LevelSelect));
}

TEST_F(GameFlow, FreeRideOnMapOneEndsInPlayOnThatMap) {
  Boot();
  ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  screens().SetScreen(ScreenType::LevelSelect, true, true);
  ASSERT_TRUE(WaitForTop(ScreenType::LevelSelect));
  ASSERT_TRUE(Press(BT::StartGameMap2));
  VehicleData* bike = VehicleManager::Instance->GetActiveVehicle();
  // While the city loads the bike waits switched off (it would fall through a city not yet there).
  ASSERT_TRUE(StepUntil([&] { return screens().IsScreenActive(ScreenType::Loading); }, 60));
  if (bike && bike->Container) EXPECT_FALSE(bike->Container->ActiveSelf());
  ASSERT_TRUE(WaitForTop(ScreenType::ControlSelect));
  ASSERT_TRUE(Press(BT::SelectJoystickControls));
  ASSERT_TRUE(WaitForTop(ScreenType::Ingame));
  if (bike && bike->Container) {
    EXPECT_TRUE(bike->Container->ActiveSelf());
    // Placed at the map's spawn (these test cities have no ground, so only across).
    const engine::Vec3 spawn = game().SpawnPositions.FreeplaySpawns.at(1)->Position();
    const engine::Vec3 at = bike->Container->transform().Position();
    EXPECT_LT(engine::Vec2(at.x - spawn.x, at.z - spawn.z).Length(), 0.5f);
  }
  EXPECT_EQ(game().ActiveMapID, 1);
  EXPECT_TRUE(MissionManager::Instance->IsActiveFreeplay);
  EXPECT_TRUE(screens().IsIngame());
  EXPECT_FALSE(game().IsPaused);
  EXPECT_TRUE(MapLive(1));
  EXPECT_FALSE(MapLive(0));
  EXPECT_TRUE(SaveDataManager::Instance->PlayerAnalytics.HasSelectedControls);
  EXPECT_FALSE(game().IsEnteringLevel());
  TrafficLaneManager* traffic = TrafficLaneManager::Instance;
  if (!traffic->CarTemplates.empty()) EXPECT_EQ(traffic->TotalAIVehicles, 300);
}

TEST_F(GameFlow, AScriptedFreeRideSkipsTheControlSelection) {
  Boot();
  PlayScript("# enter map 0 from the level selection\n0.5 button StartGameMap1\n");
  ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  screens().SetScreen(ScreenType::LevelSelect, true, true);
  game().SkipControlSelection = true;
  ASSERT_TRUE(StepUntil([&] { return game().IsLevelActive(); }, 120));
  ASSERT_TRUE(WaitForTop(ScreenType::Ingame));
  EXPECT_EQ(game().ActiveMapID, 0);
  EXPECT_FALSE(game().IsPaused);
}

TEST_F(GameFlow, EnteringAMapMakesItsNavigationMeshTheOnePathsAreFoundOn) {
  auto& nav = engine::NavigationSystem::Install(world());
  EnterFreeRide(1);
  ASSERT_EQ(nav.ActiveName(), "Map1");
  // From the spawn to a street a few blocks away, as the pursuit drivers and
  // the autopilot ask it.
  const TrafficLaneManager::MapTrafficData* lanes = TrafficLaneManager::Instance->ActiveMapTrafficData;
  ASSERT_NE(lanes, nullptr);
  const engine::Vec3 from = game().SpawnPositions.FreeplaySpawns.at(1)->Position();
  engine::Vec3 to = from;
  for (const auto& road : lanes->RoadData)
    for (const auto& lane : road.Lanes) {
      if (!lane.Bezier) continue;
      const engine::Vec3 p = lane.Bezier->GetPosition(0.5f, true);
      const float d = engine::Vec2(p.x - from.x, p.z - from.z).Length();
      if (d > 150.0f && d < 400.0f) to = p;
    }
  ASSERT_GT(engine::Vec3::Distance(from, to), 150.0f) << "no street that far in the city";
  engine::NavPath path;
  ASSERT_TRUE(nav.Active().CalculatePath(from, to, path));
  EXPECT_EQ(path.status, engine::NavPathStatus::Complete);
  ASSERT_GE(path.corners.size(), 2u);
  EXPECT_LT(engine::Vec3::Distance(path.corners.back(), to), 2.0f);
}

TEST_F(GameFlow, PauseStopsTimeAndResumeRestoresTheExactScaleEvenInSlowMotion) {
  EnterFreeRide(0);
  for (float scale : {1.0f, 0.3f}) {
    SCOPED_TRACE(scale);
    world().time().timeScale = scale;
    ASSERT_TRUE(Press(BT::PauseGame));
    ASSERT_TRUE(WaitForTop(ScreenType::Pause));
    EXPECT_TRUE(game().IsPaused);
    EXPECT_EQ(world().time().timeScale, 0.0f);
    EXPECT_TRUE(game().IsMuted);
    game().SetPausedState(true);  // a second pause changes nothing
    ASSERT_TRUE(Press(BT::UnPauseGame));
    ASSERT_TRUE(WaitForTop(ScreenType::Ingame));
    EXPECT_FALSE(game().IsPaused);
    EXPECT_EQ(world().time().timeScale, scale);
    EXPECT_FALSE(game().IsMuted);
  }
  // Muted before the pause: resuming leaves the mute on.
  game().SetMutedState(true);
  game().SetPausedState(true);
  game().SetPausedState(false);
  EXPECT_TRUE(game().IsMuted);
}

TEST_F(GameFlow, TheBackScreenOpensOverThePlayAndClosesToIt) {
  EnterFreeRide(0);
  game().SetBackscreenState(true);
  ASSERT_TRUE(WaitForTop(ScreenType::Backscreen));
  EXPECT_TRUE(screens().IsScreenActive(ScreenType::Ingame)) << "laid over the HUD, not closing it";
  EXPECT_TRUE(game().IsPaused);
  ASSERT_TRUE(Press(BT::BackscreenResume));
  Step();
  EXPECT_FALSE(screens().IsScreenActive(ScreenType::Backscreen));
  EXPECT_EQ(screens().GetTopmostScreen(), ScreenType::Ingame);
  EXPECT_FALSE(game().IsPaused);

  // Over the pause menu: closing it leaves the game paused, the pause menu on top.
  ASSERT_TRUE(Press(BT::PauseGame));
  ASSERT_TRUE(WaitForTop(ScreenType::Pause));
  ASSERT_TRUE(Press(BT::MoreGames));
  ASSERT_TRUE(WaitForTop(ScreenType::Backscreen));
  game().SetBackscreenState(false);
  EXPECT_EQ(screens().GetTopmostScreen(), ScreenType::Pause);
  EXPECT_TRUE(game().IsPaused);
}

TEST_F(GameFlow, ASecondStartWhileALevelIsBeingEnteredIsIgnored) {
  Boot();
  ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  game().StartLevel(1);
  game().StartLevel(1);   // a double tap
  game().StartLevel(0, 0);  // or another level button
  int loadingRequests = 0;
  for (const ScreenQueue& q : screens().ScreenQueueList) loadingRequests += q.Type == ScreenType::Loading;
  EXPECT_EQ(loadingRequests, 1);
  EXPECT_EQ(game().ActiveMapID, 1);
  ASSERT_TRUE(WaitForTop(ScreenType::ControlSelect));
  EXPECT_FALSE(game().IsEnteringLevel());
}

TEST_F(GameFlow, LeavingALevelTwiceIsHarmless) {
  EnterFreeRide(0);
  ASSERT_TRUE(Press(BT::PauseGame));
  ASSERT_TRUE(WaitForTop(ScreenType::Pause));
  ASSERT_TRUE(Press(BT::GoMainMenu));
  ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  EXPECT_FALSE(screens().IsIngame());
  EXPECT_FALSE(game().IsPaused);
  EXPECT_EQ(world().time().timeScale, 1.0f);
  world().time().timeScale = 0.5f;  // the next level's slow motion, say
  game().CleanupLevel();            // the failure screen's hook, again
  EXPECT_EQ(world().time().timeScale, 0.5f);
  EXPECT_FALSE(game().IsLevelActive());
}

// The cities' props are seen in play only, and a prop the last ride knocked
// over stands frozen at its place again when the level is entered anew (the
// map stays on between the two rides, so nothing switches it on again).
TEST_F(GameFlow, PropsShowInPlayHideInTheMenusAndStandAgainOnReentry) {
  EnterFreeRide(0);
  UnfreezeManager* props = UnfreezeManager::Instance;
  ASSERT_NE(props, nullptr);
  UnfreezeOnCollision* cone = nullptr;
  size_t inMap0 = 0;
  for (const engine::Ref<UnfreezeOnCollision>& u : props->UnfreezeRigidbodies) {
    if (!u->gameObject().ActiveInHierarchy()) continue;
    ++inMap0;
    if (!cone && u->gameObject().Name() == "Cone") cone = u.Get();
  }
  ASSERT_NE(cone, nullptr);
  EXPECT_EQ(inMap0, game().MapObjects[0]->GetComponentsInChildren<UnfreezeOnCollision>().size());
  EXPECT_LT(inMap0, props->UnfreezeRigidbodies.size()) << "both maps' props are listed";
  for (engine::MeshRenderer* r : cone->SelfRenderers) EXPECT_TRUE(r->Enabled());

  // The bike knocks it (these test cities have no ground: it falls away).
  engine::Collision hit;
  hit.gameObject = VehicleManager::Instance->GetActiveVehicle()->Container;
  ASSERT_TRUE(hit.gameObject->CompareTag("Player"));
  cone->OnCollisionEnter(hit);
  Step(30);
  ASSERT_TRUE(cone->HasTriggered);
  EXPECT_GT(engine::Vec3::Distance(cone->transform().Position(), cone->SpawnPosition), 0.5f);

  ASSERT_TRUE(Press(BT::PauseGame));
  ASSERT_TRUE(WaitForTop(ScreenType::Pause));
  ASSERT_TRUE(Press(BT::GoMainMenu));
  ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  for (engine::MeshRenderer* r : cone->SelfRenderers) EXPECT_FALSE(r->Enabled());

  screens().SetScreen(ScreenType::LevelSelect, true, true);
  ASSERT_TRUE(WaitForTop(ScreenType::LevelSelect));
  ASSERT_TRUE(Press(BT::StartGameMap1));
  ASSERT_TRUE(WaitForTop(ScreenType::Ingame));
  EXPECT_FALSE(cone->HasTriggered);
  EXPECT_FALSE(cone->SelfRigidbody->UseGravity());
  EXPECT_EQ(cone->SelfRigidbody->Constraints(), engine::kFreezeAll);
  EXPECT_LT(engine::Vec3::Distance(cone->transform().Position(), cone->SpawnPosition), 1e-3f);
  for (engine::MeshRenderer* r : cone->SelfRenderers) EXPECT_TRUE(r->Enabled());
}

TEST_F(GameFlow, TheMissionsPromptWaitsWhilePausedAndPromptsNeverReplaceEachOther) {
  Boot();
  AnalyticsStore& stats = SaveDataManager::Instance->PlayerAnalytics;
  stats.TotalIngamePlayTime = 900.0f;  // past both thresholds
  stats.HasEverOpenedBikeSelect = false;
  ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
  stats.HasEverOpenedBikeSelect = false;  // the first screen set it; this player never looked
  MessagePopupManager& popup = *MessagePopupManager::Instance;
  game().StartLevel(0);
  ASSERT_TRUE(WaitForTop(ScreenType::ControlSelect));
  StepSeconds(1.0);
  EXPECT_FALSE(popup.isActive) << "no prompt over the control selection";
  ASSERT_TRUE(Press(BT::SelectJoystickControls));
  ASSERT_TRUE(StepUntil([&] { return popup.isActive; }, 60));
  EXPECT_EQ(popup.TitleLabel->Text(), "There's more bikes to try!");
  EXPECT_TRUE(game().IsPaused);
  // The missions prompt does not replace it while it is open...
  StepSeconds(0.5);
  EXPECT_EQ(popup.TitleLabel->Text(), "There's more bikes to try!");
  ASSERT_TRUE(Press(BT::PopupMessageNoButton));
  // ...but comes once the first is answered.
  ASSERT_TRUE(StepUntil([&] { return popup.isActive; }, 60));
  EXPECT_EQ(popup.TitleLabel->Text(), "Ready for a challenge?");
  EXPECT_EQ(popup.NoLabel->Text(), "No, stay in freeroam");
  ASSERT_TRUE(Press(BT::PopupMessageNoButton));
  EXPECT_FALSE(popup.isActive) << popup.TitleLabel->Text();
  EXPECT_FALSE(game().IsPaused);
  EXPECT_TRUE(stats.HasBeenNotifiedAboutBikeSelect);
  EXPECT_TRUE(stats.HasBeenNotifiedAboutMissions);
  StepSeconds(1.0);
  EXPECT_FALSE(popup.isActive) << "each prompt comes once";
}

TEST_F(GameFlow, PlayTimeKeepsCountingWhereAFloatWouldStop) {
  Boot();
  AnalyticsStore& stats = SaveDataManager::Instance->PlayerAnalytics;
  stats.TotalPlayTime = 16777216.0f;  // 2^24 s: a float's step is 2 s here
  Step();
  const double before = game().TotalPlayTimeSeconds();
  StepSeconds(1.0);
  EXPECT_NEAR(game().TotalPlayTimeSeconds() - before, 1.0, 0.02);
}

TEST_F(GameFlow, EveryButtonActionIsOnARealButton) {
  Boot();
  std::vector<bool> seen(ButtonHandler::kButtonTypeCount, false);
  for (ButtonHandler* b : world().FindObjectsOfType<ButtonHandler>(true)) seen[static_cast<int>(b->ButtonActionType)] = true;
  // The siren button steps through its tones by rewriting its own action.
  for (BT t : {BT::ToggleSirenWail, BT::ToggleSirenYelp, BT::ToggleSirenOff}) seen[static_cast<int>(t)] = true;
  for (int i = 0; i < ButtonHandler::kButtonTypeCount; ++i)
    EXPECT_TRUE(seen[i]) << ButtonHandler::ButtonTypeName(static_cast<BT>(i)) << " is on no button";
  EXPECT_GE(game().ControllerInputToggleObjects.size(), 10u);
}

}  // namespace
}  // namespace game_tests
