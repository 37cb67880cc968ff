// Main scene part: the suspect vehicles' templates and routes (the missions' AI vehicles).
#include "content/main/PursuitTemplates.h"

#include <cmath>

#include "content/main/ScenePart.h"
#include "content/maps/RoadNetwork.h"
#include "content/missions/MissionTemplates.h"
#include "content/models/PoliceBikeModels.h"
#include "content/models/RiderModel.h"
#include "content/models/TrafficCarModels.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/BoxCollider.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "traffic/AIBikeAnimation.h"
#include "traffic/NavAgentTest.h"
#include "world/GameLayers.h"

namespace content {

namespace {

using engine::Vec3;
using world::GameLayers;

// The fan's width: a whole number of 5 degree steps each side, so that one
// cast looks straight ahead — the one that slows the suspect behind a car
// in its lane (with 65 degrees no cast does, and it runs into the car).
constexpr float kVisionAngle = 60.0f;

struct WheelSetup {
  float radius;
  float mass;
  float spring;
  float damper;
  float travel;  // suspension distance
};

// A wheel collider beside the wheel mesh `mesh`: its object sits half the
// travel above the mesh so the spring rests with the wheel where it is drawn.
engine::WheelCollider* AddWheel(engine::World& world, engine::GameObject& root, engine::Transform& mesh,
                                const std::string& name, const WheelSetup& s) {
  engine::GameObject* o = world.CreateObject(name, &root.transform());
  o->SetLayer(GameLayers::kWheel);
  o->transform().SetLocalPosition(mesh.LocalPosition() + Vec3{0, s.travel * 0.5f, 0});
  auto* wheel = o->AddComponent<engine::WheelCollider>();
  wheel->SetRadius(s.radius);
  wheel->SetMass(s.mass);
  wheel->SetSpring(s.spring);
  wheel->SetDamper(s.damper);
  wheel->SetSuspensionDistance(s.travel);
  wheel->SetTargetPosition(0.5f);
  // Pull at the tyre's best grip instead of spinning under the full demand.
  wheel->SetMaxSlipRatio(0.3f);
  return wheel;
}

engine::ParticleSystem* AddSmoke(engine::World& world, engine::GameObject& root, const Vec3& at) {
  engine::GameObject* o = world.CreateObject("DamageSmoke", &root.transform());
  o->transform().SetLocalPosition(at);
  o->transform().SetLocalEulerAngles({-90, 0, 0});  // +Z up
  auto* smoke = o->AddComponent<engine::ParticleSystem>();
  smoke->startColor = engine::Color{0.25f, 0.25f, 0.25f, 0.6f};
  smoke->startSizeMin = 0.4f;
  smoke->startSizeMax = 0.8f;
  smoke->endSizeScale = 3.0f;
  smoke->startSpeedMin = 1.0f;
  smoke->startSpeedMax = 2.0f;
  smoke->startLifetimeMin = 1.0f;
  smoke->startLifetimeMax = 2.0f;
  smoke->emissionRate = 25.0f;
  smoke->emissionEnabled = false;  // on near destruction
  return smoke;
}

void CollectParts(engine::GameObject& root, NavAgentTest& driver, std::initializer_list<const char*> names) {
  for (engine::MeshRenderer* part : root.GetComponentsInChildren<engine::MeshRenderer>(true))
    for (const char* n : names)
      if (part->gameObject().Name() == n) driver.VehicleParts.push_back(part);
}

engine::Transform* Child(engine::GameObject& root, const char* name) { return root.transform().Find(name); }

}  // namespace

engine::LayerMask PursuitTemplates::ObstacleLayers() {
  using engine::Layers;
  // Vehicles only: the street furniture and house fronts along a street sit
  // inside the fan's reach at every kerb, and seeing them the suspect
  // weaves from side to side; the navigation mesh keeps it off them.
  return Layers::Bit(GameLayers::kPlayer) | Layers::Bit(GameLayers::kBike) | Layers::Bit(GameLayers::kAI) |
         Layers::Bit(GameLayers::kDynamicAI);
}

namespace {
// What the driver's following cast sees: the traffic and the other mission
// vehicles, and props standing in its lane (road works), which it slows for
// and goes round. Not the player's bike: a suspect does not queue behind the police.
engine::LayerMask FollowLayers() {
  return engine::Layers::Bit(GameLayers::kAI) | engine::Layers::Bit(GameLayers::kDynamicAI) |
         engine::Layers::Bit(GameLayers::kProps);
}
}  // namespace

engine::GameObject* PursuitTemplates::BuildSuspectCar(engine::World& world) {
  // The model's box and body, made dynamic: it drives on its wheels.
  engine::GameObject* root = TrafficCarModels::BuildSuspectCar(world);
  auto* body = root->GetComponent<engine::RigidBody>();
  if (!body) {
    body = root->AddComponent<engine::RigidBody>();
    root->AddComponent<engine::BoxCollider>(Vec3{1.95f, 1.3f, 4.8f})->SetCenter({0, 0.8f, 0});
  }
  body->SetKinematic(false);
  body->SetUseGravity(true);
  body->SetMass(1400.0f);
  body->SetAngularDrag(0.5f);
  body->SetInterpolate(true);

  auto* driver = root->AddComponent<NavAgentTest>();
  driver->SelfRigidbody = body;
  driver->CenterOfMass = {0, -0.35f, 0};  // low: it corners flat
  driver->RayHitLayers = ObstacleLayers();
  driver->FollowHitLayers = FollowLayers();
  driver->VisionAngle = kVisionAngle;
  driver->HighMaxSpeed = 60.0f;
  const WheelSetup tyre{0.36f, 25.0f, 70000.0f, 6000.0f, 0.2f};
  const char* meshes[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  for (int i = 0; i < 4; ++i) {
    engine::Transform* mesh = Child(*root, meshes[i]);
    if (!mesh) continue;
    driver->WheelTransforms.push_back(mesh);
    engine::WheelCollider* wheel = AddWheel(world, *root, *mesh, std::string("Collider") + meshes[i], tyre);
    (i < 2 ? driver->FrontWheels : driver->RearWheels).push_back(wheel);
  }
  driver->SmokeParticles = AddSmoke(world, *root, {0, 0.9f, 2.0f});
  CollectParts(*root, *driver, {"Body", "Cabin"});
  root->SetLayerRecursively(GameLayers::kDynamicAI);
  for (engine::WheelCollider* w : root->GetComponentsInChildren<engine::WheelCollider>(true))
    w->gameObject().SetLayer(GameLayers::kWheel);
  return root;
}

engine::GameObject* PursuitTemplates::BuildSuspectBike(engine::World& world) {
  engine::GameObject* root = PoliceBikeModels::BuildSuspectBike(world);
  auto* body = root->AddComponent<engine::RigidBody>();
  root->AddComponent<engine::BoxCollider>(Vec3{0.5f, 0.7f, 1.9f})->SetCenter({0, 0.65f, 0});
  body->SetMass(260.0f);
  body->SetAngularDrag(2.0f);
  body->SetConstraints(engine::kFreezeRotationZ);  // the driver keeps it upright
  body->SetInterpolate(true);

  auto* driver = root->AddComponent<NavAgentTest>();
  driver->SelfRigidbody = body;
  driver->CenterOfMass = {0, -0.2f, 0};
  driver->RayHitLayers = ObstacleLayers();
  driver->FollowHitLayers = FollowLayers();
  driver->VisionAngle = kVisionAngle;
  driver->HighMaxSpeed = 60.0f;
  driver->ForceAmount = 1500.0f;
  driver->HalfWidth = 0.35f;
  driver->SteerLead = 0.3f;  // short and quick to turn: it would swing past its heading
  driver->FollowStandstillGap = 5.0f;
  const WheelSetup tyre{0.33f, 12.0f, 22000.0f, 2500.0f, 0.2f};
  const char* meshes[2] = {"WheelFront", "WheelRear"};
  for (int i = 0; i < 2; ++i) {
    engine::Transform* mesh = Child(*root, meshes[i]);
    if (!mesh) continue;
    driver->WheelTransforms.push_back(mesh);
    engine::WheelCollider* wheel = AddWheel(world, *root, *mesh, std::string("Collider") + meshes[i], tyre);
    (i == 0 ? driver->FrontWheels : driver->RearWheels).push_back(wheel);
  }
  driver->SmokeParticles = AddSmoke(world, *root, {0, 0.6f, 0.2f});
  CollectParts(*root, *driver, {"Tank", "Tail"});

  // The rider, rigged: animated on the seat with hands and feet on the bars
  // and pegs, a ragdoll when thrown off.
  engine::GameObject* rider = RiderModel::BuildRigged(world);
  rider->SetName("Rider");
  rider->transform().SetParent(&root->transform(), false);
  engine::Transform* seat = Child(*root, "RiderSeat");
  rider->transform().SetLocalPosition((seat ? seat->LocalPosition() : Vec3{0, 0.9f, -0.2f}) + RiderModel::SeatOffset());
  auto* animation = root->AddComponent<AIBikeAnimation>();
  animation->SelfBike = &root->transform();
  animation->Player = &rider->transform();
  animation->Pelvis = rider->transform().Find("Hips");
  animation->IKActive = true;
  animation->IKPoints.LeftHand = Child(*root, "HandleLeft");
  animation->IKPoints.RightHand = Child(*root, "HandleRight");
  animation->IKPoints.LeftFoot = Child(*root, "FootLeft");
  animation->IKPoints.RightFoot = Child(*root, "FootRight");
  for (engine::AudioSource* source : rider->GetComponentsInChildren<engine::AudioSource>(true))
    if (source->gameObject().Name() == "CrashSound") animation->CrashSound = source;
  root->SetLayerRecursively(GameLayers::kDynamicAI);
  for (engine::WheelCollider* w : root->GetComponentsInChildren<engine::WheelCollider>(true))
    w->gameObject().SetLayer(GameLayers::kWheel);
  return root;
}

engine::Template PursuitTemplates::SuspectCar() { return [](engine::World& w) { return BuildSuspectCar(w); }; }
engine::Template PursuitTemplates::SuspectBike() { return [](engine::World& w) { return BuildSuspectBike(w); }; }

engine::Template PursuitTemplates::OnRoute(engine::Template vehicle, std::vector<Vec3> route, bool loop) {
  return [vehicle = std::move(vehicle), route = std::move(route), loop](engine::World& world) -> engine::GameObject* {
    engine::GameObject* root = vehicle ? vehicle(world) : nullptr;
    if (!root) return nullptr;
    if (!route.empty()) {
      engine::Quat facing = engine::Quat::Identity();
      if (route.size() > 1) {
        Vec3 d = route[1] - route[0];
        d.y = 0.0f;
        if (d.Length() > 1e-3f) facing = engine::Quat::LookRotation(d.Normalized());
      }
      root->transform().SetPositionAndRotation(route.front(), facing);
    }
    if (auto* driver = root->GetComponentInChildren<NavAgentTest>(true)) {
      driver->GeneratedPaths = route;
      driver->CurPathId = route.size() > 1 ? 1 : 0;  // it stands on waypoint 0
      driver->IsWantedPathTypeAI = !loop;
    }
    return root;
  };
}

// ---- routes ----------------------------------------------------------------------

bool PursuitRoutes::InsideOneSquare(const CityData& city, const std::vector<Vec3>& waypoints, float maxStep) {
  const float half = city.mapSize / 2;
  for (size_t i = 0; i < waypoints.size(); ++i) {
    const Vec3& p = waypoints[i];
    if (p.x < -half || p.x >= half || p.z < -half || p.z >= half) return false;
    if (i > 0) {
      const Vec3 d = p - waypoints[i - 1];
      if (std::sqrt(d.x * d.x + d.z * d.z) > maxStep) return false;
    }
  }
  return true;
}

PursuitRoute PursuitRoutes::Build(const CityData& city, const engine::NavMesh* mesh, const Vec3& start,
                                  const RouteRequest& request) {
  PursuitRoute route;
  if (city.roads.empty()) {
    route.error = "the map has no lanes";
    return route;
  }
  const RoadNetwork network(city);
  engine::Random random(request.seed);
  const float spacing = request.spacing > 1.0f ? request.spacing : 1.0f;
  const float maxStep = spacing * 3.0f;
  const RoadPoint first = network.Nearest(start);
  LaneAddress lane = first.lane;
  float fromT = first.t;
  std::vector<Vec3> points = {first.position};  // it starts on the lane, nearest the start

  // A lane's points from parameter `fromT` on; empty when any step jumps
  // across an edge of the map.
  auto lanePoints = [&](const LaneAddress& a, float t0) {
    std::vector<Vec3> out;
    for (const RoadPoint& p : network.PointsAlongLane(a, spacing))
      if (p.t > t0) out.push_back(p.position);
    const RoadPoint end = network.PointOnLane(a, 1.0f);
    if (out.empty() || Vec3::Distance(out.back(), end.position) > 0.5f) out.push_back(end.position);
    for (size_t i = 1; i < out.size(); ++i)
      if (Vec3::Distance(out[i], out[i - 1]) > maxStep) return std::vector<Vec3>{};
    return out;
  };

  const int laneBudget = 2000;  // a generous bound on lanes walked
  for (int walked = 0; walked < laneBudget; ++walked) {
    std::vector<Vec3> more = lanePoints(lane, fromT);
    if (more.empty()) {
      route.error = "the route reaches an edge of the map";
      break;
    }
    for (const Vec3& p : more) {
      if (!points.empty()) {
        const float step = Vec3::Distance(points.back(), p);
        if (step < 1.0f) continue;
        if (step > maxStep) {
          more.clear();
          break;
        }
        route.length += step;
      }
      points.push_back(p);
    }
    if (more.empty()) {
      route.error = "the route reaches an edge of the map";
      break;
    }
    if (city.roads[static_cast<size_t>(lane.road)].intersectionId >= 0) ++route.junctions;
    if (route.junctions >= request.junctions && route.length >= request.minLength) {
      route.ok = true;
      break;
    }
    // The next lane: a seeded pick among the successors that stay inside the square.
    const LaneSpec& spec = city.roads[static_cast<size_t>(lane.road)].lanes[static_cast<size_t>(lane.lane)];
    std::vector<LaneAddress> choices;
    for (const LaneAddress& next : spec.successors)
      if (!lanePoints(next, -1.0f).empty() &&
          Vec3::Distance(network.PointOnLane(next, 0.0f).position, points.back()) <= maxStep)
        choices.push_back(next);
    if (choices.empty()) {
      route.error = "the lanes end before the route is long enough";
      break;
    }
    lane = choices[static_cast<size_t>(random.Range(0, static_cast<int>(choices.size())))];
    fromT = -1.0f;  // all of the next lane
  }
  if (!route.ok && route.error.empty()) route.error = "the route could not be made long enough";

  if (mesh) {
    for (Vec3& p : points) {
      engine::NavHit hit;
      if (!mesh->FindNearestPoint(p, 5.0f, hit)) {
        route.ok = false;
        route.error = "a waypoint is off the navigation mesh";
        break;
      }
      p = hit.position;
    }
  }
  if (route.ok && !InsideOneSquare(city, points, maxStep)) {
    route.ok = false;
    route.error = "the route leaves the map square";
  }
  route.waypoints = std::move(points);
  return route;
}

// ---- the scene part ---------------------------------------------------------------

// The suspects and their routes are handed out through PursuitTemplates and
// PursuitRoutes as the missions are authored; the main scene itself holds
// nothing of them until a mission spawns one.
// The missions spawn their suspects from these templates.
void BuildPursuitTemplates(engine::World&, const MainSceneManagers&) {
  MissionTemplates::SetSuspectVehicle(SuspectKind::Car, PursuitTemplates::SuspectCar());
  MissionTemplates::SetSuspectVehicle(SuspectKind::Bike, PursuitTemplates::SuspectBike());
}

}  // namespace content
