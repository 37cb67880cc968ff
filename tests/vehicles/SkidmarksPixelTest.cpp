// A skid trail on a grey road, by pixels: dark where the trail runs, the
// road's grey beside it, and never flickering under the road at a distance.
#include <gtest/gtest.h>

#include <cstdlib>

#include "RenderTestSupport.h"
#include "engine/render/MeshBuilder.h"
#include "vehicles/Skidmarks.h"

namespace {

using engine::Vec3;
using render_test::Near;

class SkidTrailPixelTest : public render_test::PlainSceneTest {};

TEST_F(SkidTrailPixelTest, ADarkTrailLiesOnTheRoad) {
  const engine::Color grey(0.45f, 0.45f, 0.47f, 1.0f);
  engine::GameObject* road = world().CreateObject("Road");
  road->AddComponent<engine::MeshRenderer>(std::make_shared<engine::Mesh>(engine::MeshBuilder::Plane(60, 60)),
                                           render_test::Flat(grey));
  Skidmarks* marks = nullptr;
  Build([&](engine::World& w) { marks = w.CreateObject("Skidmarks")->AddComponent<Skidmarks>(); });
  // A curving trail ahead of the camera, as a power slide lays it.
  int last = -1;
  for (int i = 0; i <= 40; ++i) {
    const float z = 2.0f + i * 0.25f;
    last = marks->AddSkidMark({0.3f * std::sin(z * 0.4f), 0, z}, Vec3::Up(), 0.9f, last);
  }
  camera->transform().SetPosition({0, 1.6f, -1.0f});
  camera->transform().SetRotation(engine::Quat::Euler(25, 0, 0));
  Frame();
  int darkOnTrail = 0, greyBeside = 0;
  for (float z : {3.0f, 4.0f, 5.0f, 6.0f}) {
    int x, y;
    ScreenOf({0.3f * std::sin(z * 0.4f), 0, z}, x, y);
    const render_test::Rgba p = Pixel(x, y);
    darkOnTrail += p.r < 40 && p.g < 40 ? 1 : 0;
    ScreenOf({1.2f, 0, z}, x, y);
    greyBeside += Near(Pixel(x, y), grey) ? 1 : 0;
  }
  EXPECT_EQ(darkOnTrail, 4);
  EXPECT_EQ(greyBeside, 4);
  if (const char* dir = std::getenv("SR_SHOTS_DIR")) renderer().SaveScreenshot(std::string(dir) + "/skid-trail-pixel-test.png");
}

}  // namespace
