#include <cstdio>
#include <filesystem>

#include "RenderTestSupport.h"
#include "content/render_test/RenderTestScene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ScreenTint.h"

using namespace engine;
using render_test::CountsVisibility;
using render_test::Flat;
using render_test::GLSceneTest;
using render_test::Near;
using render_test::PlainSceneTest;
using render_test::Rgba;


TEST_F(GLSceneTest, RenderTestSceneShowsSkyAtTheTopAndIsNotBlank) {
  content::RenderTestScene::Register();
  ASSERT_TRUE(world().BuildScene(content::RenderTestScene::kName));
  Step(20);  // let the burst fly
  Frame();

  // Many different colours: boxes, fog, sparks, sky.
  std::set<uint32_t> distinct;
  for (size_t i = 0; i < pixels().size(); i += 4)
    distinct.insert(pixels()[i] | pixels()[i + 1] << 8 | pixels()[i + 2] << 16);
  EXPECT_GT(distinct.size(), 50u);

  // The top row is sky: the gradient sampled along the top edge's view ray.
  Camera* found = Get<Camera>("Main Camera");
  ASSERT_TRUE(found);
  Camera& cam = *found;
  const Mat4 inv = (cam.ProjectionMatrix(static_cast<float>(kWidth) / kHeight) * cam.ViewMatrix()).Inverse();
  for (int x : {0, kWidth / 2, kWidth - 1}) {
    const float ndcX = (x + 0.5f) / kWidth * 2 - 1, ndcY = 1 - 1.0f / kHeight;
    const Vec3 far = inv.MultiplyPoint({ndcX, ndcY, 1});
    const Vec3 dir = (far - cam.transform().Position()).Normalized();
    const Rgba top = Pixel(x, kHeight - 1);
    EXPECT_TRUE(Near(top, cam.sky.Sample(dir.y), 4)) << "x " << x << ": " << top;
  }
  // Everything below the horizon is not sky-blue zenith.
  EXPECT_FALSE(Near(Pixel(kWidth / 2, 2), cam.sky.zenith, 20));

  // The block is drawn in a handful of calls, not thousands.
  EXPECT_GT(renderer().stats().instances, 1000);
  EXPECT_LT(renderer().stats().meshDraws, 20);
  EXPECT_GT(renderer().stats().particles, 0);

  const std::string path = std::string(SR_BINARY_DIR) + "/render-test-screenshot.png";
  std::remove(path.c_str());
  ASSERT_TRUE(renderer().SaveScreenshot(path));
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

TEST_F(PlainSceneTest, OwnMaterialPaintsOneRendererOnly) {
  MaterialPtr red = Flat(Color::Red());
  AddBox("Left", {-1.5f, 0, 6}, red);
  GameObject* right = AddBox("Right", {1.5f, 0, 6}, red);
  right->GetComponent<MeshRenderer>()->OwnMaterial().baseColor = Color::Blue();
  Frame();
  int lx, ly, rx, ry;
  ScreenOf({-1.5f, 0, 6}, lx, ly);
  ScreenOf({1.5f, 0, 6}, rx, ry);
  EXPECT_TRUE(Near(Pixel(lx, ly), Color::Red())) << Pixel(lx, ly);
  EXPECT_TRUE(Near(Pixel(rx, ry), Color::Blue())) << Pixel(rx, ry);
  EXPECT_EQ(red->baseColor, Color::Red());
  EXPECT_NE(right->GetComponent<MeshRenderer>()->sharedMaterial(), red);
}

TEST_F(PlainSceneTest, CullingMaskAndLayerDistancesHideWhatTheyShould) {
  struct Case {
    const char* what;
    int layer;
    float distance;
    LayerMask mask;
    float layerCull;  // for the box's layer; 0 = none
    bool shown;
  };
  const Case cases[] = {
      {"default layer, in view", 0, 10, kAllLayers, 0, true},
      {"layer left out of the mask", 5, 10, ~Layers::Bit(5), 0, false},
      {"layer in the mask", 5, 10, Layers::Bit(5), 0, true},
      {"nearer than its layer's distance", 7, 10, kAllLayers, 15, true},
      {"farther than its layer's distance", 7, 20, kAllLayers, 15, false},
      {"farther than the far plane", 0, 250, kAllLayers, 0, false},
  };
  GameObject* box = AddBox("Box", {0, 0, 10}, Flat(Color::Green()), 3.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box->SetLayer(c.layer);
    box->transform().SetPosition({0, 0, c.distance});
    box->transform().SetLocalScale(Vec3::One() * (c.distance * 0.3f));
    camera->cullingMask = c.mask;
    camera->layerCullDistances = {};
    camera->layerCullDistances[static_cast<size_t>(c.layer)] = c.layerCull;
    Frame();
    EXPECT_EQ(Near(Center(), Color::Green()), c.shown) << Center();
    EXPECT_EQ(box->GetComponent<MeshRenderer>()->IsVisible(), c.shown);
  }
}

TEST_F(PlainSceneTest, VisibilityCallbacksFireOnChangesOnly) {
  GameObject* box = AddBox("Box", {0, 0, 5}, Flat(Color::White()));
  auto* counts = box->AddComponent<CountsVisibility>();
  Frame();
  Frame();
  EXPECT_EQ(counts->becameVisible, 1);
  EXPECT_EQ(counts->becameInvisible, 0);
  box->transform().SetPosition({0, 0, -5});  // behind the camera
  Frame();
  EXPECT_EQ(counts->becameInvisible, 1);
  box->transform().SetPosition({0, 0, 5});
  Frame();
  EXPECT_EQ(counts->becameVisible, 2);
  // A renderer switched off is seen by nobody.
  box->GetComponent<MeshRenderer>()->SetEnabled(false);
  EXPECT_EQ(counts->becameInvisible, 2);
  Frame();
  EXPECT_EQ(counts->becameInvisible, 2);
  EXPECT_TRUE(Near(Center(), Color::Black()));
}

TEST_F(PlainSceneTest, OverlayQuadsLandWhereSubmittedAndTexturesAreTopDown) {
  OverlayList list;
  auto quad = [&](float x0, float y0, float x1, float y1, uint32_t rgba, TextureId tex) {
    const uint32_t b = static_cast<uint32_t>(list.vertices.size());
    list.vertices.push_back({x0, y0, 0, 1, rgba});
    list.vertices.push_back({x1, y0, 1, 1, rgba});
    list.vertices.push_back({x1, y1, 1, 0, rgba});
    list.vertices.push_back({x0, y1, 0, 0, rgba});
    const uint32_t first = static_cast<uint32_t>(list.indices.size());
    list.indices.insert(list.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    list.commands.push_back({tex, first, 6, {}});
  };
  // A 1x2 texture: red on the top row, green below.
  const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
  const TextureId tex = renderer().CreateTexture(1, 2, texels, false);
  ASSERT_NE(tex, 0u);
  quad(10, 10, 30, 20, Color::Blue().ToRgba8(), 0);
  quad(100, 40, 120, 100, Color::White().ToRgba8(), tex);
  // Clipped: only its lower-left quarter may show.
  quad(60, 60, 80, 80, Color::Yellow().ToRgba8(), 0);
  list.commands.back().clip = {true, 60, 60, 10, 10};
  // A command whose indices point past the vertices is dropped, not drawn.
  list.indices.insert(list.indices.end(), {0, 1, 5000});
  list.commands.push_back({0, static_cast<uint32_t>(list.indices.size() - 3), 3, {}});
  list.commands.push_back({0, 0, 600, {}});  // more indices than there are
  world().GetSystem<OverlaySink>()->SubmitOverlay(list);
  Frame();
  EXPECT_TRUE(Near(Pixel(20, 15), Color::Blue())) << Pixel(20, 15);
  EXPECT_TRUE(Near(Pixel(20, 25), Color::Black()));
  EXPECT_TRUE(Near(Pixel(35, 15), Color::Black()));
  EXPECT_TRUE(Near(Pixel(110, 90), Color::Red())) << Pixel(110, 90);
  EXPECT_TRUE(Near(Pixel(110, 50), Color::Green())) << Pixel(110, 50);
  EXPECT_TRUE(Near(Pixel(65, 65), Color::Yellow()));
  EXPECT_TRUE(Near(Pixel(75, 75), Color::Black()));
  // Lists are drawn for one frame only.
  Frame();
  EXPECT_TRUE(Near(Pixel(20, 15), Color::Black()));
  renderer().DestroyTexture(tex);
}

TEST_F(PlainSceneTest, HalosFollowTheirLightsSwitch) {
  GameObject* lamp = world().CreateObject("Lamp");
  lamp->transform().SetPosition({0, 0, 8});
  auto* light = lamp->AddComponent<Light>();
  light->color = Color::Red();
  light->haloSize = 2.0f;
  Frame();
  EXPECT_GT(Center().r, 150) << Center();
  EXPECT_LT(Center().g, 40);
  light->SetEnabled(false);
  Frame();
  EXPECT_TRUE(Near(Center(), Color::Black())) << Center();
  // Behind an opaque wall the halo is hidden.
  light->SetEnabled(true);
  AddBox("Wall", {0, 0, 4}, Flat(Color::Blue()), 2.0f);
  Frame();
  EXPECT_TRUE(Near(Center(), Color::Blue())) << Center();
}

TEST_F(PlainSceneTest, ParticlesAndScreenTintAreDrawn) {
  GameObject* fx = world().CreateObject("Sparks");
  fx->transform().SetPosition({0, 0, 6});
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->shape = ParticleShape::Point;
  ps->startSpeedMin = ps->startSpeedMax = 0;
  ps->startSizeMin = ps->startSizeMax = 2.0f;
  ps->emissionRate = 0;
  ps->Emit(1);
  ps->startColor = Color::Green();
  Frame();
  EXPECT_GT(Center().r + Center().g + Center().b, 100) << Center();

  // Smoke (alpha-blended) draws far to near: the near white puff covers the far black one.
  ps->Clear();
  auto smoke = Flat(Color::White());
  smoke->blend = BlendMode::AlphaBlend;
  ps->material = smoke;
  ps->startColor = Color::White();
  ps->endColor = Color::White();
  ps->Emit(1);  // near, white
  fx->transform().SetPosition({0, 0, 12});
  ps->startColor = Color::Black();
  ps->Emit(1);  // far, black
  Frame();
  EXPECT_GT(Center().r, 200) << Center();

  ps->Clear();
  GameObject* tint = world().CreateObject("Underwater");
  tint->AddComponent<ScreenTint>(Color{0, 0, 1, 0.5f});
  Frame();
  EXPECT_NEAR(Center().b, 128, 3);
  EXPECT_EQ(Center().r, 0);
  tint->SetActive(false);
  Frame();
  EXPECT_TRUE(Near(Center(), Color::Black()));
}

TEST_F(PlainSceneTest, FogFadesFarSurfacesIntoTheFogColour) {
  renderer().settings().fog = true;
  renderer().settings().fogColor = Color::White();
  renderer().settings().fogStart = 10;
  renderer().settings().fogEnd = 20;
  GameObject* box = AddBox("Box", {0, 0, 5}, Flat(Color::Black()), 2.0f);
  Frame();
  EXPECT_TRUE(Near(Center(), Color::Black())) << Center();
  box->transform().SetPosition({0, 0, 50});
  box->transform().SetLocalScale(Vec3::One() * 20);
  Frame();
  EXPECT_TRUE(Near(Center(), Color::White())) << Center();
}

TEST_F(PlainSceneTest, PastTheFogsEndFoggedSurfacesAreLeftOutWhenAsked) {
  renderer().settings().fog = true;
  renderer().settings().fogColor = Color::White();
  renderer().settings().fogStart = 10;
  renderer().settings().fogEnd = 20;
  renderer().settings().cullBeyondFogEnd = true;
  GameObject* far = AddBox("Far", {0, 0, 50}, Flat(Color::Black()), 20.0f);  // nearest face 40 m away
  Frame();
  EXPECT_TRUE(Near(Center(), Color::Black())) << "the background shows: " << Center();
  EXPECT_EQ(renderer().stats().visibleRenderers, 0);
  // A surface that ignores the fog is drawn at any distance; so is one that
  // reaches back inside the fog's end.
  MaterialPtr glow = Flat(Color::Red());
  glow->castsFog = false;
  far->GetComponent<MeshRenderer>()->SetSharedMaterial(glow);
  Frame();
  EXPECT_TRUE(Near(Center(), Color::Red())) << Center();
  far->GetComponent<MeshRenderer>()->SetSharedMaterial(Flat(Color::Black()));
  far->transform().SetPosition({0, 0, 28});  // nearest face at 18 m
  Frame();
  EXPECT_EQ(renderer().stats().visibleRenderers, 1);
  EXPECT_FALSE(Near(Center(), Color::Black(), 20)) << "mostly fogged: " << Center();
}

TEST_F(PlainSceneTest, ASmallerRenderScaleStillFillsTheScreenAndKeepsTheUiSharp) {
  AddBox("Box", {0, 0, 6}, Flat(Color::Red()), 2.0f);
  // A one-pixel white line in the UI.
  OverlayList line;
  line.vertices = {{41, 10, 0, 0, Color::White().ToRgba8()},
                   {42, 10, 0, 0, Color::White().ToRgba8()},
                   {42, 110, 0, 0, Color::White().ToRgba8()},
                   {41, 110, 0, 0, Color::White().ToRgba8()}};
  line.indices = {0, 1, 2, 0, 2, 3};
  line.commands.push_back({0, 0, 6, {}});
  std::vector<uint8_t> full;
  for (float scale : {1.0f, 0.5f}) {
    SCOPED_TRACE(scale);
    renderer().SetRenderScale(scale);
    world().GetSystem<OverlaySink>()->SubmitOverlay(line);
    Frame();
    EXPECT_EQ(renderer().stats().sceneWidth, static_cast<int>(kWidth * scale));
    EXPECT_EQ(renderer().stats().sceneHeight, static_cast<int>(kHeight * scale));
    EXPECT_EQ(renderer().stats().renderScale, scale);
    EXPECT_GT(renderer().stats().triangles, 0);
    // The box where it was at full size, the corners still background.
    EXPECT_TRUE(Near(Center(), Color::Red())) << Center();
    for (auto [x, y] : {std::pair{2, 2}, {kWidth - 3, 2}, {2, kHeight - 3}, {kWidth - 3, kHeight - 3}})
      EXPECT_TRUE(Near(Pixel(x, y), Color::Black())) << x << "," << y << ": " << Pixel(x, y);
    // The UI is drawn after the scene is stretched: one exact pixel column.
    EXPECT_TRUE(Near(Pixel(41, 60), Color::White())) << Pixel(41, 60);
    EXPECT_TRUE(Near(Pixel(40, 60), Color::Black())) << Pixel(40, 60);
    EXPECT_TRUE(Near(Pixel(42, 60), Color::Black())) << Pixel(42, 60);
    if (scale == 1.0f) full = pixels();
  }
  // Mostly the same picture: only the box's edges may differ.
  int differing = 0;
  for (size_t i = 0; i < full.size(); i += 4) differing += std::abs(full[i] - pixels()[i]) > 40 ? 1 : 0;
  EXPECT_LT(differing, kWidth * kHeight / 50);
}

TEST_F(PlainSceneTest, SunLightsFacesTurnedTowardsIt) {
  renderer().settings().sunDirection = Vec3{0, 0, 1};  // shining along +Z, onto faces looking at the camera
  renderer().settings().sunColor = Color::White();
  renderer().settings().ambient = Color{0.2f, 0.2f, 0.2f};
  auto lit = std::make_shared<Material>();
  GameObject* box = AddBox("Box", {0, 0, 5}, lit, 2.0f);
  Frame();
  EXPECT_GT(Center().r, 240) << Center();
  renderer().settings().sunDirection = Vec3{0, 0, -1};  // from behind
  Frame();
  EXPECT_NEAR(Center().r, 51, 3) << Center();
  (void)box;
}

TEST_F(PlainSceneTest, LightsReachLitSurfacesWithinTheirRange) {
  renderer().settings().sunIntensity = 0;
  renderer().settings().ambient = Color::Black();
  AddBox("Wall", {0, 0, 10}, std::make_shared<Material>(), 6.0f);
  GameObject* lamp = world().CreateObject("Lamp");
  lamp->transform().SetPosition({0, 0, 5});  // 2 m in front of the wall's face
  auto* light = lamp->AddComponent<Light>();
  light->color = Color::Red();
  light->drawHalo = false;
  light->range = 6;
  Frame();
  EXPECT_GT(Center().r, 100) << Center();
  EXPECT_LT(Center().g, 10);
  light->range = 1.5f;  // does not reach the wall
  Frame();
  EXPECT_TRUE(Near(Center(), Color::Black())) << Center();
  light->range = 6;
  light->SetEnabled(false);
  Frame();
  EXPECT_TRUE(Near(Center(), Color::Black())) << Center();
}

TEST_F(PlainSceneTest, RightIsRightUpIsUpAndInsideFacesAreCulled) {
  AddBox("Right", {2.5f, 0, 8}, Flat(Color::Red()));
  AddBox("Up", {0, 2.5f, 8}, Flat(Color::Green()));
  Frame();
  // Found by scanning, independent of the camera's own projection helper.
  auto find = [&](const Color& c, int& sx, int& sy) {
    long n = 0, x = 0, y = 0;
    for (int j = 0; j < kHeight; ++j)
      for (int i = 0; i < kWidth; ++i)
        if (Near(Pixel(i, j), c)) ++n, x += i, y += j;
    if (n) sx = static_cast<int>(x / n), sy = static_cast<int>(y / n);
    return n;
  };
  int rx = 0, ry = 0, ux = 0, uy = 0;
  ASSERT_GT(find(Color::Red(), rx, ry), 10);
  ASSERT_GT(find(Color::Green(), ux, uy), 10);
  EXPECT_GT(rx, kWidth / 2 + 10);
  EXPECT_NEAR(ry, kHeight / 2, 3);
  EXPECT_GT(uy, kHeight / 2 + 10);
  EXPECT_NEAR(ux, kWidth / 2, 3);

  // From inside a closed box every face is seen from behind: nothing is drawn,
  // unless the material is double-sided.
  GameObject* room = AddBox("Room", {0, 0, 0}, Flat(Color::Blue()), 4.0f);
  Frame();
  EXPECT_TRUE(Near(Center(), Color::Black())) << Center();
  room->GetComponent<MeshRenderer>()->OwnMaterial().doubleSided = true;
  Frame();
  EXPECT_TRUE(Near(Center(), Color::Blue())) << Center();
}

TEST_F(PlainSceneTest, CamerasDrawInDepthOrderAndAlphaBlends) {
  // A second camera drawn later (higher depth) that clears only depth and
  // sees only layer 3 puts its things on top of the first one's.
  GameObject* overlayCam = world().CreateObject("OverlayCamera");
  auto* second = overlayCam->AddComponent<Camera>();
  second->depth = 1;
  second->clear = CameraClear::DepthOnly;
  second->cullingMask = Layers::Bit(3);
  camera->cullingMask = ~Layers::Bit(3);
  AddBox("Near", {0, 0, 4}, Flat(Color::Red()));
  GameObject* far = AddBox("Far", {0, 0, 20}, Flat(Color::Green()), 6.0f);
  far->SetLayer(3);
  Frame();
  EXPECT_TRUE(Near(Center(), Color::Green())) << Center();

  // Half-transparent white over the red box: halfway to white.
  world().DestroyImmediate(overlayCam);
  world().DestroyImmediate(far);
  auto glass = Flat(Color{1, 1, 1, 0.5f});
  glass->blend = BlendMode::AlphaBlend;
  AddBox("Glass", {0, 0, 2}, glass);
  camera->cullingMask = kAllLayers;
  Frame();
  EXPECT_EQ(Center().r, 255) << Center();
  EXPECT_NEAR(Center().g, 128, 3);
  EXPECT_NEAR(Center().b, 128, 3);
}

TEST_F(PlainSceneTest, BrokenMeshDataDrawsWhatIsValidAndNothingElse) {
  // One good triangle facing the camera, one with an index past the end, and
  // streams of the wrong length (normals short, colours missing).
  auto mesh = std::make_shared<Mesh>();
  mesh->positions = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
  mesh->normals = {{0, 0, -1}};
  mesh->indices = {0, 1, 2, 1, 3, 99};
  mesh->MarkChanged();
  GameObject* o = world().CreateObject("Broken");
  o->transform().SetPosition({0, 0, 4});
  o->AddComponent<MeshRenderer>(mesh, Flat(Color::White()));
  // Renderers without mesh or material, and an empty mesh, are skipped.
  world().CreateObject("NoMesh")->AddComponent<MeshRenderer>(nullptr, Flat(Color::Red()));
  world().CreateObject("NoMaterial")->AddComponent<MeshRenderer>(mesh, nullptr);
  world().CreateObject("Empty")->AddComponent<MeshRenderer>(std::make_shared<Mesh>(), Flat(Color::Red()));
  Frame();
  int x, y;
  ScreenOf({-0.5f, -0.5f, 4}, x, y);
  EXPECT_TRUE(Near(Pixel(x, y), Color::White())) << Pixel(x, y);
  ScreenOf({0.6f, 0.6f, 4}, x, y);
  EXPECT_TRUE(Near(Pixel(x, y), Color::Black())) << Pixel(x, y);
}

TEST_F(PlainSceneTest, TheLastFrameIsKeptForAScreenshotAfterTheRun) {
  const std::string path = std::string(SR_BINARY_DIR) + "/render-last-frame.png";
  std::remove(path.c_str());
  EXPECT_FALSE(renderer().SaveLastFrame(path));  // not kept: an error, no file
  EXPECT_FALSE(std::filesystem::exists(path));

  renderer().SetKeepLastFrame(true);
  GameObject* box = AddBox("Box", {0, 0, 4}, Flat(Color::Red()));
  Frame();
  ASSERT_TRUE(renderer().SaveLastFrame(path));
  EXPECT_GT(std::filesystem::file_size(path), 100u);

  // The copy is a copy: drawing on (here a frame without the box, as a
  // window clearing after presenting would) leaves it as it was.
  std::vector<uint8_t> kept;
  int w = 0, h = 0;
  ASSERT_TRUE(renderer().ReadLastFrame(kept, w, h));
  const size_t center = (static_cast<size_t>(h / 2) * w + w / 2) * 4;
  EXPECT_EQ(kept[center], 255);
  box->SetActive(false);
  renderer().SetKeepLastFrame(false);
  Frame();
  EXPECT_TRUE(Near(Center(), Color::Black()));
  renderer().SetKeepLastFrame(true);  // reading again without drawing
  ASSERT_TRUE(renderer().ReadLastFrame(kept, w, h));
  EXPECT_EQ(kept[center], 255);
  EXPECT_EQ(kept[center + 1], 0);
}

TEST_F(PlainSceneTest, AdditiveSurfacesAddToWhatIsBehind) {
  AddBox("Back", {0, 0, 8}, Flat(Color::Red()), 3.0f);
  auto glow = Flat(Color{0, 0, 1, 1});
  glow->blend = BlendMode::Additive;
  glow->doubleSided = true;
  AddBox("Glow", {0, 0, 4}, glow);
  Frame();
  EXPECT_TRUE(Near(Center(), Color{1, 0, 1})) << Center();
}

TEST_F(PlainSceneTest, TexturesAndVertexColoursShadeMeshes) {
  // A 2x1 texture: left texel white, right texel green; the plane's uv runs
  // from u = 0 at its left edge to 1 at its right (seen from the camera).
  const uint8_t texels[] = {255, 255, 255, 255, 0, 255, 0, 255};
  const TextureId tex = renderer().CreateTexture(2, 1, texels, false, true);
  auto textured = Flat(Color::White());
  textured->texture = tex;
  textured->doubleSided = true;
  auto plane = std::make_shared<Mesh>(MeshBuilder::Plane(4, 4));
  GameObject* a = world().CreateObject("Textured");
  a->transform().SetPosition({-2.2f, 0, 8});
  a->transform().SetRotation(Quat::Euler(-90, 0, 0));
  a->AddComponent<MeshRenderer>(plane, textured);

  // Vertex colours multiply the base colour when asked to.
  auto tinted = Flat(Color::White());
  tinted->useVertexColors = true;
  tinted->doubleSided = true;
  auto red = std::make_shared<Mesh>(MeshBuilder::Plane(4, 4, Color::Red()));
  GameObject* b = world().CreateObject("Tinted");
  b->transform().SetPosition({2.2f, 0, 8});
  b->transform().SetRotation(Quat::Euler(-90, 0, 0));
  b->AddComponent<MeshRenderer>(red, tinted);
  Frame();

  int x, y;
  ScreenOf({-3.5f, 0, 8}, x, y);
  EXPECT_TRUE(Near(Pixel(x, y), Color::White())) << Pixel(x, y);
  ScreenOf({-0.9f, 0, 8}, x, y);
  EXPECT_TRUE(Near(Pixel(x, y), Color::Green())) << Pixel(x, y);
  ScreenOf({2.2f, 0, 8}, x, y);
  EXPECT_TRUE(Near(Pixel(x, y), Color::Red())) << Pixel(x, y);
  tinted->useVertexColors = false;
  Frame();
  EXPECT_TRUE(Near(Pixel(x, y), Color::White())) << Pixel(x, y);
  renderer().DestroyTexture(tex);
}
