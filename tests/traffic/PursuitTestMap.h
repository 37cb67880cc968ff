// A small test map for the pursuit driver: flat roads as rectangles, a
// navigation mesh baked from them, solid ground under everything (so a car
// that leaves the road is seen leaving it, not falling), walls and props,
// and the fixture that drives a suspect on it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/main/PursuitTemplates.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "missions/MissionManager.h"
#include "support/SceneFixture.h"
#include "traffic/NavAgentTest.h"
#include "world/GameLayers.h"

namespace pursuit_test {

using engine::Vec3;

struct Rect {
  float minX, minZ, maxX, maxZ;
  bool Contains(const Vec3& p, float margin = 0.0f) const {
    return p.x >= minX - margin && p.x <= maxX + margin && p.z >= minZ - margin && p.z <= maxZ + margin;
  }
};

class PursuitFixture : public testing_support::SceneFixture {
 protected:
  PursuitFixture() {
    physics = &engine::PhysicsSystem::Install(world());
    nav = &engine::NavigationSystem::Install(world());
    engine::AnimationSystem::Install(world());
    world().time().fixedDeltaTime = 0.02f;
    SetFrameTime(0.02);
  }

  struct Block {
    Vec3 centre, size;
  };

  // Roads on solid ground; the navigation mesh covers the roads only, less
  // the walls (solid boxes on the buildings layer).
  void Roads(std::vector<Rect> rects, const std::vector<Block>& walls = {}) {
    roads = std::move(rects);
    engine::NavGeometry geometry;
    for (const Rect& r : roads) geometry.AddRectangle(r.minX, r.minZ, r.maxX, r.maxZ, 0.0f);
    for (const Block& b : walls) {
      geometry.AddBox(b.centre - b.size * 0.5f, b.centre + b.size * 0.5f);
      Wall("Wall", b.centre, b.size);
    }
    engine::NavBakeSettings settings;
    settings.threads = 2;
    settings.tileSize = 64.0f;
    auto mesh = engine::NavMeshBuilder::Bake(geometry, settings);
    ASSERT_TRUE(mesh);
    nav->Add("Test", std::move(mesh));
    nav->SetActive("Test");
    Build([](engine::World& w) {
      engine::GameObject* g = w.CreateObject("Ground");
      g->SetLayer(world::GameLayers::kRoad);
      g->transform().SetPosition({0, -0.5f, 0});
      g->AddComponent<engine::BoxCollider>(Vec3{4000, 1, 4000});
    });
  }

  engine::GameObject* Wall(const std::string& name, const Vec3& centre, const Vec3& size,
                           int layer = world::GameLayers::kBuildings) {
    engine::GameObject* wall = nullptr;
    Build([&](engine::World& w) {
      wall = w.CreateObject(name);
      wall->SetLayer(layer);
      wall->transform().SetPosition(centre);
      wall->AddComponent<engine::BoxCollider>(size);
    });
    return wall;
  }

  bool OnRoad(const Vec3& p, float margin = 0.0f) const {
    return std::any_of(roads.begin(), roads.end(), [&](const Rect& r) { return r.Contains(p, margin); });
  }

  // A suspect on `route` (stops at its end unless `loop`).
  NavAgentTest* Suspect(const std::vector<Vec3>& route, bool bike = false, bool loop = false) {
    engine::GameObject* root = nullptr;
    const engine::Template vehicle =
        bike ? content::PursuitTemplates::SuspectBike() : content::PursuitTemplates::SuspectCar();
    Build([&](engine::World& w) { root = w.Instantiate(content::PursuitTemplates::OnRoute(vehicle, route, loop)); });
    return root ? root->GetComponent<NavAgentTest>() : nullptr;
  }

  // A mission manager running one mission of `type`.
  MissionManager* Mission(MissionManager::MissionTypes type, float targetDamage = 0.0f, bool touched = true) {
    MissionManager* missions = nullptr;
    Build([&](engine::World& w) {
      missions = w.CreateObject("MissionManager")->AddComponent<MissionManager>();
      MissionData mission;
      mission.MissionType = type;
      mission.TargetDamage = targetDamage;
      missions->Modes.push_back(ModeData{"Test", {mission}});
    });
    missions->IsActiveInMission = true;
    missions->HasPlayerTouchedControlsInLevel = touched;
    return missions;
  }

  static float Flat(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

  engine::PhysicsSystem* physics = nullptr;
  engine::NavigationSystem* nav = nullptr;
  std::vector<Rect> roads;
};

}  // namespace pursuit_test
