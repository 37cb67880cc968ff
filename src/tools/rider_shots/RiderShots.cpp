// rider_shots: renders the rider on a bike in a lean and in a wheelie, the
// ragdoll after a crash, a skid trail on the road and the showroom, offscreen,
// to PNG files in the folder given (default "."). A development tool for
// looking at the rider's poses and the trails.
#include <cstdio>
#include <memory>
#include <string>

#include "content/main/Showroom.h"
#include "content/models/ModelKit.h"
#include "content/models/PoliceBikeModels.h"
#include "content/models/RiderModel.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/RenderSystem.h"
#include "game/GameManager.h"
#include "vehicles/BikeAnimation.h"
#include "vehicles/BikeControl.h"
#include "vehicles/BikeSelectionHandler.h"
#include "vehicles/Skidmarks.h"
#include "vehicles/VehicleManager.h"
#include "world/GameLayers.h"

using engine::Quat;
using engine::Vec3;

namespace {

struct Scene {
  engine::World world;
  engine::RenderSystem* renderer = nullptr;
  engine::GameObject* camera = nullptr;
  engine::GameObject* bike = nullptr;
  BikeControl* control = nullptr;
  BikeAnimation* anim = nullptr;
};

void Frames(Scene& s, int n, float wheelie = 0) {
  for (int i = 0; i < n; ++i) {
    s.world.Tick(1.0 / 50.0);
    // After the frame's own parameter update, so the next frame poses with it.
    if (s.anim && s.anim->SelfAnimator) s.anim->SelfAnimator->SetFloat("wheelie", wheelie);
  }
}

void Shoot(Scene& s, const Vec3& at, const Vec3& lookAt, const std::string& path) {
  s.camera->transform().SetPositionAndRotation(at, Quat::LookRotation(lookAt - at));
  s.world.Tick(1.0 / 50.0);
  std::printf("%s %s\n", path.c_str(), s.renderer->SaveScreenshot(path) ? "saved" : "FAILED");
}

// A street and a police bike with its rider, held still on its body box (the
// bike's own controller off; the shots set what it would read).
void Street(Scene& s) {
  engine::World& w = s.world;
  world::GameLayers::NameAll();
  engine::PhysicsSystem::Install(w);
  engine::AnimationSystem::Install(w);
  engine::AudioOptions audio;
  audio.backend = engine::AudioBackendKind::Null;
  engine::AudioSystem::Install(w, audio);
  s.renderer = &engine::RenderSystem::Install(w, {engine::RenderBackendKind::OpenGL, 1280, 720});
  w.time().fixedDeltaTime = 0.02f;
  w.Batch([&] {
    engine::GameObject* road = w.CreateObject("Street");
    road->SetTag(world::kStreetTag);
    content::ModelKit::Part(*road, "Asphalt", engine::MeshBuilder::Plane(200, 200),
                            content::ModelKit::Paint(engine::Color::FromRgb(0x4a4c50)));
    content::ModelKit::Part(*road, "Line", engine::MeshBuilder::Box({0.15f, 0.01f, 200}),
                            content::ModelKit::Paint(engine::Color::FromRgb(0xe8e8e0)), {-3, 0.005f, 0});
    road->AddComponent<engine::MeshCollider>(std::vector<Vec3>{{-100, 0, -100}, {100, 0, -100}, {100, 0, 100}, {-100, 0, 100}},
                                             std::vector<int>{0, 2, 1, 0, 3, 2});
    s.camera = w.CreateObject("ShotCamera");
    auto* cam = s.camera->AddComponent<engine::Camera>();
    cam->fieldOfView = 45.0f;
    cam->nearClipPlane = 0.05f;
    engine::GameObject* bike = content::PoliceBikeModels::Build(w, content::PoliceBikeModels::Style::Patrol);
    bike->SetTag("Player");
    engine::GameObject* mainBody = w.CreateObject("MainBody", &bike->transform());
    mainBody->SetLayer(bike->Layer());
    mainBody->transform().SetLocalPosition({0, 0.33f, -0.76f});
    // The visible parts pitch with the body in a wheelie.
    std::vector<engine::Transform*> parts = bike->transform().Children();
    for (engine::Transform* p : parts)
      if (p != &mainBody->transform()) p->SetParent(&mainBody->transform(), true);
    bike->AddComponent<engine::BoxCollider>(Vec3{0.4f, 0.9f, 1.7f})->SetCenter({0, 0.45f, 0});
    auto* body = bike->AddComponent<engine::RigidBody>();
    body->SetMass(260);
    body->SetKinematic(true);
    s.control = bike->AddComponent<BikeControl>();
    s.control->SetEnabled(false);
    s.control->BikeSettings.MainBody = &mainBody->transform();
    s.anim = content::RiderModel::MountOn(*bike, *s.control);
    s.bike = bike;
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  auto context = engine::OffscreenContext::Create(1280, 720);
  if (!context) return 1;
  {
    Scene s;
    Street(s);
    auto game = std::make_unique<GameManager>();
    game->TimeSinceLevelEnter = 10;
    GameManager::Instance = game.get();
    // In a lean: the bike rolled into a fast right-hander, the rider hanging in.
    s.control->Speed = 70;
    s.control->Steer = 1;
    s.control->Grounded = true;
    s.bike->transform().SetRotation(Quat::Euler(0, 0, -28));
    Frames(s, 60);
    Shoot(s, {1.6f, 1.3f, 3.4f}, {0, 0.8f, 0}, dir + "/rider-lean.png");
    // In a wheelie: the body pitched up about the back axle, the rider on the pegs.
    s.bike->transform().SetRotation(Quat::Identity());
    s.control->Steer = 0;
    s.control->Speed = 30;
    s.control->BikeSettings.MainBody->SetLocalRotation(Quat::Euler(-24, 0, 0));
    Frames(s, 60, 1.0f);
    Shoot(s, {3.2f, 1.0f, 0.6f}, {0, 0.9f, 0}, dir + "/rider-wheelie.png");
    s.control->BikeSettings.MainBody->SetLocalRotation(Quat::Identity());
    // A skid trail: a power slide's arc of sections behind the bike.
    Frames(s, 5);
    Skidmarks* marks = nullptr;
    s.world.Batch([&] { marks = s.world.CreateObject("Skidmarks")->AddComponent<Skidmarks>(); });
    int last = -1;
    for (int i = 0; i < 90; ++i) {
      const float t = static_cast<float>(i) / 89.0f;
      const Vec3 p{2.2f * t * t, 0, -12.0f + 11.0f * t};
      last = marks->AddSkidMark(p, Vec3::Up(), 0.35f + 0.5f * t, last, 0.275f);
    }
    Frames(s, 2);
    Shoot(s, {-2.0f, 2.6f, 3.0f}, {0.8f, 0, -6}, dir + "/skid-trail.png");
    // The ragdoll after a crash at speed.
    s.anim->CrashVelocity = Vec3(0, 1.5f, 14);
    s.anim->DoCrash();
    for (int i = 0; i < 150 && s.control->Crashed; ++i) Frames(s, 1);
    const Vec3 pelvis = s.anim->Pelvis->Position();
    Shoot(s, pelvis + Vec3(1.8f, 1.4f, -1.8f), pelvis, dir + "/rider-ragdoll.png");
    GameManager::Instance = nullptr;
  }
  {
    // The showroom with the six bikes, the second highlighted.
    engine::World world;
    auto* renderer = &engine::RenderSystem::Install(world, {engine::RenderBackendKind::OpenGL, 1280, 720});
    auto vehicles = std::make_unique<VehicleManager>();
    VehicleManager::Instance = vehicles.get();
    vehicles->Vehicles.resize(content::PoliceBikeModels::kStyleCount);
    vehicles->ActiveVehicleId = 1;
    BikeSelectionHandler* handler = nullptr;
    world.Batch([&] {
      engine::GameObject* h = world.CreateObject("BikeSelection");
      h->SetActive(false);
      handler = h->AddComponent<BikeSelectionHandler>();
      std::vector<engine::GameObject*> models;
      // As the game makes them: the drawn parts of each catalogue bike.
      for (int i = 0; i < content::PoliceBikeModels::kStyleCount; ++i) {
        engine::GameObject* bike = content::PoliceBikeModels::Build(world, static_cast<content::PoliceBikeModels::Style>(i));
        models.push_back(content::Showroom::DisplayModelOf(world, *bike));
        world.DestroyImmediate(bike);
      }
      content::Showroom::Build(world, *handler, models);
    });
    handler->gameObject().SetActive(true);
    for (int i = 0; i < 120; ++i) world.Tick(1.0 / 50.0);
    std::printf("%s %s\n", (dir + "/showroom.png").c_str(), renderer->SaveScreenshot(dir + "/showroom.png") ? "saved" : "FAILED");
    handler->ChangeSelection(2);
    for (int i = 0; i < 80; ++i) world.Tick(1.0 / 50.0);
    std::printf("%s %s\n", (dir + "/showroom-browsed.png").c_str(),
                renderer->SaveScreenshot(dir + "/showroom-browsed.png") ? "saved" : "FAILED");
    VehicleManager::Instance = nullptr;
  }
  return 0;
}
