// A police bike with its rider on a street, for the rider and hazard tests:
// real physics, animation and (null) audio, the rider seated with the scene's
// own MountOn, and the few managers the rider asks (game, camera, vehicles,
// missions) as bare records whose fields the tests set. The bike's own
// controller is switched off: the tests set its speed, steer and ground
// flags the way its physics step would.
#pragma once

#include <memory>

#include "content/models/PoliceBikeModels.h"
#include "content/models/RiderModel.h"
#include "controls/CameraManager.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Ragdoll.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "game/GameManager.h"
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "support/SceneFixture.h"
#include "vehicles/BikeAnimation.h"
#include "vehicles/BikeControl.h"
#include "vehicles/VehicleManager.h"
#include "world/GameLayers.h"

namespace rider_test {

using engine::Vec3;

inline engine::Transform* Deep(engine::Transform& root, const std::string& name) {
  if (root.gameObject().Name() == name) return &root;
  for (int i = 0; i < root.ChildCount(); ++i)
    if (engine::Transform* t = Deep(*root.GetChild(i), name)) return t;
  return nullptr;
}

class RiderFixture : public testing_support::SceneFixture {
 protected:
  RiderFixture() {
    world::GameLayers::NameAll();
    physics = &engine::PhysicsSystem::Install(world());
    engine::AnimationSystem::Install(world());
    engine::AudioOptions audio;
    audio.backend = engine::AudioBackendKind::Null;
    engine::AudioSystem::Install(world(), audio);
    world().time().fixedDeltaTime = 0.02f;
    SetFrameTime(0.02);
    game = std::make_unique<GameManager>();
    game->TimeSinceLevelEnter = 10.0f;
    GameManager::Instance = game.get();
    camera = std::make_unique<CameraManager>();
    CameraManager::Instance = camera.get();
    missions = std::make_unique<MissionManager>();
    MissionManager::Instance = missions.get();
    vehicles = std::make_unique<VehicleManager>();
    VehicleManager::Instance = vehicles.get();
    screens = std::make_unique<ScreenManager>();
    ScreenManager::Instance = screens.get();
  }
  ~RiderFixture() override {
    GameManager::Instance = nullptr;
    CameraManager::Instance = nullptr;
    MissionManager::Instance = nullptr;
    VehicleManager::Instance = nullptr;
    ScreenManager::Instance = nullptr;
  }

  void Street() {
    engine::GameObject* road = world().CreateObject("Street");
    road->SetTag(world::kStreetTag);
    road->SetLayer(world::GameLayers::kRoad);
    const float h = 300;
    road->AddComponent<engine::MeshCollider>(std::vector<Vec3>{{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}},
                                             std::vector<int>{0, 2, 1, 0, 3, 2});
  }

  // The real bike rig at `at`, its controls switched off so the test sets the
  // speed itself; the body's rotation is held so the wheels need not balance it.
  void Bike(const Vec3& at = {0, 0, 0}) {
    Build([&](engine::World& w) {
      content::BikeRig rig = content::PoliceBikeModels::BuildRig(w, content::PoliceBikeModels::Style::Patrol);
      bike = rig.root;
      bike->transform().SetPosition(at);
      body = rig.body;
      body->SetConstraints(engine::kFreezeRotation);
      control = rig.control;
      control->SetEnabled(false);
      anim = content::RiderModel::MountOn(*bike, *control);
      rider = anim->Player;
      VehicleData entry;
      entry.BikeScript = control;
      entry.SelfRigidbody = body;
      entry.Camera3rdPersonTransform = &bike->transform();
      vehicles->Vehicles = {entry};
      vehicles->ActiveVehicleId = 0;
    });
  }

  // Rides at `mph` straight ahead (the body's speed and the bike's reading agree).
  void Ride(float mph, int frames = 3) {
    for (int i = 0; i < frames; ++i) {
      body->SetVelocity(bike->transform().Forward() * (mph / 2.23694f));
      control->Speed = mph;
      control->Grounded = true;
      Step(1);
    }
  }

  engine::Animator& Animator() { return *rider->gameObject().GetComponent<engine::Animator>(); }
  engine::Ragdoll& Ragdoll() { return *rider->gameObject().GetComponent<engine::Ragdoll>(); }

  engine::PhysicsSystem* physics = nullptr;
  std::unique_ptr<GameManager> game;
  std::unique_ptr<CameraManager> camera;
  std::unique_ptr<MissionManager> missions;
  std::unique_ptr<VehicleManager> vehicles;
  std::unique_ptr<ScreenManager> screens;
  engine::GameObject* bike = nullptr;
  engine::RigidBody* body = nullptr;
  BikeControl* control = nullptr;
  BikeAnimation* anim = nullptr;
  engine::Transform* rider = nullptr;
};

}  // namespace rider_test
