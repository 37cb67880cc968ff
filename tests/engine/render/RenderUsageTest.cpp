// The renderer as the game's cameras and effects use it, without pixels:
// per-angle near planes and fields of view, per-layer draw distances set at
// start-up, renderers going away while seen, the dedup of identical meshes
// under meshes rewritten all the time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshDeduplicator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

class Watches : public Component {
 public:
  int seen = 0, unseen = 0;
  void OnBecameVisible() override { ++seen; }
  void OnBecameInvisible() override { ++unseen; }
  unsigned Phases() const override { return 0; }
};

// Destroys another object at once the moment it is seen.
class DestroysWhenSeen : public Component {
 public:
  GameObject* victim = nullptr;
  void OnBecameVisible() override {
    if (victim) world().DestroyImmediate(victim);
    victim = nullptr;
  }
  unsigned Phases() const override { return 0; }
};

// Switches another renderer off (or its whole object) the moment it is seen.
class SwitchesOffWhenSeen : public Component {
 public:
  GameObject* target = nullptr;
  bool wholeObject = false;
  void OnBecameVisible() override {
    if (!target) return;
    if (wholeObject) target->SetActive(false);
    else target->GetComponent<MeshRenderer>()->SetEnabled(false);
  }
  unsigned Phases() const override { return 0; }
};

class CameraUseTest : public testing_support::SceneFixture {
 protected:
  void SetUp() override {
    renderer = &RenderSystem::Install(
        world(), {.backend = RenderBackendKind::Null, .framebufferWidth = 320, .framebufferHeight = 200});
    camera = world().CreateObject("Camera")->AddComponent<Camera>();
  }

  GameObject* Box(const Vec3& at, float size = 1.0f) {
    GameObject* o = world().CreateObject("Box");
    o->transform().SetPosition(at);
    o->transform().SetLocalScale(Vec3::One() * size);
    o->AddComponent<MeshRenderer>(mesh, material);
    return o;
  }
  bool Seen(GameObject* o) { return o->GetComponent<MeshRenderer>()->IsVisible(); }

  MeshPtr mesh = std::make_shared<Mesh>(MeshBuilder::Box({1, 1, 1}));
  MaterialPtr material = std::make_shared<Material>();
  RenderSystem* renderer = nullptr;
  Camera* camera = nullptr;
};

}  // namespace

TEST_F(CameraUseTest, FieldOfViewAndNearPlaneChangedEveryFrameCullAtOnce) {
  // 22 degrees above the view axis: inside a 60 degree view, outside a
  // halved (first person) 30 degree one.
  const float up = std::tan(22.0f * kDeg2Rad) * 20.0f;
  GameObject* high = Box({0, up, 20}, 0.2f);
  GameObject* close = Box({0, 0, 0.05f}, 0.02f);  // the bike's own dashboard in first person
  for (int frame = 0; frame < 10; ++frame) {
    SCOPED_TRACE(frame);
    const bool firstPerson = frame % 2 == 1;
    camera->fieldOfView = firstPerson ? 30.0f : 60.0f;
    camera->nearClipPlane = firstPerson ? 0.01f : 0.1f;
    Step(1);
    EXPECT_EQ(Seen(high), !firstPerson);
    EXPECT_EQ(Seen(close), firstPerson);
  }
}

TEST_F(CameraUseTest, LayerDistancesOfZeroMeanTheFarPlane) {
  // As a camera gets them at start-up: 32 slots, 0 unless listed; a listed
  // distance beyond the far plane still ends at the far plane.
  camera->farClipPlane = 300;
  std::array<float, Layers::kCount> distances{};
  distances[4] = 50;
  distances[6] = 1000;
  camera->layerCullDistances = distances;
  struct Case {
    int layer;
    float z;
    bool seen;
  };
  const Case cases[] = {
      {0, 290, true}, {0, 310, false},  // unlisted: the far plane
      {4, 45, true},  {4, 60, false},   // listed: its own distance
      {6, 290, true}, {6, 310, false},  // listed beyond the far plane: the far plane
  };
  std::vector<GameObject*> boxes;
  for (const Case& c : cases) {
    GameObject* b = Box({0, 0, c.z});
    b->SetLayer(c.layer);
    boxes.push_back(b);
  }
  Step(1);
  for (size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE("layer " + std::to_string(cases[i].layer) + " at " + std::to_string(cases[i].z));
    EXPECT_EQ(Seen(boxes[i]), cases[i].seen);
  }
  // Far view distance changed at run time (the camera manager does that).
  camera->farClipPlane = 100;
  Step(1);
  EXPECT_FALSE(Seen(boxes[0]));
  EXPECT_TRUE(Seen(boxes[2]));
}

TEST_F(CameraUseTest, RenderersDestroyedWhileSeenAreForgottenSafely) {
  // The whole object destroyed while seen.
  GameObject* car = Box({0, 0, 10});
  car->AddComponent<Watches>();
  Step(1);
  ASSERT_TRUE(Seen(car));
  world().Destroy(car);
  Step(2);
  EXPECT_EQ(renderer->stats().visibleRenderers, 0);

  // Only the renderer destroyed: the rest of the object hears it is unseen, once.
  GameObject* other = Box({0, 0, 12});
  auto* watch = other->AddComponent<Watches>();
  Step(1);
  EXPECT_EQ(watch->seen, 1);
  world().Destroy(other->GetComponent<MeshRenderer>());
  Step(2);
  EXPECT_EQ(watch->unseen, 1);
  EXPECT_EQ(watch->seen, 1);
  EXPECT_EQ(renderer->stats().visibleRenderers, 0);

  // One renderer's callback destroys another renderer that was seen in the same frame.
  GameObject* a = Box({-1, 0, 10});
  GameObject* b = Box({1, 0, 10});
  a->AddComponent<DestroysWhenSeen>()->victim = b;
  b->AddComponent<DestroysWhenSeen>()->victim = a;
  Step(1);
  Step(1);
  EXPECT_EQ(renderer->stats().visibleRenderers, 1);
}

TEST_F(CameraUseTest, ARendererSwitchedOffByAnotherOnesCallbackIsNotSeen) {
  for (bool wholeObject : {false, true}) {
    SCOPED_TRACE(wholeObject ? "object deactivated" : "renderer disabled");
    // Both come into view in the same frame; the first one's callback
    // switches the second off before the second hears of it.
    GameObject* a = Box({-1, 0, 10});
    GameObject* b = Box({1, 0, 10});
    auto* switcher = a->AddComponent<SwitchesOffWhenSeen>();
    switcher->target = b;
    switcher->wholeObject = wholeObject;
    auto* watch = b->AddComponent<Watches>();
    Step(1);
    MeshRenderer* rb = b->GetComponent<MeshRenderer>();
    EXPECT_FALSE(rb->IsVisible());
    EXPECT_EQ(watch->seen, 0);
    Step(1);
    EXPECT_FALSE(rb->IsVisible());
    // Switched on again, it is seen and told so once.
    switcher->target = nullptr;
    if (wholeObject) b->SetActive(true);
    else rb->SetEnabled(true);
    Step(1);
    EXPECT_TRUE(rb->IsVisible());
    EXPECT_EQ(watch->seen, 1);
    world().DestroyImmediate(a);
    world().DestroyImmediate(b);
  }
}

TEST(MeshDedupUse, AMeshRewrittenEveryFrameDoesNotPileUp) {
  // A trail someone forgot to mark dynamic: rewritten every frame. Its old
  // contents must not be remembered forever, and a mesh alike to one of its
  // old contents is its own, not drawn as the trail.
  MeshDeduplicator dedup;
  auto trail = std::make_shared<Mesh>(MeshBuilder::Box({1, 1, 1}));
  const Mesh original = *trail;
  EXPECT_EQ(dedup.Canonical(trail), trail);
  for (int i = 0; i < 200; ++i) {
    for (Vec3& p : trail->positions) p.x += 0.001f;
    trail->MarkChanged();
    EXPECT_EQ(dedup.Canonical(trail), trail);
  }
  EXPECT_LE(dedup.DistinctCount(), 1u);
  auto alike = std::make_shared<Mesh>(original);
  EXPECT_EQ(dedup.Canonical(alike), alike);
  // And one alike to the trail as it is now is drawn as the trail.
  auto twin = std::make_shared<Mesh>(*trail);
  EXPECT_EQ(dedup.Canonical(twin), trail);
  EXPECT_EQ(dedup.DistinctCount(), 2u);
}

TEST(MeshShareUse, IdenticalStaticMeshesAreKeptOnceWhileUsed) {
  // Parts built separately with the same contents come back as one mesh.
  MeshPtr a = ShareMesh(MeshBuilder::Box({1, 2, 3}, {}, Color::Red()));
  MeshPtr b = ShareMesh(MeshBuilder::Box({1, 2, 3}, {}, Color::Red()));
  EXPECT_EQ(a, b);
  // Any difference (a colour, a size) is a mesh of its own.
  EXPECT_NE(ShareMesh(MeshBuilder::Box({1, 2, 3}, {}, Color::Blue())), a);
  EXPECT_NE(ShareMesh(MeshBuilder::Box({1, 2, 3.5f}, {}, Color::Red())), a);
  // A dynamic mesh is edited by its owner: never shared.
  Mesh trail = MeshBuilder::Box({1, 2, 3}, {}, Color::Red());
  trail.dynamic = true;
  MeshPtr own = ShareMesh(trail);
  EXPECT_NE(own, a);
  EXPECT_NE(ShareMesh(trail), own);
  // The table does not keep a mesh alive: once nobody holds it, it is gone.
  std::weak_ptr<Mesh> watch = a;
  a.reset();
  b.reset();
  EXPECT_TRUE(watch.expired());
}

class ParticleUseTest : public testing_support::SceneFixture {};

TEST_F(ParticleUseTest, AnEmitterCarriedAcrossTheMapWrapLeavesNoStreak) {
  // The bike's boost flame when the map wraps it round: moved hundreds of
  // metres in one step. What it emits then starts where it is now, not on
  // a line across the map.
  GameObject* o = world().CreateObject("Boost");
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->shape = ParticleShape::Point;
  ps->startSpeedMin = ps->startSpeedMax = 0;
  ps->emissionRate = 200;
  ps->Simulate(0.02f);
  const size_t before = ps->ParticleCount();
  o->transform().SetPosition({-1000, 0, 0});
  ps->Simulate(0.05f);
  ASSERT_GE(ps->ParticleCount() - before, 9u);
  for (size_t i = before; i < ps->ParticleCount(); ++i) EXPECT_FLOAT_EQ(ps->Particles()[i].position.x, -1000.0f);
  // Ordinary fast motion afterwards trails again.
  o->transform().SetPosition({-992, 0, 0});
  const size_t mid = ps->ParticleCount();
  ps->Simulate(0.05f);
  float minX = 0;
  for (size_t i = mid; i < ps->ParticleCount(); ++i) minX = std::min(minX, ps->Particles()[i].position.x);
  EXPECT_LT(minX, -996.0f);
}

TEST_F(CameraUseTest, AStretchedBeamIsDrawnWhileAnyPartOfItIsInView) {
  // A pickup's light beam: particles rising fast, stretched along their
  // speed into tall streaks. Seen from close by, a streak's middle is above
  // the top of the view while its lower end is in front of the camera.
  GameObject* o = world().CreateObject("Beam");
  o->transform().SetPosition({0, 30, 10});
  o->transform().SetRotation(Quat::LookRotation(Vec3::Up(), Vec3::Back()));
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->shape = ParticleShape::Point;
  ps->startSpeedMin = ps->startSpeedMax = 100;
  ps->startSizeMin = ps->startSizeMax = 0.5f;
  ps->velocityStretch = 0.6f;  // half length 30 m: from y = 0 to y = 60
  ps->emissionRate = 0;
  ps->playOnAwake = false;
  ps->Emit(1);
  ASSERT_GT(ps->Particles()[0].velocity.y, 99.0f);
  world().time().timeScale = 0;  // held where it is
  Step(1);
  EXPECT_EQ(renderer->stats().particles, 1);
  // Wholly out of view, it is still left out.
  o->transform().SetPosition({0, 80, 10});
  ps->Clear();
  ps->Emit(1);
  Step(1);
  EXPECT_EQ(renderer->stats().particles, 0);
}
