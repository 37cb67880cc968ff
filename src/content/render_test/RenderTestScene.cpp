/*
 * Builds a renderer test scene in code. Register stores Build under kName, and a build by that
 * name fills the given world in one pass: fog and camera, ground and shapes, the block, sparks and
 * lamps. Lit and Solid are the helpers that make a material and a drawn object. After the build,
 * the lamp component is the one type defined here with per-frame work of its own.
 */
#include "content/render_test/RenderTestScene.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"

namespace content {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec3;

// Swaps two lamps on and off, like a siren bar.
class AlternatingLamps : public engine::Component {
 public:
  engine::Light* a = nullptr;
  engine::Light* b = nullptr;
  float period = 0.5f;
  void Update() override {
    // Time is cut into slices of period seconds, and even slices belong to a. With 0.5, time 0.7
    // gives 1.4, cut to 1, so b is lit; time 1.2 gives 2.4, cut to 2, so a is lit. The period must
    // not be zero.
    const bool first = static_cast<long>(time().time / period) % 2 == 0;
    if (a && a->Enabled() != first) a->SetEnabled(first);
    // b wants the opposite of first, so being equal to it means b is in the wrong state. As with
    // a, SetEnabled runs on a change, not on each frame.
    if (b && b->Enabled() == first) b->SetEnabled(!first);
  }
};

// Makes a new material per call; objects that are to share one, as the block's boxes do, must be
// passed the same pointer.
engine::MaterialPtr Lit(const Color& c) {
  auto m = std::make_shared<engine::Material>();
  m->baseColor = c;
  return m;
}

GameObject* Solid(engine::World& w, const char* name, engine::MeshPtr mesh, engine::MaterialPtr mat, const Vec3& at,
                  engine::Transform* parent = nullptr) {
  GameObject* o = w.CreateObject(name, parent);
  o->transform().SetLocalPosition(at);
  o->AddComponent<engine::MeshRenderer>(std::move(mesh), std::move(mat));
  return o;
}

}  // namespace

void RenderTestScene::Register() { engine::World::RegisterScene(kName, &RenderTestScene::Build); }

void RenderTestScene::Build(engine::World& w) {
  // Fog thick enough that the far rows of the block fade towards the horizon.
  if (auto* renderer = w.GetSystem<engine::RenderSystem>()) {
    renderer->settings().fog = true;
    renderer->settings().fogStart = 30.0f;
    renderer->settings().fogEnd = 320.0f;
  }
  // Camera: above the ground, looking along +Z and a little down.
  GameObject* cam = w.CreateObject("Main Camera");
  cam->transform().SetPosition({0, 12, -22});
  cam->transform().SetRotation(engine::Quat::Euler(16, 0, 0));
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->farClipPlane = 600.0f;

  Solid(w, "Ground", std::make_shared<engine::Mesh>(engine::MeshBuilder::Plane(800, 800)),
        Lit(Color::FromRgb(0x5F6B5A)), {0, 0, 200});

  // A row of lit shapes near the camera.
  auto box = std::make_shared<engine::Mesh>(engine::MeshBuilder::Box({2, 2, 2}));
  const Color colors[] = {Color::FromRgb(0xD23C3C), Color::FromRgb(0x3CA0D2), Color::FromRgb(0xE8C341),
                          Color::FromRgb(0x57B257), Color::FromRgb(0xB05CC8)};
  for (int i = 0; i < 5; ++i) {
    // x runs -8, -4, 0, 4, 8 while z alternates between -4 and -2; y is half the box's height, so
    // it rests on the ground.
    GameObject* o = Solid(w, "Box", box, Lit(colors[i]), {-8.0f + 4.0f * i, 1.0f, -4.0f + 2.0f * (i % 2)});
    o->transform().SetRotation(engine::Quat::Euler(0, 20.0f * i, 0));
  }
  Solid(w, "Sphere", std::make_shared<engine::Mesh>(engine::MeshBuilder::Sphere(1.5f, 24, 16)),
        Lit(Color::FromRgb(0xEEEEEE)), {10, 1.5f, 2});

  // The block: 5,000 boxes sharing one mesh and material, one instanced draw.
  GameObject* block = w.CreateObject("Block");
  block->transform().SetPosition({-100, 0, 40});
  // The mesh is one unit high and raised by half of that, so its base lies at y 0 and the height
  // scale below grows a box upwards.
  auto small = std::make_shared<engine::Mesh>(engine::MeshBuilder::Box({1.4f, 1.0f, 1.4f}, {0, 0.5f, 0}));
  auto grey = Lit(Color::FromRgb(0xA8A29A));
  for (int r = 0; r < kBlockRows; ++r)
    for (int c = 0; c < kBlockColumns; ++c) {
      GameObject* o = Solid(w, "BlockBox", small, grey, {c * 2.0f, 0, r * 3.0f}, &block->transform());
      // A repeatable pattern of heights from 1 to 9 without random numbers: row 2, column 3 gives
      // 14 + 39 = 53, remainder 8, height 9.
      o->transform().SetLocalScale({1, 1.0f + static_cast<float>((r * 7 + c * 13) % 9), 1});
    }

  // A looping burst of sparks.
  GameObject* burst = w.CreateObject("Burst");
  burst->transform().SetPosition({0, 3, 4});
  burst->transform().SetRotation(engine::Quat::Euler(-90, 0, 0));
  auto* ps = burst->AddComponent<engine::ParticleSystem>();
  ps->shape = engine::ParticleShape::Sphere;
  ps->emissionRate = 0;
  ps->bursts = {{0.0f, 150}};
  ps->duration = 1.5f;
  ps->startSpeedMin = 3;
  ps->startSpeedMax = 7;
  ps->startLifetimeMin = 0.6f;
  ps->startLifetimeMax = 1.2f;
  ps->startSizeMin = 0.15f;
  ps->startSizeMax = 0.35f;
  ps->gravityModifier = 0.6f;
  ps->startColor = Color{1.0f, 0.7f, 0.25f, 1.0f};
  ps->velocityStretch = 0.04f;

  // Siren lamps.
  GameObject* lamps = w.CreateObject("Lamps");
  lamps->transform().SetPosition({0, 4.5f, 0});
  // Both lamp pointers are still null here; the loop below fills them in, and Update skips a null
  // one.
  auto* flasher = lamps->AddComponent<AlternatingLamps>();
  for (int i = 0; i < 2; ++i) {
    GameObject* l = w.CreateObject(i == 0 ? "RedLamp" : "BlueLamp", &lamps->transform());
    l->transform().SetLocalPosition({i == 0 ? -1.5f : 1.5f, 0, 0});
    auto* light = l->AddComponent<engine::Light>();
    light->color = i == 0 ? Color{1, 0.1f, 0.1f} : Color{0.15f, 0.3f, 1};
    light->haloSize = 2.0f;
    light->range = 9.0f;
    light->intensity = 1.5f;
    (i == 0 ? flasher->a : flasher->b) = light;
  }
}

}  // namespace content
