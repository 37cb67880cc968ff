// The renderer as the game drives it, by pixels: a skid-mark style mesh
// rewritten with ever-changing sizes, traffic spawning and despawning (the
// device must give its buffers back), particles whose start alpha changes
// while they play, lamps switched every frame, textures destroyed under
// materials that still name them.
#include <cmath>

#include "RenderTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

using namespace engine;
using render_test::Flat;
using render_test::Near;
using render_test::Rgba;

namespace {

// The game's uses, on the plain scene.
class GameUseTest : public render_test::PlainSceneTest {};

// Writes `quads` quads of a trail facing the camera, one metre wide, side by
// side along X starting at x0, at depth z, in a mesh laid out as the skid
// marks lay theirs out: four vertices and six indices per slot.
void WriteTrail(Mesh& mesh, int quads, float x0, float z) {
  mesh.Clear();
  for (int q = 0; q < quads; ++q) {
    const float x = x0 + static_cast<float>(q);
    const uint32_t b = static_cast<uint32_t>(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), {{x, -0.5f, z}, {x + 1, -0.5f, z}, {x, 0.5f, z}, {x + 1, 0.5f, z}});
    mesh.normals.insert(mesh.normals.end(), 4, Vec3{0, 0, -1});
    mesh.colors.insert(mesh.colors.end(), 4, Color::White());
    mesh.uvs.insert(mesh.uvs.end(), {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    mesh.indices.insert(mesh.indices.end(), {b, b + 2, b + 1, b + 2, b + 3, b + 1});
  }
  mesh.MarkChanged();
}

}  // namespace

TEST_F(GameUseTest, SkidMarkStyleMeshRewrittenAHundredTimesDrawsAndCullsWhatItHolds) {
  auto mesh = std::make_shared<Mesh>("Skidmarks");
  mesh->dynamic = true;
  auto mat = Flat(Color::White());
  mat->blend = BlendMode::AlphaBlend;
  mat->useVertexColors = true;
  mat->doubleSided = true;
  GameObject* marks = world().CreateObject("Skidmarks");
  auto* renderer = marks->AddComponent<MeshRenderer>(mesh, mat);
  const float z = 10;
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE("rewrite " + std::to_string(i));
    // Grows and shrinks: 0 … 12 quads, sometimes all off to the right
    // (outside the view), sometimes starting left of the centre.
    const int quads = (i * 7) % 13;
    const bool offside = i % 5 == 4;
    const float x0 = offside ? 60.0f : -0.5f - static_cast<float>(i % 3);
    WriteTrail(*mesh, quads, x0, z);
    Frame();
    const bool inView = quads > 0 && !offside;
    EXPECT_EQ(renderer->IsVisible(), inView);
    // The centre is covered when the trail spans x = 0.
    const bool covers = inView && x0 + static_cast<float>(quads) > 0.05f;
    EXPECT_EQ(Near(Center(), Color::White()), covers) << Center();
    if (inView) {
      // Nothing left of where the trail starts (the old, longer contents are gone).
      int x, y;
      ScreenOf({x0 - 0.5f, 0, z}, x, y);
      if (x >= 0) {
        EXPECT_TRUE(Near(Pixel(x, y), Color::Black())) << Pixel(x, y);
      }
      ScreenOf({x0 + static_cast<float>(quads) + 0.5f, 0, z}, x, y);
      if (x < kWidth) {
        EXPECT_TRUE(Near(Pixel(x, y), Color::Black())) << Pixel(x, y);
      }
    }
  }
}

TEST_F(GameUseTest, TrafficSpawningAndDespawningGivesTheDeviceBuffersBack) {
  // Every car builds its own parts: a body whose paint is in its vertex
  // colours (so no two bodies are alike) and wheels alike on every car.
  const size_t before = renderer().DeviceMeshCount();
  const size_t texturesBefore = renderer().DeviceTextureCount();
  auto paint = Flat(Color::White());
  paint->useVertexColors = true;
  size_t most = 0;
  int serial = 0;
  for (int wave = 0; wave < 10; ++wave) {
    std::vector<GameObject*> cars;
    for (int i = 0; i < 300; ++i, ++serial) {
      GameObject* car = world().CreateObject("Car");
      car->transform().SetPosition({static_cast<float>(i % 20) - 10, static_cast<float>(i / 20) * 0.5f - 3, 40});
      const Color c{static_cast<float>(serial % 256) / 255, static_cast<float>(serial / 256 % 256) / 255, 0.5f, 1};
      car->AddComponent<MeshRenderer>(std::make_shared<Mesh>(MeshBuilder::Box({0.8f, 0.4f, 1.6f}, {}, c)), paint);
      GameObject* wheel = world().CreateObject("Wheel");
      wheel->transform().SetParent(&car->transform(), false);
      wheel->transform().SetLocalPosition({0, -0.3f, 0});
      wheel->AddComponent<MeshRenderer>(std::make_shared<Mesh>(MeshBuilder::Cylinder(0.3f, 0.2f, 8)),
                                        Flat(Color::Black()));
      cars.push_back(car);
    }
    Frame();
    Frame();
    EXPECT_FALSE(Near(Center(), Color::Black())) << "cars are drawn";
    most = std::max(most, renderer().DeviceMeshCount());
    for (GameObject* car : cars) world().Destroy(car);
    Frame();
  }
  // While cars come and go the device holds about one wave, not all of them.
  EXPECT_LT(most, before + 2 * 300 + 10);
  // A second after the last car went, everything they used is back.
  for (int i = 0; i < 70; ++i) Step(1);
  EXPECT_EQ(renderer().DeviceMeshCount(), before);
  EXPECT_EQ(renderer().DeviceTextureCount(), texturesBefore + 1);  // the halo/particle dot, made once
}

TEST_F(GameUseTest, ParticlesTakeTheStartAlphaOfTheMomentTheyAreBorn) {
  // A pickup beam: additive, its start alpha lowered every frame as the bike
  // comes closer; what is born later is fainter, what was born keeps its own.
  GameObject* beam = world().CreateObject("Beam");
  beam->transform().SetPosition({0, 0, 8});
  auto* ps = beam->AddComponent<ParticleSystem>();
  ps->shape = ParticleShape::Point;
  ps->startSpeedMin = ps->startSpeedMax = 0;
  ps->startSizeMin = ps->startSizeMax = 3.0f;
  ps->startLifetimeMin = ps->startLifetimeMax = 100;
  ps->endColor = Color::White();  // no fade over life
  ps->emissionRate = 0;
  auto flat = Flat(Color::White());
  flat->blend = BlendMode::Additive;
  ps->material = flat;
  const TextureId white = [&] {
    const uint8_t px[4] = {255, 255, 255, 255};
    return renderer().CreateTexture(1, 1, px, false);
  }();
  flat->texture = white;  // flat quads: the pixel is the particle's colour times alpha

  int previous = 256;
  for (float alpha : {1.0f, 0.75f, 0.5f, 0.25f}) {
    SCOPED_TRACE(alpha);
    ps->Clear();
    ps->startColor = Color{1, 1, 1, alpha};
    ps->Emit(1);
    Frame();
    const int r = Center().r;
    EXPECT_NEAR(r, static_cast<int>(alpha * 255), 4) << Center();
    EXPECT_LT(r, previous);
    previous = r;
  }
  // Changing it now does not touch the particle already alive.
  ps->startColor = Color{1, 1, 1, 1};
  Frame();
  EXPECT_NEAR(Center().r, 64, 4) << Center();
  renderer().DestroyTexture(white);
}

TEST_F(GameUseTest, LampsSwitchedEveryFrameShowOnlyWhenOn) {
  // Siren lamps and hazard lights: two lamps in opposite phase, switched
  // every frame, the hazard pair swapped by moving one far below the map.
  GameObject* red = world().CreateObject("SirenRed");
  red->transform().SetPosition({-2, 0, 8});
  auto* redLight = red->AddComponent<Light>();
  redLight->color = Color::Red();
  redLight->haloSize = 1.5f;
  GameObject* blue = world().CreateObject("SirenBlue");
  blue->transform().SetPosition({2, 0, 8});
  auto* blueLight = blue->AddComponent<Light>();
  blueLight->color = Color::Blue();
  blueLight->haloSize = 1.5f;
  int rx, ry, bx, by;
  ScreenOf({-2, 0, 8}, rx, ry);
  ScreenOf({2, 0, 8}, bx, by);
  for (int frame = 0; frame < 12; ++frame) {
    SCOPED_TRACE(frame);
    const bool redOn = frame % 2 == 0;
    redLight->SetEnabled(redOn);
    blueLight->SetEnabled(!redOn);
    if (frame % 3 == 0) blue->transform().SetLocalPosition({2, -10000, 8});  // hidden the hazard way
    else blue->transform().SetLocalPosition({2, 0, 8});
    Frame();
    EXPECT_EQ(Pixel(rx, ry).r > 150, redOn) << Pixel(rx, ry);
    EXPECT_EQ(Pixel(bx, by).b > 150, !redOn && frame % 3 != 0) << Pixel(bx, by);
  }
}

TEST_F(GameUseTest, ATextureDestroyedUnderAMaterialDrawsItUntextured) {
  const uint8_t px[4 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  const TextureId tex = renderer().CreateTexture(2, 2, px, false);
  auto mat = Flat(Color::White());
  mat->texture = tex;
  GameObject* box = world().CreateObject("Box");
  box->transform().SetPosition({0, 0, 5});
  box->AddComponent<MeshRenderer>(std::make_shared<Mesh>(MeshBuilder::Box({2, 2, 2})), mat);
  Frame();
  EXPECT_TRUE(Near(Center(), Color::Red())) << Center();
  renderer().DestroyTexture(tex);
  Frame();
  EXPECT_TRUE(Near(Center(), Color::White())) << Center();
  // A new texture made afterwards does not take the dead one's place.
  const uint8_t green[4] = {0, 255, 0, 255};
  const TextureId other = renderer().CreateTexture(1, 1, green, false);
  EXPECT_NE(other, tex);
  Frame();
  EXPECT_TRUE(Near(Center(), Color::White())) << Center();
  renderer().DestroyTexture(other);
}

TEST_F(GameUseTest, ManyCamerasDrawInDepthOrderWhateverOrderTheyWereMade) {
  // Eight cameras, made in a shuffled depth order, each clearing to its own
  // colour: the one with the highest depth is what is seen, and changing
  // depths between frames reorders them.
  const float depths[] = {3, -1, 7, 0, 5, 2, 6, 4};
  std::vector<Camera*> cams;
  for (int i = 0; i < 8; ++i) {
    Camera* c = world().CreateObject("Cam" + std::to_string(i))->AddComponent<Camera>();
    c->clear = CameraClear::SolidColor;
    c->backgroundColor = Color{static_cast<float>(i) / 7.0f, 0, 0, 1};
    c->depth = depths[i];
    cams.push_back(c);
  }
  Frame();
  EXPECT_TRUE(Near(Center(), cams[2]->backgroundColor)) << Center();
  EXPECT_EQ(renderer().stats().cameras, 9);
  cams[5]->depth = 100;
  Frame();
  EXPECT_TRUE(Near(Center(), cams[5]->backgroundColor)) << Center();
  cams[5]->SetEnabled(false);
  Frame();
  EXPECT_TRUE(Near(Center(), cams[2]->backgroundColor)) << Center();
}

TEST_F(GameUseTest, ADynamicMeshRewrittenInPlaceShowsItsNewContents) {
  // Trails and skid marks write their buffers in place, then say so one of
  // two ways; either way the new contents must reach the screen.
  const struct {
    const char* name;
    void (*announce)(Mesh&);
  } cases[] = {
      {"marked changed", [](Mesh& m) { m.MarkChanged(); }},
      {"bounds recomputed, no other call", [](Mesh& m) { m.RecalculateBounds(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto mesh = std::make_shared<Mesh>("Skidmarks");
    mesh->dynamic = true;
    WriteTrail(*mesh, 2, -1, 10);
    auto mat = Flat(Color::White());
    mat->doubleSided = true;
    GameObject* marks = world().CreateObject("Skidmarks");
    marks->AddComponent<MeshRenderer>(mesh, mat);
    Frame();
    ASSERT_TRUE(Near(Center(), Color::White())) << Center();
    for (Vec3& p : mesh->positions) p.x += 5;
    c.announce(*mesh);
    Frame();
    EXPECT_TRUE(Near(Center(), Color::Black())) << Center();
    int x, y;
    ScreenOf({5, 0, 10}, x, y);
    EXPECT_TRUE(Near(Pixel(x, y), Color::White())) << Pixel(x, y);
    world().DestroyImmediate(marks);
  }
}

TEST_F(GameUseTest, CarsDespawnedWhileNoCameraDrawsAreStillGivenBack) {
  // A loading pause: the camera is off while the level's traffic is removed.
  const size_t before = renderer().DeviceMeshCount();
  std::vector<GameObject*> cars;
  for (int i = 0; i < 20; ++i) {
    GameObject* car = world().CreateObject("Car");
    car->transform().SetPosition({static_cast<float>(i) - 10, 0, 30});
    const Color c{static_cast<float>(i) / 20, 0.2f, 0.2f, 1};
    car->AddComponent<MeshRenderer>(std::make_shared<Mesh>(MeshBuilder::Box({0.8f, 0.8f, 2}, {}, c)),
                                    Flat(Color::White()));
    cars.push_back(car);
  }
  Frame();
  EXPECT_EQ(renderer().DeviceMeshCount(), before + 20);
  camera->SetEnabled(false);
  for (GameObject* car : cars) world().Destroy(car);
  for (int i = 0; i < 3; ++i) Step(1);
  EXPECT_EQ(renderer().DeviceMeshCount(), before);
}

TEST_F(GameUseTest, ASkidMarkQuadLaidOutAsTheTrailDoesFacesUp) {
  // One quad slot the skid marks' way: corners last-left, last-right,
  // current-left, current-right, triangles (0, 2, 1) and (2, 3, 1), with
  // left = the cross product of the travel direction and the ground normal.
  // Drawn single-sided, it must be seen from above and not from below.
  const Vec3 dir = Vec3::Forward(), normal = Vec3::Up();
  const Vec3 left = Vec3::Cross(dir, normal).Normalized() * 1.5f;
  const Vec3 last{0, 0, -1.5f}, curr{0, 0, 1.5f};
  auto mesh = std::make_shared<Mesh>("Skidmarks");
  mesh->dynamic = true;
  mesh->positions = {last + left, last - left, curr + left, curr - left};
  mesh->normals.assign(4, normal);
  mesh->indices = {0, 2, 1, 2, 3, 1};
  mesh->RecalculateBounds();
  world().CreateObject("Skidmarks")->AddComponent<MeshRenderer>(mesh, Flat(Color::White()));
  camera->transform().SetPosition({0, 6, 0});
  camera->transform().SetRotation(Quat::Euler(90, 0, 0));  // looking down
  Frame();
  EXPECT_TRUE(Near(Center(), Color::White())) << Center();
  camera->transform().SetPosition({0, -6, 0});
  camera->transform().SetRotation(Quat::Euler(-90, 0, 0));  // looking up from below
  Frame();
  EXPECT_TRUE(Near(Center(), Color::Black())) << Center();
}
