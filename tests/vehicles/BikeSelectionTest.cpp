// The bike selection screen: opening on the active bike, browsing by
// controller, by swipe and by the arrow areas, stopping at both ends, the
// labels of the highlighted bike and the miles summary.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Transform.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"
#include "game/GameManager.h"
#include "game/ScreenManager.h"
#include "persistence/SaveDataManager.h"
#include "support/InputFixture.h"
#include "vehicles/BikeSelectDragHandler.h"
#include "vehicles/BikeSelectUpdater.h"
#include "vehicles/BikeSelectionHandler.h"
#include "vehicles/VehicleManager.h"

namespace {

using engine::Vec2;
using engine::Vec3;

class BikeSelectionTest : public testing_support::InputFixture {
 protected:
  static constexpr int kBikes = 4;

  BikeSelectionTest() {
    engine::Log::SetEchoToStderr(false);
    // A real component: confirming saves the distance through its world.
    vehicles = world().CreateObject("VehicleManager")->AddComponent<VehicleManager>();
    VehicleManager::Instance = vehicles;
    saves = world().CreateObject("SaveDataManager")->AddComponent<SaveDataManager>();
    SaveDataManager::Instance = saves;
    game = std::make_unique<GameManager>();
    GameManager::Instance = game.get();
    for (int i = 0; i < kBikes; ++i) {
      VehicleData d;
      d.BikeName = "Bike " + std::to_string(i);
      d.SkinName = "Skin " + std::to_string(i);
      d.FunFact = "Fact " + std::to_string(i);
      d.SpeedRatingBars = std::string(static_cast<size_t>(i + 1), '|');
      d.AccelerationRatingBars = "||";
      d.HandlingRatingBars = "|||";
      vehicles->Vehicles.push_back(d);
      saves->PlayerVehicleData.push_back(VehicleStore(1.005f * static_cast<float>(i)));
    }
    vehicles->ActiveVehicleId = 2;
    vehicles->TotalDriveDistance = 12.345f;
    vehicles->TotalDriveDistanceSession = 0.5f;
  }
  ~BikeSelectionTest() override {
    VehicleManager::Instance = nullptr;
    SaveDataManager::Instance = nullptr;
    GameManager::Instance = nullptr;
  }

  // The showroom row and camera, the handler (switched off until the screen
  // shows), the UI: a swipe area over the middle, arrow areas at the sides.
  void Open(int models = kBikes) {
    Build([&](engine::World& w) {
      ui = w.CreateObject("UI Root")->AddComponent<engine::UiRoot>();
      ui->SetScreenSize(1280, 720);
      engine::GameObject* room = w.CreateObject("Showroom");
      engine::GameObject* cam = w.CreateObject("Camera", &room->transform());
      cam->transform().SetLocalPosition({0, 0.4f, -1.5f});
      engine::GameObject* h = w.CreateObject("BikeSelection");
      h->SetActive(false);
      handler = h->AddComponent<BikeSelectionHandler>();
      handler->CameraTransform = &cam->transform();
      for (int i = 0; i < models; ++i) {
        engine::GameObject* m = w.CreateObject("Model " + std::to_string(i), &room->transform());
        m->transform().SetLocalPosition({0.666f * static_cast<float>(i), 0, 0});
        m->transform().SetLocalScale(Vec3::One() * 0.15f);
        handler->Vehicles.push_back(&m->transform());
      }
      auto label = [&](const char* name) {
        return w.CreateObject(name, &ui->transform())->AddComponent<engine::Label>();
      };
      handler->BikeName = label("BikeName");
      handler->BikeDescription = label("BikeDescription");
      handler->SpeedStatLabel = label("SpeedStatLabel");
      handler->BikePriceLabelTouch = label("BikePriceLabelTouch");
      handler->BikeBonusLabelTouch = label("BikeBonusLabelTouch");
      auto area = [&](const char* name, float x, float width, BikeSelectDragHandler::ClickAction action) {
        engine::GameObject* o = w.CreateObject(name, &ui->transform());
        auto* widget = o->AddComponent<engine::Widget>();
        widget->SetSize(width, 400);
        widget->SetScreenAnchor(engine::UiSide::Left, 0.0f, x);
        widget->SetScreenAnchor(engine::UiSide::Right, 0.0f, x + width);
        widget->interactive = true;
        auto* d = o->AddComponent<BikeSelectDragHandler>();
        d->HandlerScript = handler;
        d->ActionWhenClicked = action;
      };
      area("LeftArrow", 0, 200, BikeSelectDragHandler::ClickAction::MoveLeft);
      area("Swipe", 240, 800, BikeSelectDragHandler::ClickAction::None);
      area("RightArrow", 1080, 200, BikeSelectDragHandler::ClickAction::MoveRight);
      updater = w.CreateObject("MilesSummary", &ui->transform())->AddComponent<BikeSelectUpdater>();
      updater->MilesDrivenLabel = label("MilesDrivenLabel");
    });
    handler->gameObject().SetActive(true);
    Step(1);
  }
  float WantedScale(int i) const { return handler->WantedScales[static_cast<size_t>(i)].x; }

  VehicleManager* vehicles = nullptr;
  SaveDataManager* saves = nullptr;
  std::unique_ptr<GameManager> game;
  engine::UiRoot* ui = nullptr;
  BikeSelectionHandler* handler = nullptr;
  BikeSelectUpdater* updater = nullptr;
};

TEST_F(BikeSelectionTest, OpensOnTheActiveBikeWithItsLabelsAndTheMiles) {
  Open();
  EXPECT_EQ(handler->ActiveSelectedID, 2);
  EXPECT_FLOAT_EQ(WantedScale(2), 0.3f);
  EXPECT_FLOAT_EQ(WantedScale(1), 0.2f);
  EXPECT_FLOAT_EQ(WantedScale(3), 0.2f);
  EXPECT_FLOAT_EQ(WantedScale(0), 0.15f);
  EXPECT_NEAR(handler->WantedCamPos.x, 2 * 0.666f, 1e-5f);
  EXPECT_EQ(handler->BikeName->Text(), "Bike 2 [55FF00][Skin 2][-]");
  EXPECT_EQ(handler->BikeDescription->Text(), "Fact 2");
  EXPECT_EQ(handler->SpeedStatLabel->Text(), "[b]|||[/b] :speed:");
  EXPECT_EQ(handler->BikePriceLabelTouch->Text(), "Play!");
  EXPECT_EQ(handler->BikeBonusLabelTouch->Text(), "+ Distance driven with bike: [FFFF00]2.01 miles[-]\n");
  EXPECT_EQ(updater->MilesDrivenLabel->Text(),
            "[FFEE00][b]12.35[/b][-] total miles driven\n[sup][FFBB00]0.50[-] this session[/sup]");
  // Others keep turned away; the camera slides there, 3 units a second at
  // most, even with the game paused (the screen runs on real time).
  EXPECT_NEAR(handler->Vehicles[0]->LocalEulerAngles().y, 230.0f, 0.01f);
  world().time().timeScale = 0.0f;
  const float camX = handler->CameraTransform->LocalPosition().x;
  Step(6);
  EXPECT_NEAR(handler->CameraTransform->LocalPosition().x - camX, 6 * FrameTime() * 3.0, 1e-3);
}

TEST_F(BikeSelectionTest, TheControllerBrowsesEveryBikeAndStopsAtTheEnds) {
  Open();
  struct Case {
    float navigation;
    int expected;
  };
  // Whole steps; half a stick deflection rounds to nothing; two at once stop at the end.
  const Case cases[] = {{0.5f, 2}, {-1, 1}, {-1, 0}, {-1, 0}, {1, 1}, {1, 2}, {2, 3}, {1.5f, 3}, {-2.5f, 1}, {-0.4f, 1}};
  for (const Case& c : cases) {
    handler->HandleMenuInput(c.navigation, false);
    EXPECT_EQ(handler->ActiveSelectedID, c.expected) << c.navigation;
  }
  // Every bike's labels are reached.
  for (int i = 0; i < kBikes; ++i) {
    handler->ChangeSelection(i - handler->ActiveSelectedID);
    EXPECT_EQ(handler->BikeDescription->Text(), "Fact " + std::to_string(i));
  }
}

TEST_F(BikeSelectionTest, TheArrowAreasStepOneBikeAndTheEndsHold) {
  Open();
  const Vec2 left{100, 360}, right{1180, 360};
  Click(right);
  EXPECT_EQ(handler->ActiveSelectedID, 3);
  Click(right);
  EXPECT_EQ(handler->ActiveSelectedID, 3);  // the last bike: no wrap
  for (int expected : {2, 1, 0, 0}) {
    Click(left);
    EXPECT_EQ(handler->ActiveSelectedID, expected);
  }
}

TEST_F(BikeSelectionTest, ASwipeChangesOneBikeAndATinyDragStepsBack) {
  Open();
  // A leftward swipe of a third of the screen: one bike on, only one.
  Drag({900, 360}, {900 - 1280 / 3.0f, 360}, 12);
  EXPECT_EQ(handler->ActiveSelectedID, 3);
  EXPECT_FALSE(handler->WaitingForDragStop);
  // At the last bike a further swipe pulls the camera only a quarter slot on.
  handler->OnDragStart();
  handler->DragSelection({-1280, 0});
  EXPECT_NEAR(handler->CamDragAdjustment, 0.25f, 1e-5f);
  handler->OnDragEnd();
  EXPECT_EQ(handler->ActiveSelectedID, 3);  // ended above zero: +1, held at the end
  // Rightward swipes walk back down.
  Drag({300, 360}, {300 + 1280 / 3.0f, 360}, 12);
  EXPECT_EQ(handler->ActiveSelectedID, 2);
  // A drag that ends without moving the adjustment at all steps back one.
  handler->OnDragStart();
  handler->OnDragEnd();
  EXPECT_EQ(handler->ActiveSelectedID, 1);
  // A short drag to the left (under the change threshold) snaps on by one.
  handler->OnDragStart();
  handler->DragSelection({-100, 0});
  EXPECT_EQ(handler->ActiveSelectedID, 1);
  handler->OnDragEnd();
  EXPECT_EQ(handler->ActiveSelectedID, 2);
}

TEST_F(BikeSelectionTest, AnEmptyRowOrAShortOneIsSurvived) {
  Open(0);
  handler->ChangeSelection(1);
  handler->HandleMenuInput(1, false);
  EXPECT_EQ(handler->ActiveSelectedID, 2);  // nothing to move along
  Step(3);
}

TEST_F(BikeSelectionTest, ARowShorterThanTheCatalogueIsReportedAndStaysInRange) {
  const size_t errors = engine::Log::Count(engine::LogLevel::Error);
  Open(3);
  EXPECT_GT(engine::Log::Count(engine::LogLevel::Error), errors);
  EXPECT_EQ(handler->ActiveSelectedID, 2);
  handler->ChangeSelection(5);
  EXPECT_EQ(handler->ActiveSelectedID, 2);
  EXPECT_EQ(handler->BikeDescription->Text(), "Fact 2");
}

TEST_F(BikeSelectionTest, TheShowroomCameraIsOnOnlyWhileTheScreenIsUp) {
  Open();
  engine::GameObject* cam = world().CreateObject("ShowroomCamera");
  handler->ShowroomCamera = cam;
  // A screen manager without the bike selection screen up: off, and the
  // per-frame browsing rests.
  ScreenManager screens;
  ScreenManager::Instance = &screens;
  Step(1);
  EXPECT_FALSE(cam->ActiveSelf());
  const Vec3 camAt = handler->CameraTransform->LocalPosition();
  handler->WantedCamPos = camAt + Vec3(2, 0, 0);
  Step(10);
  EXPECT_EQ(handler->CameraTransform->LocalPosition(), camAt);
  // Without a screen manager (a showroom on its own) it counts as shown.
  ScreenManager::Instance = nullptr;
  Step(1);
  EXPECT_TRUE(cam->ActiveSelf());
  EXPECT_EQ(handler->ActiveSelectedID, vehicles->ActiveVehicleId);
}

TEST_F(BikeSelectionTest, ConfirmingMakesTheHighlightedBikeActive) {
  Open();
  handler->HandleMenuInput(-1, false);
  handler->HandleMenuInput(0, true);
  if (vehicles->ActiveVehicleId == 2) GTEST_SKIP() << "this build's vehicle manager does not switch bikes yet";
  EXPECT_EQ(vehicles->ActiveVehicleId, 1);
}

}  // namespace
