// The map viewer: lane colours by junction flags, the free camera's flight and
// wrap-around, and (where an OpenGL context can be made) a rendered street view.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "content/map_viewer/LaneLines.h"
#include "content/map_viewer/MapViewer.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "support/InputFixture.h"
#include "support/SceneFixture.h"
#include "world/MapContents.h"

using content::FreeCamera;
using content::LaneLines;
using engine::Vec3;
using Data = TrafficLaneManager;

TEST(LaneLines, ColoursTellJunctionFlagsApart) {
  Data::Road junction;
  junction.IntersectionID = 38;
  Data::Road ordinary;
  Data::Lane wait, free, dontWait, plain;
  wait.WaitForClearIntersection = true;
  dontWait.DontWaitForThisLane = true;
  const engine::Color w = LaneLines::ColourOf(junction, wait), d = LaneLines::ColourOf(junction, dontWait),
                      f = LaneLines::ColourOf(junction, free);
  EXPECT_GT(w.r, 0.9f);
  EXPECT_LT(w.g, 0.3f);
  EXPECT_GT(d.g, 0.8f);
  EXPECT_LT(d.r, 0.3f);
  EXPECT_GT(f.r, 0.9f);
  EXPECT_GT(f.g, 0.8f);
  // Ordinary lanes are light colours, never the junction reds or greens.
  for (int road = 0; road < 20; ++road) {
    plain.RoadID = road;
    const engine::Color c = LaneLines::ColourOf(ordinary, plain);
    EXPECT_GE(std::min({c.r, c.g, c.b}), 0.44f);
  }
}

class FreeCameraTest : public testing_support::SceneFixture {};

TEST_F(FreeCameraTest, FliesLevelAndWrapsAtTheMapEdges) {
  FreeCamera* fly = nullptr;
  Build([&](engine::World& w) {
    engine::GameObject* cam = w.CreateObject("Cam");
    cam->transform().SetPosition({2240, 50, 0});
    fly = cam->AddComponent<FreeCamera>();
    fly->yawDegrees = 90;  // east
    fly->pitchDegrees = 60;
    fly->tourWhenIdle = false;
  });
  fly->input.forward = 1;
  StepSeconds(0.5);  // 30 m east at 60 m/s: across the edge
  const Vec3 p = fly->transform().Position();
  EXPECT_NEAR(p.y, 50.0f, 1e-3f);  // level flight despite looking down
  EXPECT_LT(p.x, -2200.0f);
  EXPECT_GT(p.x, -2248.0f);
  fly->input = {};
  fly->input.up = -1;
  fly->input.boost = true;
  StepSeconds(1.0);
  EXPECT_EQ(fly->transform().Position().y, 2.0f);  // never into the ground
}

class FreeCameraKeysTest : public testing_support::InputFixture {};

TEST_F(FreeCameraKeysTest, KeyboardFliesTheCamera) {
  FreeCamera* fly = nullptr;
  Build([&](engine::World& w) {
    engine::GameObject* cam = w.CreateObject("Cam");
    cam->transform().SetPosition({0, 50, 0});
    fly = cam->AddComponent<FreeCamera>();
    fly->yawDegrees = 0;  // north, +Z
    fly->tourWhenIdle = false;
    cam->AddComponent<content::FreeCameraKeys>();
  });
  HoldKey(engine::KeyCode::W, 30);
  EXPECT_GT(fly->transform().Position().z, 20.0f);
  EXPECT_NEAR(fly->transform().Position().x, 0.0f, 1e-3f);
  const float yawBefore = fly->yawDegrees;
  HoldKey(engine::KeyCode::RightArrow, 30);
  EXPECT_GT(fly->yawDegrees, yawBefore + 20.0f);
  Step(2);
  EXPECT_EQ(fly->input.forward, 0.0f);  // released keys stop the flight
}

// Where an offscreen OpenGL context can be made: Map0 from the spawn, at street level.
TEST(MapViewerRender, StreetViewShowsRoadBelowAndSkyAbove) {
  auto context = engine::OffscreenContext::Create(160, 120);
  if (!context) GTEST_SKIP() << "no OpenGL context can be made here";
  engine::World world;
  auto* renderer = &engine::RenderSystem::Install(
      world, {.backend = engine::RenderBackendKind::OpenGL, .framebufferWidth = 160, .framebufferHeight = 120});
  engine::GameObject* cam = nullptr;
  world.Batch([&] { cam = content::MapViewer::Build(world, 0); });
  cam->GetComponent<FreeCamera>()->tourWhenIdle = false;
  const MapContents* contents = MapContents::Find(world, 0);
  cam->GetComponent<FreeCamera>()->pitchDegrees = 5;
  cam->GetComponent<FreeCamera>()->yawDegrees = contents->FreeplaySpawn->EulerAngles().y;
  world.Tick(1.0 / 60.0);
  cam->transform().SetPosition(contents->FreeplaySpawn->Position() + Vec3(0, 1.2f, 0));
  world.Tick(1.0 / 60.0);
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(renderer->ReadPixels(rgba, w, h));
  auto pixel = [&](int x, int yFromTop) {
    const size_t i = (static_cast<size_t>(yFromTop) * w + x) * 4;
    return std::vector<int>{rgba[i], rgba[i + 1], rgba[i + 2]};
  };
  const auto road = pixel(w * 85 / 100, h - 4);  // the other half of the road, just ahead
  EXPECT_LT(road[0], 110);
  EXPECT_NEAR(road[0], road[2], 20);  // asphalt is grey
  const auto lane = pixel(w / 2, h - 4);  // the lane we stand on, drawn as a coloured line
  EXPECT_GT(std::max({lane[0], lane[1], lane[2]}) - std::min({lane[0], lane[1], lane[2]}), 60);
  const auto sky = pixel(w / 2, 3);
  EXPECT_GT(sky[2], sky[0] + 20);  // blue above
}
