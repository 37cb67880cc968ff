// Screenshots of the missions' widgets in an offscreen OpenGL context (they
// skip when none can be made): the HUD while tailing and while collecting,
// the results with two of three stars lit, and a page of the mission
// selection. Each is checked by a few pixels and written to the build folder.
#include <gtest/gtest.h>

#include <memory>

#include "MissionFixture.h"
#include "content/missions/MissionBook.h"
#include "content/missions/MissionScreens.h"
#include "engine/render/Camera.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"

namespace missions_test {
namespace {

engine::OffscreenContext* SharedContext() {
  static std::unique_ptr<engine::OffscreenContext> context;
  static bool tried = false;
  if (!tried) {
    tried = true;
    context = engine::OffscreenContext::Create(1280, 720);
  }
  if (context) context->MakeCurrent();
  return context.get();
}

class MissionShots : public MissionFixture {
 protected:
  void SetUp() override {
    if (!SharedContext()) GTEST_SKIP() << "no OpenGL context can be made here";
    renderer = &engine::RenderSystem::Install(
        world(), {.backend = engine::RenderBackendKind::OpenGL, .framebufferWidth = 1280, .framebufferHeight = 720});
    auto* cam = world().CreateObject("Camera")->AddComponent<engine::Camera>();
    cam->clear = engine::CameraClear::SolidColor;
    cam->backgroundColor = engine::Color(0.25f, 0.3f, 0.35f, 1);
    // The real patrol missions' texts, with the test's templates.
    auto& patrol = missions->Modes[1].Missions;
    patrol.clear();
    for (content::PlacedMission& placed : content::MissionBook::PatrolMissions()) {
      MissionData m = std::move(placed.data);
      MissionData stand = MakeMission(m.MissionType);
      m.ItemSpawnTemplate = stand.ItemSpawnTemplate;
      m.AIVehicleTemplate = stand.AIVehicleTemplate;
      if (m.MissionType == Types::Collect) m.ItemSpawnLocations = {{400, 0, 0}, {500, 0, 0}, {600, 0, 0}, {700, 0, 0}};
      patrol.push_back(std::move(m));
    }
    saves->LoadData();
    content::MissionScreens::Build(world(), *missions, *screens);
  }
  void Show(ScreenType type) {
    for (size_t s = 0; s < screens->ScreenObj.size(); ++s)
      screens->ScreenObj[s]->SetActive(s == static_cast<size_t>(type));
  }
  // Draws a frame and writes it; returns the share of pixels that differ from the background.
  float Shot(const std::string& name) {
    Step(1);
    int w = 0, h = 0;
    EXPECT_TRUE(renderer->ReadPixels(pixels, w, h));
    engine::RenderSystem::WritePng(std::string(SR_BINARY_DIR) + "/" + name, w, h, pixels);
    size_t drawn = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
      if (std::abs(pixels[i] - 64) > 12 || std::abs(pixels[i + 1] - 77) > 12 || std::abs(pixels[i + 2] - 89) > 12)
        ++drawn;
    return static_cast<float>(drawn) / static_cast<float>(w * h);
  }
  engine::RenderSystem* renderer = nullptr;
  std::vector<uint8_t> pixels;
};

TEST_F(MissionShots, TheHudWhileTailingAndWhileCollecting) {
  Show(ScreenType::Ingame);
  Start(5, {}, {100, 0, 0});  // Quiet Tail, 100 m behind: the good zone
  StepSeconds(1.5);
  ASSERT_TRUE(missions->IsActiveInMission);
  EXPECT_EQ(missions->SpookMeterObjectiveMeterLabel->Text(), "[b]Spook meter[/b] (Good)");
  EXPECT_GT(Shot("mission_hud_tail.png"), 0.04f);
  missions->OnMissionEnd();
  missions->IsActiveInMission = false;

  Start(1, {0, 0, 0});  // Lost Property; the parcels are 400 m away: the arrow shows the way
  missions->OnCollectableCollected();
  StepSeconds(1.5);
  ASSERT_TRUE(missions->ActiveCollectFarFromItems);
  EXPECT_GT(Shot("mission_hud_collect.png"), 0.04f);
}

TEST_F(MissionShots, TheResultsWithTwoStars) {
  Start(3, {}, {120, 0, 0});  // Blood Run, the escort 120 m away: 2 stars
  Suspect()->HasReachedDestination = true;
  Step();
  ASSERT_TRUE(RunToResults());
  ASSERT_EQ(missions->LastStarRating, 2);
  Show(ScreenType::MissionComplete);
  StepSeconds(2.0);
  // The count-down bar is 2/5 along its track, above the buttons' row.
  const engine::UiRect bar = missions->MissionEndProgressBar.front()->WorldRect();
  EXPECT_NEAR(bar.y0, -360.0f + 0.3f * 720.0f + 4.0f, 0.5f);
  EXPECT_NEAR(bar.Width(), 400.0f * 0.4f, 2.0f);
  EXPECT_GT(Shot("mission_results.png"), 0.015f);
}

TEST_F(MissionShots, TheMissionSelectionPage) {
  for (int i = 0; i < 6; ++i) saves->PlayerModes[1].Missions[static_cast<size_t>(i)].StarRating = (i * 2) % 4;
  screens->GenerateMissionSelect();
  ASSERT_TRUE(StepUntil([&] { return screens->GeneratedModeData.size() == 2 && screens->GeneratedModeData[1].PaginationIndicator; }, 300));
  Step();
  screens->SetMissionMode(1);
  Show(ScreenType::MissionSelect);
  Step(3);
  EXPECT_GT(Shot("mission_select.png"), 0.15f);
}

}  // namespace
}  // namespace missions_test
