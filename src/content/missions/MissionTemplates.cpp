/*
 * Hands out spawn recipes: a call returns a lambda, and objects are created when that lambda is
 * later run with a world. Pickup and suspect recipes first build a model, then look up its parts
 * by name to connect the gameplay component. The suspect recipe also reads a table of vehicle
 * templates shared by the whole program, which SetSuspectVehicle fills, and falls back to a plain
 * model where the entry is empty.
 */
#include "content/missions/MissionTemplates.h"

#include <array>

#include "content/models/PickupModels.h"
#include "content/models/PoliceBikeModels.h"
#include "content/models/TrafficCarModels.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "missions/CollectableHandler.h"
#include "traffic/NavAgentTest.h"

namespace content {

namespace {

// A function-local static is built on first use, so registration works even during start-up. Both
// entries begin as empty templates, and Suspect tests for that.
std::array<engine::Template, 2>& SuspectVehicles() {
  static std::array<engine::Template, 2> vehicles;
  return vehicles;
}

// The model with a driver, painted through its body parts.
engine::GameObject* ModelWithDriver(engine::World& world, SuspectKind kind) {
  engine::GameObject* root =
      kind == SuspectKind::Bike ? PoliceBikeModels::BuildSuspectBike(world) : TrafficCarModels::BuildSuspectCar(world);
  auto* driver = root->AddComponent<NavAgentTest>();
  for (engine::MeshRenderer* part : root->GetComponentsInChildren<engine::MeshRenderer>(true))
    if (part->gameObject().Name().find("Body") != std::string::npos) driver->VehicleParts.push_back(part);
  return root;
}

}  // namespace

engine::Template MissionTemplates::Pickup() {
  return [](engine::World& world) {
    engine::GameObject* root = PickupModels::Pickup(world);
    auto* handler = root->AddComponent<CollectableHandler>();
    if (engine::Transform* movable = root->transform().Find("Movable")) handler->MovableObject = movable;
    if (engine::Transform* beam = root->transform().Find("Beam"))
      handler->BeamParticle = beam->gameObject().GetComponent<engine::ParticleSystem>();
    return root;
  };
}

engine::Template MissionTemplates::DestinationMarker() {
  return [](engine::World& world) { return PickupModels::DestinationMarker(world); };
}

void MissionTemplates::SetSuspectVehicle(SuspectKind kind, engine::Template vehicle) {
  // The kind's numeric value is the index, so it must be 0 or 1. Registering a kind again replaces
  // its earlier template.
  SuspectVehicles()[static_cast<size_t>(kind)] = std::move(vehicle);
}

engine::Template MissionTemplates::Suspect(SuspectKind kind, std::vector<engine::Vec3> route) {
  return [kind, route](engine::World& world) -> engine::GameObject* {
    // The table is read at spawn time, so a vehicle registered after this recipe was made is still
    // used.
    const engine::Template& vehicle = SuspectVehicles()[static_cast<size_t>(kind)];
    engine::GameObject* root = vehicle ? vehicle(world) : ModelWithDriver(world, kind);
    if (!root) return nullptr;
    if (!route.empty()) {
      engine::Quat facing = engine::Quat::Identity();
      if (route.size() > 1) {
        engine::Vec3 d = route[1] - route[0];
        // Height is dropped so a sloping first leg doesn't pitch the vehicle: from (0, 0, 0) to
        // (0, 3, 10) it faces (0, 0, 1). Two points on the same spot leave a zero length, and the
        // identity facing stays.
        d.y = 0.0f;
        if (d.Length() > 0.0f) facing = engine::Quat::LookRotation(d.Normalized());
      }
      root->transform().SetPositionAndRotation(route.front(), facing);
    }
    if (auto* driver = root->GetComponentInChildren<NavAgentTest>(true)) {
      // Waypoint 0 is where it stands; it drives on from waypoint 1 and stops at the last.
      driver->GeneratedPaths = route;
      driver->CurPathId = route.size() > 1 ? 1 : 0;
      driver->IsWantedPathTypeAI = true;
    }
    return root;
  };
}

}  // namespace content
