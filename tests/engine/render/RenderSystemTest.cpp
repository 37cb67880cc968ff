// The renderer's behaviour that needs no pixels: culling and visibility with
// the null backend, the graphics tier, the overlay sink, particle systems.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderLists.h"
#include "engine/render/RenderSystem.h"
#include "support/SceneFixture.h"

#include "RenderTestSupport.h"

using namespace engine;
using render_test::CountsVisibility;

namespace {

// Switches its own renderer off when first seen (callbacks changing the scene).
class HidesWhenSeen : public Component {
 public:
  void OnBecameVisible() override { GetComponent<MeshRenderer>()->SetEnabled(false); }
  unsigned Phases() const override { return 0; }
};

class HeadlessRenderTest : public testing_support::SceneFixture {
 protected:
  void SetUp() override {
    renderer = &RenderSystem::Install(
        world(), {.backend = RenderBackendKind::Null, .framebufferWidth = 320, .framebufferHeight = 200});
    GameObject* cam = world().CreateObject("Camera");
    camera = cam->AddComponent<Camera>();
  }

  GameObject* Box(const Vec3& at) {
    static MeshPtr mesh = std::make_shared<Mesh>(MeshBuilder::Box({1, 1, 1}));
    static MaterialPtr mat = std::make_shared<Material>();
    GameObject* o = world().CreateObject("Box");
    o->transform().SetPosition(at);
    o->AddComponent<MeshRenderer>(mesh, mat);
    return o;
  }

  RenderSystem* renderer = nullptr;
  Camera* camera = nullptr;
};

}  // namespace

TEST_F(HeadlessRenderTest, NullBackendStillCullsAndTellsVisibility) {
  EXPECT_STREQ(renderer->BackendKind(), "null");
  EXPECT_EQ(world().GetSystem<OverlaySink>(), renderer);
  GameObject* ahead = Box({0, 0, 10});
  GameObject* behind = Box({0, 0, -10});
  GameObject* aside = Box({100, 0, 10});  // far outside a 60° view
  auto* a = ahead->AddComponent<CountsVisibility>();
  auto* b = behind->AddComponent<CountsVisibility>();
  auto* c = aside->AddComponent<CountsVisibility>();
  Step(3);
  EXPECT_EQ(a->becameVisible, 1);
  EXPECT_EQ(b->becameVisible, 0);
  EXPECT_EQ(c->becameVisible, 0);
  EXPECT_EQ(renderer->stats().visibleRenderers, 1);
  EXPECT_EQ(renderer->stats().instances, 1);

  // Turning the camera round swaps them; a second camera sees both.
  camera->transform().SetRotation(Quat::Euler(0, 180, 0));
  Step(1);
  EXPECT_EQ(a->becameInvisible, 1);
  EXPECT_EQ(b->becameVisible, 1);
  GameObject* second = world().CreateObject("Second");
  second->AddComponent<Camera>();
  Step(1);
  EXPECT_EQ(a->becameVisible, 2);
  EXPECT_EQ(b->becameInvisible, 0);

  // No cameras at all: nothing is visible.
  world().DestroyImmediate(second);
  camera->SetEnabled(false);
  Step(1);
  EXPECT_EQ(a->becameInvisible, 2);
  EXPECT_EQ(b->becameInvisible, 1);
  EXPECT_EQ(c->becameInvisible, 0);  // never became visible, so never invisible
}

TEST_F(HeadlessRenderTest, CallbacksMayChangeRenderersAndDestroyedOnesAreForgotten) {
  GameObject* box = Box({0, 0, 10});
  box->AddComponent<HidesWhenSeen>();
  auto* counts = box->AddComponent<CountsVisibility>();
  Step(2);
  EXPECT_FALSE(box->GetComponent<MeshRenderer>()->Enabled());
  EXPECT_EQ(counts->becameVisible, 1);
  EXPECT_EQ(counts->becameInvisible, 1);

  for (int i = 0; i < 20; ++i) Box({static_cast<float>(i % 5), 0, 10.0f + i});
  Step(1);
  EXPECT_EQ(renderer->stats().instances, 20);
  for (GameObject* o : world().Roots())
    if (o->Name() == "Box" && o != box) world().Destroy(o);
  Step(2);
  EXPECT_EQ(renderer->stats().instances, 0);
}

TEST_F(HeadlessRenderTest, ACarBuiltFromPartsHearsItsPartsTogether) {
  // A car: a root without a renderer, a body, a wheel under the body.
  static MeshPtr mesh = std::make_shared<Mesh>(MeshBuilder::Box({1, 1, 1}));
  static MaterialPtr mat = std::make_shared<Material>();
  GameObject* car = world().CreateObject("Car");
  car->transform().SetPosition({0, 0, 10});
  GameObject* body = world().CreateObject("Body", &car->transform());
  GameObject* wheel = world().CreateObject("Wheel", &body->transform());
  wheel->transform().SetLocalPosition({1, -0.5f, 0});
  auto* bodyRenderer = body->AddComponent<MeshRenderer>(mesh, mat);
  auto* wheelRenderer = wheel->AddComponent<MeshRenderer>(mesh, mat);
  auto* carCounts = car->AddComponent<CountsVisibility>();
  auto* bodyCounts = body->AddComponent<CountsVisibility>();
  auto* wheelCounts = wheel->AddComponent<CountsVisibility>();
  auto counts = [](const CountsVisibility* c) { return std::pair{c->becameVisible, c->becameInvisible}; };

  Step(2);  // both parts seen in the same frame: one call each
  EXPECT_EQ(counts(carCounts), std::pair(1, 0));
  EXPECT_EQ(counts(bodyCounts), std::pair(1, 0));
  EXPECT_EQ(counts(wheelCounts), std::pair(1, 0));

  // One part gone, the other still seen: the car and the body stay visible.
  bodyRenderer->SetEnabled(false);
  Step(1);
  EXPECT_EQ(counts(carCounts), std::pair(1, 0));
  EXPECT_EQ(counts(bodyCounts), std::pair(1, 0));
  // The last one gone: now invisible.
  wheelRenderer->SetEnabled(false);
  Step(1);
  EXPECT_EQ(counts(carCounts), std::pair(1, 1));
  EXPECT_EQ(counts(bodyCounts), std::pair(1, 1));
  EXPECT_EQ(counts(wheelCounts), std::pair(1, 1));

  // Back again, then culled by the camera turning away.
  bodyRenderer->SetEnabled(true);
  wheelRenderer->SetEnabled(true);
  Step(1);
  EXPECT_EQ(counts(carCounts), std::pair(2, 1));
  camera->transform().SetRotation(Quat::Euler(0, 180, 0));
  Step(1);
  EXPECT_EQ(counts(carCounts), std::pair(2, 2));
  EXPECT_EQ(counts(bodyCounts), std::pair(2, 2));

  // A part destroyed while it is the only one seen takes the car's visibility with it.
  camera->transform().SetRotation(Quat::Identity());
  bodyRenderer->SetEnabled(false);
  Step(1);
  EXPECT_EQ(counts(carCounts), std::pair(3, 2));
  world().DestroyImmediate(wheel);
  EXPECT_EQ(counts(carCounts), std::pair(3, 3));
  EXPECT_EQ(counts(bodyCounts), std::pair(3, 3));

  // The whole car destroyed while seen leaves no count behind.
  bodyRenderer->SetEnabled(true);
  Step(1);
  EXPECT_EQ(counts(carCounts), std::pair(4, 3));
  EXPECT_FALSE(renderer->Lists().seenBelow.empty());
  world().DestroyImmediate(car);
  EXPECT_TRUE(renderer->Lists().seenBelow.empty());
}

TEST(RenderSystemWorlds, EachWorldDrawsOnlyItsOwnThingsAsWorldsComeAndGo) {
  static MeshPtr mesh = std::make_shared<Mesh>(MeshBuilder::Box({1, 1, 1}));
  static MaterialPtr mat = std::make_shared<Material>();
  for (int round = 0; round < 6; ++round) {
    auto world = std::make_unique<World>();
    // Odd rounds build the scene before the renderer comes: it still draws it.
    const bool sceneFirst = round % 2 == 1;
    RenderSystem* renderer = sceneFirst ? nullptr : &RenderSystem::Install(*world);
    world->CreateObject("Camera")->AddComponent<Camera>();
    for (int i = 0; i <= round; ++i) {
      GameObject* box = world->CreateObject("Box");
      box->transform().SetPosition({static_cast<float>(i), 0, 10});
      box->AddComponent<MeshRenderer>(mesh, mat);
    }
    GameObject* off = world->CreateObject("Off");
    off->transform().SetPosition({0, 0, 12});
    off->AddComponent<MeshRenderer>(mesh, mat)->SetEnabled(false);
    if (sceneFirst) renderer = &RenderSystem::Install(*world);
    world->Tick(1.0 / 60);
    EXPECT_EQ(renderer->stats().cameras, 1) << round;
    EXPECT_EQ(renderer->stats().instances, round + 1) << round;
    EXPECT_EQ(renderer->stats().visibleRenderers, round + 1) << round;
    // Nothing of this world outlives it in a later one.
  }
}

TEST_F(HeadlessRenderTest, SharedMeshAndMaterialBecomeOneInstancedDraw) {
  for (int i = 0; i < 300; ++i) Box({static_cast<float>(i % 20) - 10, 0, 20.0f + static_cast<float>(i / 20)});
  // A second material makes a second batch.
  GameObject* odd = Box({0, 2, 20});
  odd->GetComponent<MeshRenderer>()->OwnMaterial().baseColor = Color::Red();
  Step(1);
  EXPECT_EQ(renderer->stats().instances, 301);
  EXPECT_EQ(renderer->stats().meshDraws, 2);

  // Additive glows (lamps on every car) batch too; alpha-blended ones are
  // drawn one by one, far to near.
  auto glow = std::make_shared<Material>();
  glow->blend = BlendMode::Additive;
  auto glass = std::make_shared<Material>();
  glass->blend = BlendMode::AlphaBlend;
  for (int i = 0; i < 10; ++i) {
    Box({static_cast<float>(i), 1, 15})->GetComponent<MeshRenderer>()->SetSharedMaterial(glow);
    Box({static_cast<float>(i), 3, 15})->GetComponent<MeshRenderer>()->SetSharedMaterial(glass);
  }
  Step(1);
  EXPECT_EQ(renderer->stats().instances, 321);
  EXPECT_EQ(renderer->stats().meshDraws, 2 + 1 + 10);
}

TEST_F(HeadlessRenderTest, IdenticalMeshesBuiltApartShareOneDraw) {
  auto mat = std::make_shared<Material>();
  std::vector<MeshPtr> meshes;
  for (int i = 0; i < 50; ++i) {
    meshes.push_back(std::make_shared<Mesh>(MeshBuilder::Cylinder(0.3f, 0.2f, 12)));  // a wheel per car
    GameObject* o = world().CreateObject("Wheel");
    o->transform().SetPosition({static_cast<float>(i % 10) - 5, 0, 10.0f + static_cast<float>(i / 10)});
    o->AddComponent<MeshRenderer>(meshes.back(), mat);
  }
  Step(1);
  EXPECT_EQ(renderer->stats().instances, 50);
  EXPECT_EQ(renderer->stats().meshDraws, 1);

  // One rewritten: now it differs and draws apart; dynamic meshes are never merged.
  meshes[3]->positions[0].y += 0.05f;
  meshes[3]->MarkChanged();
  meshes[7]->dynamic = true;
  Step(1);
  EXPECT_EQ(renderer->stats().meshDraws, 3);
  // Rewritten back to the shared shape: merged again.
  meshes[3]->positions[0].y -= 0.05f;
  meshes[3]->MarkChanged();
  Step(1);
  EXPECT_EQ(renderer->stats().meshDraws, 2);
  // The first mesh's renderers going away does not lose the others.
  for (GameObject* o : world().Roots())
    if (o->Name() == "Wheel" && o->GetComponent<MeshRenderer>()->mesh() == meshes[0]) world().Destroy(o);
  meshes[0].reset();
  Step(2);  // destroys take effect at the end of a frame
  EXPECT_EQ(renderer->stats().instances, 49);
  EXPECT_EQ(renderer->stats().meshDraws, 2);
}

TEST_F(HeadlessRenderTest, ScreenshotWithoutPixelsFailsWithALoggedLine) {
  Log::ClearRecent();
  EXPECT_FALSE(renderer->SaveScreenshot(std::string(SR_BINARY_DIR) + "/never.png"));
  bool logged = false;
  for (const LogEntry& e : Log::Recent()) logged |= e.level == LogLevel::Error;
  EXPECT_TRUE(logged);
  // A requested one is attempted on the next frame and does not throw.
  renderer->RequestScreenshot(std::string(SR_BINARY_DIR) + "/never.png");
  Step(1);
}

TEST(RenderSystemScreenshot, AnImageThatCannotBeWrittenInFullIsAFailure) {
  const std::vector<uint8_t> rgba(64 * 48 * 4, 200);
  struct Case {
    const char* path;
    bool written;
  };
  const std::string good = std::string(SR_BINARY_DIR) + "/screenshot-write-test.png";
  const Case cases[] = {
      {"/dev/full", false},                             // a full disk: every write fails
      {"/nonexistent-folder/shot.png", false},          // cannot be opened
      {good.c_str(), true},
  };
  for (const Case& c : cases) {
    Log::ClearRecent();
    EXPECT_EQ(RenderSystem::WritePng(c.path, 64, 48, rgba), c.written) << c.path;
    int errors = 0;
    for (const LogEntry& e : Log::Recent()) errors += e.level == LogLevel::Error;
    EXPECT_EQ(errors, c.written ? 0 : 1) << c.path;
  }
  // What was written is a whole PNG.
  FILE* f = std::fopen(good.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char head[8] = {};
  EXPECT_EQ(std::fread(head, 1, 8, f), 8u);
  std::fseek(f, -8, SEEK_END);
  unsigned char tail[8] = {};
  EXPECT_EQ(std::fread(tail, 1, 8, f), 8u);
  std::fclose(f);
  std::remove(good.c_str());
  EXPECT_EQ(head[1], 'P');
  EXPECT_EQ(std::string(reinterpret_cast<char*>(tail), 4), "IEND");
}

TEST(RenderSystemInstall, OpenGLWithoutAContextFallsBackToNullWithOneLine) {
  // This program never makes a GL context current.
  World world;
  Log::ClearRecent();
  RenderSystem* r = &RenderSystem::Install(world, {.backend = RenderBackendKind::OpenGL});
  EXPECT_STREQ(r->BackendKind(), "null");
  int errors = 0;
  for (const LogEntry& e : Log::Recent()) errors += e.level == LogLevel::Error;
  EXPECT_EQ(errors, 1);
  world.Tick(1.0 / 60);  // and frames still run
  EXPECT_EQ(&RenderSystem::Install(world, {.backend = RenderBackendKind::Null}), r);
}

TEST_F(HeadlessRenderTest, CameraProjectsLeftHandedWithItsFieldOfView) {
  camera->transform().SetPosition({1, 2, 3});
  camera->transform().SetRotation(Quat::Euler(0, 90, 0));  // looking along +X; right is -Z
  camera->fieldOfView = 90;
  const Vec3 ahead = camera->WorldToScreenPoint({11, 2, 3}, 200, 100);
  EXPECT_NEAR(ahead.x, 100, 1e-3f);
  EXPECT_NEAR(ahead.y, 50, 1e-3f);
  EXPECT_NEAR(ahead.z, 10, 1e-3f);  // distance along the view
  // 45 degrees up is the top edge with a 90 degree field of view.
  EXPECT_NEAR(camera->WorldToScreenPoint({11, 12, 3}, 200, 100).y, 100, 1e-2f);
  EXPECT_GT(camera->WorldToScreenPoint({11, 2, -2}, 200, 100).x, 100);  // -Z is to the right
  EXPECT_LT(camera->WorldToScreenPoint({-9, 2, 3}, 200, 100).z, 0);     // behind
  const Vec3 dir = camera->ViewportPointToDirection(0.5f, 1.0f, 2.0f);
  EXPECT_NEAR(dir.x, std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(dir.y, std::sqrt(0.5f), 1e-4f);
}

TEST(GraphicsTier, ChosenFromTheRendererAndOverridable) {
  const std::pair<const char*, int> cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 0},
      {"softpipe", 0},
      {"null", 3},
      {"", 0},
      {"Mali-400 MP", 1},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 2},
      {"Adreno (TM) 640", 2},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", 3},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", 3},
  };
  for (const auto& [name, tier] : cases) EXPECT_EQ(RenderSystem::TierFromRendererString(name), tier) << name;

  RenderSystem system(MakeNullRenderBackend());
  EXPECT_EQ(system.GraphicsTier(), 3);
  Log::ClearRecent();
  system.SetGraphicsTier(0);
  EXPECT_EQ(system.GraphicsTier(), 0);
  // The log names the tier in use, not only the detected one.
  bool named = false;
  for (const LogEntry& e : Log::Recent()) named |= e.text == "renderer: graphics tier 0 (set; detected 3)";
  EXPECT_TRUE(named);
  system.SetGraphicsTier(2);
  EXPECT_EQ(system.GraphicsTier(), 2);
  system.SetGraphicsTier(9);
  EXPECT_EQ(system.GraphicsTier(), 3);
  system.SetGraphicsTier(-1);
  EXPECT_EQ(system.GraphicsTier(), system.DetectedGraphicsTier());
}

TEST_F(HeadlessRenderTest, OverlayTexturesRejectBadInput) {
  const uint8_t px[4] = {1, 2, 3, 4};
  EXPECT_EQ(renderer->CreateTexture(0, 4, px, true), 0u);
  EXPECT_EQ(renderer->CreateTexture(4, 4, nullptr, true), 0u);
  const TextureId id = renderer->CreateTexture(1, 1, px, true);
  EXPECT_NE(id, 0u);
  renderer->DestroyTexture(id);
  renderer->DestroyTexture(0);  // harmless
  EXPECT_EQ(renderer->FramebufferWidth(), 320);
  EXPECT_EQ(renderer->FramebufferHeight(), 200);
  renderer->SetFramebufferSizeSource([](int& w, int& h) { w = 640, h = 360; });
  Step(1);
  EXPECT_EQ(renderer->FramebufferWidth(), 640);
}

// ---- particles ----------------------------------------------------------------

class ParticleTest : public testing_support::SceneFixture {
 protected:
  ParticleSystem* Make(const char* name, Transform* parent = nullptr) {
    GameObject* o = world().CreateObject(name, parent);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->startLifetimeMin = ps->startLifetimeMax = 1.0f;
    return ps;
  }
};

TEST_F(ParticleTest, EmissionRateCanChangeWhileRunning) {
  ParticleSystem* ps = Make("Flames");
  ps->emissionRate = 30;
  ps->startLifetimeMin = ps->startLifetimeMax = 10.0f;
  StepSeconds(1.0);
  EXPECT_NEAR(static_cast<double>(ps->ParticleCount()), 30.0, 2.0);
  ps->emissionRate = 0;
  EXPECT_FALSE(ps->IsEmitting());
  const size_t before = ps->ParticleCount();
  StepSeconds(1.0);
  EXPECT_EQ(ps->ParticleCount(), before);
  ps->emissionRate = 120;
  StepSeconds(0.5);
  EXPECT_NEAR(static_cast<double>(ps->ParticleCount() - before), 60.0, 3.0);
}

TEST_F(ParticleTest, LifetimeGravityColourAndCap) {
  ParticleSystem* ps = Make("Sparks");
  ps->playOnAwake = false;
  ps->Stop();
  ps->shape = ParticleShape::Point;
  ps->startSpeedMin = ps->startSpeedMax = 0;
  ps->gravityModifier = 1.0f;
  ps->startColor = Color{1, 0.5f, 0, 0.8f};
  ps->maxParticles = 5;
  ps->Emit(8);
  ASSERT_EQ(ps->ParticleCount(), 5u);  // the cap holds
  EXPECT_EQ(ps->Particles()[0].color, (Color{1, 0.5f, 0, 0.8f}));
  ps->Simulate(0.05f);
  ps->Simulate(0.05f);
  EXPECT_LT(ps->Particles()[0].position.y, -0.01f);  // falling
  EXPECT_LT(ps->Particles()[0].velocity.y, -0.9f);
  for (int i = 0; i < 12; ++i) ps->Simulate(0.1f);
  EXPECT_EQ(ps->ParticleCount(), 0u);  // all lived their second
  EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleTest, BurstsFireOncePerCycle) {
  ParticleSystem* ps = Make("Splash");
  ps->emissionRate = 0;
  ps->bursts = {{0.0f, 10}, {0.5f, 5}};
  ps->duration = 1.0f;
  ps->startLifetimeMin = ps->startLifetimeMax = 100.0f;
  ps->loop = true;
  SetFrameTime(0.05);
  Step(19);  // 0.95 s: one cycle
  EXPECT_EQ(ps->ParticleCount(), 15u);
  Step(20);
  EXPECT_EQ(ps->ParticleCount(), 30u);
  ps->loop = false;
  Step(40);
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_LE(ps->ParticleCount(), 45u);
}

TEST_F(ParticleTest, PlayAndStopReachChildren) {
  ParticleSystem* parent = Make("Boost");
  ParticleSystem* child = Make("Glow", &parent->transform());
  Step(30);
  parent->Stop();
  EXPECT_FALSE(parent->IsPlaying());
  EXPECT_FALSE(child->IsPlaying());
  const size_t left = child->ParticleCount();
  EXPECT_GT(left, 0u);  // stopping lets live particles finish
  parent->Play();
  EXPECT_TRUE(child->IsPlaying());
  parent->Stop(true, true);
  EXPECT_EQ(child->ParticleCount(), 0u);
  parent->Play(false);
  EXPECT_TRUE(parent->IsPlaying());
  EXPECT_FALSE(child->IsPlaying());
}

TEST_F(ParticleTest, WorldSpaceStaysBehindLocalSpaceMovesAlong) {
  for (ParticleSpace space : {ParticleSpace::World, ParticleSpace::Local}) {
    ParticleSystem* ps = Make("Smoke");
    ps->simulationSpace = space;
    ps->Stop();
    ps->shape = ParticleShape::Point;
    ps->startSpeedMin = ps->startSpeedMax = 0;
    ps->transform().SetPosition({5, 0, 0});
    ps->Emit(1);
    ps->transform().SetPosition({50, 0, 0});
    ps->Simulate(0.01f);
    const Vec3 p = ps->Particles()[0].position;
    const Vec3 world = space == ParticleSpace::Local ? ps->transform().TransformPoint(p) : p;
    EXPECT_NEAR(world.x, space == ParticleSpace::World ? 5.0f : 50.0f, 1e-4f);
  }
}

TEST_F(ParticleTest, ConeDirectionsStayInsideTheCone) {
  ParticleSystem* ps = Make("Beam");
  ps->Stop();
  ps->shape = ParticleShape::Cone;
  ps->coneAngle = 10;
  ps->startSpeedMin = ps->startSpeedMax = 1;
  ps->transform().SetRotation(Quat::Euler(-90, 0, 0));  // pointing up
  ps->maxParticles = 200;
  ps->Emit(200);
  for (const Particle& p : ps->Particles())
    EXPECT_LE(Vec3::Angle(p.velocity, Vec3::Up()), 10.01f);
}

TEST_F(ParticleTest, AFastEmitterLeavesAnEvenTrail) {
  ParticleSystem* ps = Make("Flames");
  ps->shape = ParticleShape::Point;
  ps->startSpeedMin = ps->startSpeedMax = 0;
  ps->emissionRate = 100;
  ps->Simulate(0.01f);
  const size_t first = ps->ParticleCount();
  ps->transform().SetPosition({10, 0, 0});  // 10 m in one 0.1 s step
  ps->Simulate(0.1f);
  ASSERT_GE(ps->ParticleCount() - first, 9u);
  float minX = 100, maxX = -100;
  for (size_t i = first; i < ps->ParticleCount(); ++i) {
    minX = std::min(minX, ps->Particles()[i].position.x);
    maxX = std::max(maxX, ps->Particles()[i].position.x);
  }
  EXPECT_LT(minX, 2.0f);
  EXPECT_FLOAT_EQ(maxX, 10.0f);
  // Moved and played again (a pooled spark): no trail from the old spot.
  ps->Stop(true, true);
  ps->transform().SetPosition({-50, 0, 0});
  ps->Play();
  ps->Simulate(0.1f);
  for (const Particle& p : ps->Particles()) EXPECT_FLOAT_EQ(p.position.x, -50.0f);
}

TEST_F(ParticleTest, StoppedBeforeItsObjectFirstWakesItStaysStopped) {
  // A pooled effect made inactive and stopped at once must not start by
  // itself when the pool first switches it on.
  GameObject* o = world().CreateObject("Spark");
  o->SetActive(false);
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->Stop();
  o->SetActive(true);
  Step(10);
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_EQ(ps->ParticleCount(), 0u);
  ps->Play();
  EXPECT_TRUE(ps->IsPlaying());
}

TEST(RenderScale, RequestsAreClampedAndTheSceneSizeFollows) {
  struct Case {
    float requested, expected;
  } cases[] = {{1.0f, 1.0f}, {0.75f, 0.75f}, {0.2f, kMinRenderScale}, {3.0f, kMaxRenderScale},
               {0.0f, 0.0f}, {-1.0f, 0.0f},  {std::nanf(""), 0.0f}};
  for (const Case& c : cases) EXPECT_EQ(ClampRenderScale(c.requested), c.expected) << c.requested;

  int w = 0, h = 0;
  ScaledSceneSize(1280, 720, 0.75f, w, h);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 540);
  ScaledSceneSize(1, 1, 0.5f, w, h);  // never an empty target
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);

  // Software rasterisers start lower; GPUs at full size.
  EXPECT_LT(StartingRenderScale("llvmpipe (LLVM 15.0.6, 256 bits)"), 1.0f);
  EXPECT_EQ(StartingRenderScale("NVIDIA GeForce RTX 3060/PCIe/SSE2"), 1.0f);
}

TEST(RenderScale, TheGovernorStepsDownOnlyWhileFramesStaySlow) {
  RenderScaleGovernor g;
  g.Reset(1.0f);
  auto feed = [&](int frames, double seconds, int fps) {
    int changes = 0;
    for (int i = 0; i < frames; ++i) changes += g.Frame(seconds, fps) ? 1 : 0;
    return changes;
  };
  // On time, with a few long frames (a level loading) among them: no change.
  EXPECT_EQ(feed(RenderScaleGovernor::kWindow, 1.0 / 60, 60), 0);
  EXPECT_EQ(feed(RenderScaleGovernor::kWindow / 3, 0.2, 60) + feed(RenderScaleGovernor::kWindow, 1.0 / 60, 60), 0);
  EXPECT_EQ(g.Scale(), 1.0f);
  // Slow against 60 but on time against a 45 cap: no change.
  EXPECT_EQ(feed(RenderScaleGovernor::kWindow * 2, 1.0 / 45, 45), 0);
  // One slow window between good ones (a level loading): no change.
  EXPECT_EQ(feed(RenderScaleGovernor::kWindow, 1.0 / 30, 60) + feed(RenderScaleGovernor::kWindow, 1.0 / 60, 60), 0);
  // Slow for longer: one step per run of slow windows, down to the floor and no further.
  EXPECT_EQ(feed(RenderScaleGovernor::kWindow * RenderScaleGovernor::kSlowWindows, 1.0 / 30, 60), 1);
  EXPECT_EQ(g.Scale(), 1.0f - kRenderScaleStep);
  feed(RenderScaleGovernor::kWindow * 10, 1.0 / 20, 0);  // no target: 60 is aimed at
  EXPECT_EQ(g.Scale(), kMinRenderScale);
  // Fast again: it stays where it is (no swinging back and forth).
  EXPECT_EQ(feed(RenderScaleGovernor::kWindow * 3, 1.0 / 200, 60), 0);
  EXPECT_EQ(g.Scale(), kMinRenderScale);
}

TEST(RenderScale, TheSystemKeepsFullSizeUntilToldAndNamesItsChoice) {
  RenderSystem system(MakeNullRenderBackend());
  EXPECT_EQ(system.RenderScale(), 1.0f);
  EXPECT_FALSE(system.RenderScaleIsAutomatic());
  system.SetRenderScale(0.6f);
  EXPECT_EQ(system.RenderScale(), 0.6f);
  Log::ClearRecent();
  system.SetRenderScale(0.0f);  // automatic: the null device counts as a GPU
  EXPECT_TRUE(system.RenderScaleIsAutomatic());
  EXPECT_EQ(system.RenderScale(), 1.0f);
  bool named = false;
  for (const LogEntry& e : Log::Recent()) named |= e.text == "renderer: 3D scene at 100% of the screen (automatic)";
  EXPECT_TRUE(named);
}
