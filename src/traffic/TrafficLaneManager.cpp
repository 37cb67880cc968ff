/*
 * Moves city traffic as records on Bezier lanes: a record holds a car's progress from 0 to 1, its
 * speed and its detail level, while the car itself sits in CarObjects under the record's
 * VehicleID. The frame pass looks ahead for blockers, changes speed, advances progress, hands cars
 * over to successor lanes and writes a target position per car. The physics pass then draws the
 * rigid bodies towards those targets. Distance to the player and the mission vehicle sets the
 * detail level, and with it the cost of a car. SetActiveMap has to come before spawning or closing
 * roads, because it builds the laneInfo_ table that they read.
 */
#include "traffic/TrafficLaneManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "game/GameManager.h"
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "traffic/AICarHandler.h"
#include "traffic/LaneBezierHandler.h"
#include "traffic/VehicleRefData.h"
#include "world/MapContents.h"

using engine::Quat;
using engine::Vec2;
using engine::Vec3;
using Blockage = TrafficLaneManager::BlockageType;

TrafficLaneManager* TrafficLaneManager::Instance = nullptr;

namespace {

constexpr float kFullSpeed = 15.0f;  // m/s at speed factor 1
// A lane is never treated as shorter than this: a zero-length lane would give
// an infinite gap and NaN progress.
constexpr float kMinLaneLength = 0.05f;
// Lanes shorter than a car are passed through but never spawned on.
constexpr float kMinSpawnLaneLength = 5.0f;
// Cars at detail level 3 and cars in the pool are put here, far below the map, so a car that
// returns has to be jumped to its lane and not eased there.
const Vec3 kParkedPosition{0.0f, -10000.0f, 0.0f};
// Pooled cars switched off per frame after a despawn (each costs its components' OnDisable).
constexpr int kDeactivationsPerFrame = 25;
// Who held a car up last: a vehicle id, or one of these.
constexpr int kNoBlocker = -1;
// Stands for the mission vehicle as well as the player. These markers are negative so that they
// cannot be mistaken for a vehicle id, which is an index into CarObjects.
constexpr int kPlayerBlocker = -2;
constexpr int kClosedBlocker = -3;  // waits at a road a mission has closed

// Heading in degrees from -180 to 180: a forward vector along +z gives 0, one along +x gives 90.
float YawOf(const Quat& q) {
  const Vec3 f = q * Vec3::Forward();
  return std::atan2(f.x, f.z) * engine::kRad2Deg;
}

// Shortest signed turn, in the range above -180 up to 180. From 350 to 10, fmod leaves -340 and
// adding 360 gives 20, so the car turns 20 degrees and not 340 the other way.
float DeltaAngle(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

// A vector of almost no length becomes zero instead of being divided by it. Its dot products are
// then 0, so a point lying exactly on a border passes the >= 0 tests of the callers.
Vec2 Normalised(Vec2 v) {
  const float len = v.Length();
  return len > 0.00001f ? v / len : Vec2{0.0f, 0.0f};
}

// Not renormalised, so the result is shorter than 1 on a slope. The sign tests in
// IsVehicleInProgress do not depend on its length.
Vec2 FlatForward(const Quat& q) {
  const Vec3 f = q * Vec3::Forward();
  return {f.x, f.z};
}

Vec2 FlatRight(const Quat& q) {
  const Vec3 r = q * Vec3::Right();
  return {r.x, r.z};
}

// Brings a difference into half a map either way. With a size of 1000, a difference of 900 becomes
// 900 - 1000 = -100: the short way leads over the seam. A size of 0 or less means a map that does
// not wrap.
float Wrap(float d, float size) {
  if (size <= 0.0f) return d;
  const float half = size * 0.5f;
  if (d > half || d < -half) d -= size * std::round(d / size);
  return d;
}

}  // namespace

// An object without a particle system is kept with a null Particle, which ActivateSparkAt checks
// for.
TrafficLaneManager::SparkData::SparkData(engine::GameObject* InObj) : Obj(InObj) {
  if (!Obj) return;
  Particle = Obj->GetComponentInChildren<engine::ParticleSystem>(true);
  if (Particle) Particle->Stop(true);
}

// ---------------------------------------------------------------- lifecycle

void TrafficLaneManager::Awake() {
  // The first manager to wake keeps the slot, and OnDestroy clears it only for that one, so the
  // end of a second manager does not unhook the first.
  if (!Instance) Instance = this;
  if (auto* render = world().GetSystem<engine::RenderSystem>()) CachedGraphicsTier = render->GraphicsTier();
  physics_ = world().GetSystem<engine::PhysicsSystem>();
}

void TrafficLaneManager::Start() { CreateSparkPool(); }

void TrafficLaneManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

// Gates both passes alike, so the bodies stop chasing their targets at the same time as the
// records stop moving.
bool TrafficLaneManager::CanRun() const {
  // A scene without the game's managers (tools, traffic on its own) runs as if in game.
  if (GameManager::Instance && GameManager::Instance->IsPaused) return false;
  if (ScreenManager::Instance && !ScreenManager::Instance->IsIngame()) return false;
  return CachedActiveVehicle && CachedActiveMap >= 0 && ActiveMapTrafficData;
}

// Only the pointer is kept, and the frame pass reads through it, so it must be replaced or set to
// null before the transform goes away. Null here stops both passes through CanRun.
void TrafficLaneManager::SetActiveVehicle(engine::Transform* Vehicle) { CachedActiveVehicle = Vehicle; }
// Null takes the mission vehicle out of the detail, blocking and junction tests.
// CachedActiveAIPosition then keeps its last value, so the pointer has to be checked before that
// position is used.
void TrafficLaneManager::SetActiveAIVehicle(engine::Transform* Vehicle) { CachedActiveAIVehicle = Vehicle; }

// Without a mission manager no template is excluded.
bool TrafficLaneManager::IsCarBlacklisted(int TemplateId) const {
  return MissionManager::Instance && MissionManager::Instance->IsCarBlacklisted(TemplateId);
}

void TrafficLaneManager::Update() {
  // Stands before the CanRun test, so pooled cars are still switched off while the game is paused
  // or no map is active. With 60 active cars in the pool the frames take 25, 25 and 10.
  if (pendingDeactivations_ > 0) {
    int budget = kDeactivationsPerFrame;
    for (auto& cars : pool_)
      for (CarData& car : cars) {
        if (budget == 0) break;
        if (car.VehicleObj && car.VehicleObj->ActiveSelf()) {
          car.VehicleObj->SetActive(false);
          --budget;
        }
      }
    pendingDeactivations_ = std::max(0, pendingDeactivations_ - (kDeactivationsPerFrame - budget));
    // The count is an upper bound, since DespawnAllTraffic also counts cars that were already
    // switched off at level 3. Budget left over means the whole pool was walked and no active car
    // remains, so the rest of the count is dropped.
    if (budget > 0) pendingDeactivations_ = 0;
  }
  if (CanRun()) RunFramePass(time().deltaTime);
}

void TrafficLaneManager::FixedUpdate() {
  if (CanRun()) RunPhysicsPass(time().fixedDeltaTime);
}

void TrafficLaneManager::RunFramePass(float dt) {
  RaycastsThisFrame = 0;
  // Read once per pass, so that the cars are measured against the same point throughout it.
  if (CachedActiveVehicle) CachedPlayerPosition = CachedActiveVehicle->Position();
  if (CachedActiveAIVehicle) CachedActiveAIPosition = CachedActiveAIVehicle->Position();
  if (!ActiveMapTrafficData) return;
  const int roads = std::min(ActiveMapTrafficData->RoadCount, static_cast<int>(ActiveMapTrafficData->RoadData.size()));
  for (int r = 0; r < roads; ++r) UpdateAIMovement(ActiveMapTrafficData->RoadData[r], dt);
}

void TrafficLaneManager::RunPhysicsPass(float step) {
  if (!ActiveMapTrafficData) return;
  // The share of the remaining distance closed in one step: a step of 0.02 s gives 0.3. The clamp
  // keeps a long step from overshooting the target.
  const float k = engine::Clamp01(step * 15.0f);
  for (Road& road : ActiveMapTrafficData->RoadData)
    for (Lane& lane : road.Lanes)
      for (const AIVehicleLaneData& rec : lane.ActiveAIVehicles) {
        // Level 3 cars are parked far below the map and have to stay there.
        if (rec.CalculationMode > 2) continue;
        CarData& car = CarObjects[rec.VehicleID];
        // A car knocked off its lane is left to the physics; moving it here would drag it back to
        // the lane.
        if (!car.IsOnRoad || !car.VehicleRigidbody) continue;
        // Measured from the target, so a target that moved across the seam
        // takes the body along instead of dragging it over the whole city.
        const Vec3 p = car.VehicleRigidbody->Position();
        const Vec3& target = car.LastTargetPosition;
        // Example with a map size of 1000, k = 0.3, the target at x = 990 and the body at 10: the
        // wrapped difference is -20, so the body goes to 990 + 14 = 1004. That is 14 short of the
        // target, on the target's side of the seam.
        car.VehicleRigidbody->MovePosition(target - WrappedDelta(target, p) * (1.0f - k));
      }
}

// ---------------------------------------------------------------- maps and roads

void TrafficLaneManager::SetActiveMap(int MapID) {
  // Cars belong to the lanes of the map they were spawned on.
  if (TotalAIVehicles > 0 && MapID != CachedActiveMap) DespawnAllTraffic();
  // A map scene that was loaded brings its lane network; take it the first time the map is used.
  if (MapID >= 0 && (MapID >= static_cast<int>(TrafficData.size()) || TrafficData[MapID].RoadData.empty()))
    if (MapContents* contents = MapContents::Find(world(), MapID)) {
      // Growing the list may move its maps in memory, so ActiveMapTrafficData cannot be used again
      // until it is set further down. The despawn walks the old map through that pointer and
      // therefore has to come before this.
      if (MapID >= static_cast<int>(TrafficData.size())) TrafficData.resize(static_cast<size_t>(MapID) + 1);
      TrafficData[MapID] = contents->TrafficData;
      // A size of 0 would switch wrapping off, so the size given by the map contents fills in for
      // it.
      if (TrafficData[MapID].MapSize <= 0.0f) TrafficData[MapID].MapSize = contents->MapSize;
      MapCount = static_cast<int>(TrafficData.size());
    }
  if (MapID < 0 || MapID >= static_cast<int>(TrafficData.size())) {
    engine::Log::Error("Traffic: there is no lane network for map " + std::to_string(MapID) + "; no traffic");
    // With the map at -1 CanRun fails, and the null pointer turns spawning and closing of roads
    // into no-ops.
    CachedActiveMap = -1;
    ActiveMapTrafficData = nullptr;
    laneInfo_.clear();
    return;
  }
  CachedActiveMap = MapID;
  ActiveMapTrafficData = &TrafficData[MapID];
  mapSize_ = ActiveMapTrafficData->MapSize;
  // Has to come before the roads are reset, since that step writes the intoClosed flags into this
  // table.
  BuildLaneInfo();
  // Runs on each successful call, even for the map already in use, so roads a mission wants shut
  // must be closed after SetActiveMap.
  ResetAllClosedRoads();
}

// laneInfo_[r][l] mirrors RoadData[r].Lanes[l] by position. If roads or lanes are added, removed
// or reordered, this has to run again before InfoOf is used.
void TrafficLaneManager::BuildLaneInfo() {
  laneInfo_.clear();
  MapTrafficData& map = *ActiveMapTrafficData;
  laneInfo_.resize(map.RoadData.size());
  for (size_t r = 0; r < map.RoadData.size(); ++r) {
    Road& road = map.RoadData[r];
    laneInfo_[r].resize(road.Lanes.size());
    for (size_t l = 0; l < road.Lanes.size(); ++l) {
      Lane& lane = road.Lanes[l];
      if (lane.RoadID != static_cast<int>(r)) {
        engine::Log::Error("Traffic: lane " + std::to_string(l) + " of road " + std::to_string(r) + " names road " +
                           std::to_string(lane.RoadID) + "; taken as its own road");
        // InfoOf and CanJoinLane find the road through this number, so a wrong one would make them
        // read another road's lanes.
        lane.RoadID = static_cast<int>(r);
      }
      const float length = lane.Bezier ? lane.Bezier->GetLength(10) : 0.0f;
      // The finite test comes first because std::max would hand a NaN straight through. The result
      // is at least kMinLaneLength, so the divisions by length need no check of their own.
      laneInfo_[r][l].length = std::isfinite(length) ? std::max(length, kMinLaneLength) : kMinLaneLength;
    }
    if (road.IntersectionID < 0) continue;
    // Junction lanes that end in the same lane merge: only one may hold cars.
    for (size_t a = 0; a < road.Lanes.size(); ++a)
      for (size_t b = 0; b < road.Lanes.size(); ++b) {
        // Pairs are compared in both directions, so if lane a lists b, then b lists a, and
        // whichever car comes second is the one that waits.
        if (a == b) continue;
        bool shared = false;
        for (const JointLaneData& ja : road.Lanes[a].JointLanes)
          for (const JointLaneData& jb : road.Lanes[b].JointLanes)
            shared = shared || (ja.RoadID == jb.RoadID && ja.LaneID == jb.LaneID);
        if (shared) laneInfo_[r][a].mergingLanes.push_back(static_cast<int>(b));
      }
  }
}

// The index is worked out from the lane's address, so the argument must refer to the element
// inside its road's Lanes. A copy of a lane would give a meaningless index.
TrafficLaneManager::LaneInfo& TrafficLaneManager::InfoOf(const Lane& lane) {
  const Road& road = ActiveMapTrafficData->RoadData[lane.RoadID];
  const size_t index = static_cast<size_t>(&lane - road.Lanes.data());
  return laneInfo_[lane.RoadID][index];
}

// A bad id or a missing map is ignored. Cars already on the road drive on, because the flag is
// looked at when a car is about to enter a road, not while it is on it.
void TrafficLaneManager::CloseRoad(int RoadID) {
  if (!ActiveMapTrafficData || RoadID < 0 || RoadID >= static_cast<int>(ActiveMapTrafficData->RoadData.size())) return;
  ActiveMapTrafficData->RoadData[RoadID].RoadClosed = true;
  MarkLanesIntoClosedRoads();
}

// Several road entries can share one intersection id. They are all shut first, and the lanes
// leading to them are then marked in a single go.
void TrafficLaneManager::CloseIntersection(int IntersectionID) {
  if (!ActiveMapTrafficData) return;
  for (Road& road : ActiveMapTrafficData->RoadData)
    if (road.IntersectionID == IntersectionID) road.RoadClosed = true;
  MarkLanesIntoClosedRoads();
}

void TrafficLaneManager::ResetAllClosedRoads() {
  if (!ActiveMapTrafficData) return;
  for (Road& road : ActiveMapTrafficData->RoadData) road.RoadClosed = false;
  MarkLanesIntoClosedRoads();
}

void TrafficLaneManager::MarkLanesIntoClosedRoads() {
  // A lane whose every successor is closed, or leads only into closed roads
  // itself, is a trap: a car sent there could only wait for the roads to open.
  // Marked from the closed roads backwards until nothing changes.
  MapTrafficData& map = *ActiveMapTrafficData;
  // The sweeps below only set flags, so old ones have to be cleared here or reopened roads would
  // still be shunned.
  for (auto& road : laneInfo_)
    for (LaneInfo& info : road) info.intoClosed = false;
  // Suppose A leads only to B, and B only to a closed road. If A is visited before B, the first
  // sweep marks B, the second marks A and the third changes nothing. The loop ends because a flag
  // goes from false to true and not back.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t r = 0; r < map.RoadData.size() && r < laneInfo_.size(); ++r)
      for (size_t l = 0; l < map.RoadData[r].Lanes.size(); ++l) {
        const Lane& lane = map.RoadData[r].Lanes[l];
        LaneInfo& info = laneInfo_[r][l];
        // A lane without successors is a dead end and not a way into a closure. allShut starts as
        // true, so without this test such a lane would be marked.
        if (info.intoClosed || lane.JointLanes.empty()) continue;
        bool allShut = true;
        for (const JointLaneData& joint : lane.JointLanes) {
          Lane* next = GetLane(joint);
          // A successor that does not exist counts as shut, just as it does when a car picks its
          // next lane.
          allShut = allShut && (!next || map.RoadData[next->RoadID].RoadClosed || InfoOf(*next).intoClosed);
        }
        if (allShut) info.intoClosed = changed = true;
      }
  }
}

// Returns null when the road or lane id is out of range, so links in the map data that lead
// nowhere have to be expected by callers.
TrafficLaneManager::Lane* TrafficLaneManager::GetLane(const JointLaneData& Joint) {
  if (!ActiveMapTrafficData || Joint.RoadID < 0 || Joint.RoadID >= static_cast<int>(ActiveMapTrafficData->RoadData.size()))
    return nullptr;
  Road& road = ActiveMapTrafficData->RoadData[Joint.RoadID];
  if (Joint.LaneID < 0 || Joint.LaneID >= static_cast<int>(road.Lanes.size())) return nullptr;
  return &road.Lanes[Joint.LaneID];
}

// ---------------------------------------------------------------- wrap-around

Vec3 TrafficLaneManager::WrappedDelta(const Vec3& a, const Vec3& b) const {
  // The map repeats along x and z only; height is a plain difference.
  return {Wrap(a.x - b.x, mapSize_), a.y - b.y, Wrap(a.z - b.z, mapSize_)};
}

float TrafficLaneManager::WrappedSqrDistance(const Vec3& a, const Vec3& b) const {
  return WrappedDelta(a, b).LengthSquared();
}

// Picks the copy of a point that lies nearest the player. With a map size of 1000, the player at x
// = 990 and a car at 10, the wrapped difference is 20, so the car is shown at 1010 and not 980
// away.
Vec3 TrafficLaneManager::NearPlayer(const Vec3& p) const {
  if (mapSize_ <= 0.0f) return p;
  const Vec3 d = WrappedDelta(p, CachedPlayerPosition);
  return {CachedPlayerPosition.x + d.x, p.y, CachedPlayerPosition.z + d.z};
}

// ---------------------------------------------------------------- sparks

void TrafficLaneManager::CreateSparkPool() {
  // Without a hit effect the pool stays empty and ActivateSparkAt does nothing. Objects that could
  // not be made are left out, so the pool may hold fewer than SparkPoolSize.
  if (!HitParticle) return;
  for (int i = 0; i < SparkPoolSize; ++i)
    if (engine::GameObject* obj = world().Instantiate(HitParticle, Vec3::Zero(), Quat::Identity()))
      SparkPool.emplace_back(obj);
}

void TrafficLaneManager::ActivateSparkAt(Vec3 InPos) {
  if (SparkPool.empty()) return;
  if (SparkID < 0 || SparkID >= static_cast<int>(SparkPool.size())) SparkID = 0;
  SparkData& spark = SparkPool[SparkID];
  spark.Obj->transform().SetPosition(InPos);
  if (spark.Particle) {
    // A system still playing ignores Play; stop it so a reused spark starts afresh.
    spark.Particle->Stop(true);
    spark.Particle->Play(true);
  }
  // Sparks are used in turn, so when they are all in use the one started longest ago is taken
  // again.
  SparkID = (SparkID + 1) % static_cast<int>(SparkPool.size());
}

// ---------------------------------------------------------------- spawning

void TrafficLaneManager::RecomputeRaycastBudget() {
  // The division is on whole numbers: 250 cars give 2, hence 4 rays on tier 0 and 8 on the others.
  // Below 100 cars the budget is 0, and rays then come from level 0 cars, forced alignments and
  // cars whose last hit is overdue.
  const int m = CachedGraphicsTier == 0 ? 2 : 4;
  MaxRaycastsPerFrame = m * (TotalAIVehicles / 100);
}

// Starts at a random template and walks round the list once, so an allowed template is found if
// there is one. Returns -1 when the list is empty or entirely excluded.
int TrafficLaneManager::PickTemplate() {
  const int n = static_cast<int>(CarTemplates.size());
  if (n == 0) return -1;
  int i = engine::Random::Shared().Range(0, n);
  for (int tries = 0; tries < n; ++tries, i = (i + 1) % n)
    if (!IsCarBlacklisted(i)) return i;
  return -1;
}

// Takes a car from the pool of its template, or builds one, and appends it to CarObjects, so the
// new car's id is the last index. On failure it returns null and CarObjects is unchanged.
TrafficLaneManager::CarData* TrafficLaneManager::MakeCar(int templateId, const Vec3& at, const Quat& rotation) {
  if (pool_.size() < CarTemplates.size()) pool_.resize(CarTemplates.size());
  CarData car;
  auto& pooled = pool_[templateId];
  if (!pooled.empty()) {
    car = std::move(pooled.back());
    pooled.pop_back();
    // It stays switched off if it is; its first classification switches it on when it is near.
    if (car.VehicleObj->ActiveSelf() && pendingDeactivations_ > 0) --pendingDeactivations_;
    car.VehicleObj->transform().SetPositionAndRotation(at, rotation);
    if (car.VehicleRigidbody) {
      car.VehicleRigidbody->SetPosition(at);
      car.VehicleRigidbody->SetRotation(rotation);
    }
  } else {
    const CarData& kind = CarTemplates[templateId];
    engine::GameObject* obj = kind.VehicleTemplate ? world().Instantiate(kind.VehicleTemplate, at, rotation) : nullptr;
    VehicleRefData* ref = obj ? obj->GetComponent<VehicleRefData>() : nullptr;
    // The body and handler are used without further checks from here on, so a prefab lacking
    // either is refused. A null object also ends up here, through its null ref.
    if (!ref || !ref->Rigidbody || !ref->CarHandlerScript) {
      engine::Log::Error("Traffic: car template " + std::to_string(templateId) +
                         " made no car with its parts; nothing spawned");
      // Removes the half-made car, which would otherwise stay in the scene with nothing holding
      // it.
      if (obj) world().DestroyImmediate(obj);
      return nullptr;
    }
    car = CarData(obj, ref->Wheels, ref->HornAudio, ref->Rigidbody, ref->CarHandlerScript);
    car.TemplateID = templateId;
  }
  // A pooled car still carries the state of its last use, so the fields that steer movement,
  // height and waiting are set anew for both kinds of car.
  car.Speed = 0.0f;
  car.TimeSinceLastValidRaycast = 0.0f;
  car.RaycastUpVector = Vec3::Up();
  // The smoothed heights start at the spawn height; left as they were, the car would glide in from
  // the height of its last road.
  car.LastYPoint = car.RaycastYPoint = car.LastYBezierPos = at.y;
  car.LastTargetPosition = at;
  car.IsOnRoad = true;
  car.HornPitch = engine::Random::Shared().Range(0.94f, 1.06f);
  car.StoppedSeconds = 0.0f;
  car.HeldByPlayer = false;
  CarObjects.push_back(std::move(car));
  // Work goes on with the stored car, since the local one has been moved from. Setup receives the
  // address of the stored one.
  CarData& placed = CarObjects.back();
  const VehicleRefData* ref = placed.VehicleObj->GetComponent<VehicleRefData>();
  // No collisions until the car has been classified, which is when the body gets the flags of its
  // detail level.
  placed.VehicleRigidbody->SetDetectCollisions(false);
  placed.CarHandler->Setup(placed.VehicleRigidbody, &placed, ref->HazardLightsOff, ref->HazardLightsOn);
  return &placed;
}

// Makes one attempt and may place nothing. A negative ForceRoad or ForceLane means a random
// choice.
void TrafficLaneManager::SpawnRandomTrafficVehicle(int ForceRoad, int ForceLane) {
  if (!ActiveMapTrafficData) return;
  MapTrafficData& map = *ActiveMapTrafficData;
  const int roadCount = std::min(map.RoadCount, static_cast<int>(map.RoadData.size()));
  if (roadCount <= 0) return;
  engine::Random& random = engine::Random::Shared();
  const int roadId = ForceRoad >= 0 ? ForceRoad : random.Range(0, roadCount);
  if (roadId >= roadCount) return;
  Road& road = map.RoadData[roadId];
  // Junctions are left out, because entry to them is controlled by CanJoinLane, which spawning
  // does not ask.
  if (road.IntersectionID >= 0) return;
  // Spawning moves no cars, so the player may have been put somewhere new
  // since the last pass (a level entry places the bike before the fill).
  if (CachedActiveVehicle) CachedPlayerPosition = CachedActiveVehicle->Position();
  if (CachedActiveAIVehicle) CachedActiveAIPosition = CachedActiveAIVehicle->Position();

  const int laneCount = std::min(road.LaneCount, static_cast<int>(road.Lanes.size()));
  const int laneId = ForceLane >= 0 ? ForceLane : random.Range(0, laneCount);
  if (laneId < laneCount) {
    Lane& lane = road.Lanes[laneId];
    const float r = random.Value();
    const float length = InfoOf(lane).length;
    const float g = DistanceBetweenVehicles / length;
    // The distance to the player is measured from the lane's start, not from progress r, because
    // the start is where PlaceCar first puts the car.
    const Vec3 p0 = lane.Bezier ? lane.Bezier->GetPoint(0) : Vec3::Zero();
    const bool farEnough = WrappedSqrDistance(p0, CachedPlayerPosition) >= 100.0f * 100.0f &&
                           (!CachedActiveAIVehicle || WrappedSqrDistance(p0, CachedActiveAIPosition) >= 100.0f * 100.0f);
    // Starting one gap back with twice the reach checks both sides of the spot. With a gap of 10
    // on a lane of 100, r = 0.5 checks from 0.401 to 0.601.
    if (lane.Bezier && length >= kMinSpawnLaneLength && farEnough &&
        IsVehicleInProgress(lane, r - g, 0, 2.0f) == Blockage::None) {
      PlaceCar(lane, r);
    }
  }
  RecomputeRaycastBudget();
}

// The lane must have a curve. Returns the car's id, or -1 if no template is allowed or the car
// could not be made. The car starts at the lane's start, and later passes take its place from the
// record's progress.
int TrafficLaneManager::PlaceCar(Lane& lane, float progress) {
  const int templateId = PickTemplate();
  if (templateId < 0) {
    if (!CarTemplates.empty() && !loggedAllExcluded_)
      engine::Log::Warning("Traffic: the mission excludes every car template; no traffic");
    // Keeps the warning from being repeated at each attempt; DespawnAllTraffic arms it again.
    loggedAllExcluded_ = true;
    return -1;
  }
  // The car first, then its record: a car that could not be made leaves no record behind.
  const Vec3 p0 = lane.Bezier->GetPoint(0);
  CarData* car = MakeCar(templateId, p0, lane.Bezier->GetDirection(0.0f));
  if (!car) return -1;
  // MakeCar appended the car, so the last index is its id. Ids stay good until DespawnAllTraffic
  // empties CarObjects and the lane records together.
  const int id = static_cast<int>(CarObjects.size()) - 1;
  lane.ActiveAIVehicles.emplace_back(id, progress, 1.0f);
  ++lane.TotalActiveAIVehicles;
  ++TotalAIVehicles;
  UpdateAICalculationMode(lane.ActiveAIVehicles.back(), lane, p0);
  return id;
}

// Returns the id, or -1 if the spot is refused. Unlike the random spawn it has no minimum distance
// to the player, and level 2 limits the blocking test to cars on this very lane.
int TrafficLaneManager::SpawnTrafficVehicleAt(int RoadID, int LaneID, float Progress) {
  if (!ActiveMapTrafficData || RoadID < 0 || RoadID >= static_cast<int>(ActiveMapTrafficData->RoadData.size())) return -1;
  Road& road = ActiveMapTrafficData->RoadData[RoadID];
  if (road.IntersectionID >= 0 || LaneID < 0 || LaneID >= static_cast<int>(road.Lanes.size())) return -1;
  Lane& lane = road.Lanes[LaneID];
  const float g = DistanceBetweenVehicles / InfoOf(lane).length;
  if (!lane.Bezier || InfoOf(lane).length < kMinSpawnLaneLength || Progress < 0.0f || Progress > 1.0f ||
      IsVehicleInProgress(lane, Progress - g, 2, 2.0f) != Blockage::None)
    return -1;
  if (CachedActiveVehicle) CachedPlayerPosition = CachedActiveVehicle->Position();
  const int id = PlaceCar(lane, Progress);
  RecomputeRaycastBudget();
  return id;
}

void TrafficLaneManager::ParkCar(CarData& car) {
  if (car.CarHandler) {
    car.CarHandler->SetHazardLights(false);
    // The CarData is about to be moved out of CarObjects, which would leave this pointer aimed at
    // the wrong place. MakeCar passes the new address to Setup when the car is used again.
    car.CarHandler->SelfCarData = nullptr;
  }
  if (car.HornAudio) car.HornAudio->Stop();
  if (engine::RigidBody* body = car.VehicleRigidbody) {
    body->SetInterpolate(false);
    // Without this the body would go on falling from the parking place.
    body->SetKinematic(true);
    body->SetUseGravity(false);
    body->SetDetectCollisions(false);
    body->SetPosition(kParkedPosition);
  }
  car.VehicleObj->transform().SetPosition(kParkedPosition);
}

void TrafficLaneManager::DespawnAllTraffic() {
  if (CachedActiveMap < 0 || !ActiveMapTrafficData) return;
  if (pool_.size() < CarTemplates.size()) pool_.resize(CarTemplates.size());
  for (CarData& car : CarObjects) {
    if (!car.VehicleObj) continue;
    ParkCar(car);
    // A car whose template id has no pool slot could not be handed out again, so it is destroyed
    // instead.
    if (car.TemplateID >= 0 && car.TemplateID < static_cast<int>(pool_.size())) {
      pool_[car.TemplateID].push_back(std::move(car));
      // The car stays active for now; Update switches the pool off in portions.
      ++pendingDeactivations_;
    } else {
      world().Destroy(car.VehicleObj);
    }
  }
  // Records refer to cars by index, so the cars and the records of every lane have to be emptied
  // together.
  CarObjects.clear();
  for (Road& road : ActiveMapTrafficData->RoadData)
    for (Lane& lane : road.Lanes) {
      lane.ActiveAIVehicles.clear();
      lane.TotalActiveAIVehicles = 0;
      lane.TotalInactiveAIVehicles = 0;
    }
  TotalAIVehicles = 0;
  loggedAllExcluded_ = false;
}

int TrafficLaneManager::PooledCarCount() const {
  int n = 0;
  for (const auto& cars : pool_) n += static_cast<int>(cars.size());
  return n;
}

// ---------------------------------------------------------------- detail levels

float TrafficLaneManager::UpdateAICalculationMode(AIVehicleLaneData& LaneData, Lane& CurLane, Vec3 Position) {
  // Chooses the level by distance, switches the body over when the level changes, and returns the
  // seconds to wait before the next check.
  const float dP = WrappedSqrDistance(Position, CachedPlayerPosition);
  // The floor of 2500 means that nearness to the mission vehicle alone gives level 1 at best;
  // level 0 takes the player.
  const float dA = CachedActiveAIVehicle ? std::max(WrappedSqrDistance(Position, CachedActiveAIPosition), 2500.0f)
                                         : std::numeric_limits<float>::max();
  const float d = std::min(dP, dA);
  // Scales squared distances. The limits are 50, 150 and 200 units at factor 1; on tier 0 they
  // shrink by the square root of 0.333, to about 29, 87 and 115.
  const float f = CachedGraphicsTier == 0 ? 0.333f : 1.0f;
  int level;
  if (d >= 40000.0f * f)
    level = 3;
  else if (d < 2500.0f * f)
    level = 0;
  else if (d < 22500.0f * f)
    level = 1;
  else
    level = 2;

  CarData& car = CarObjects[LaneData.VehicleID];
  engine::RigidBody* body = car.VehicleRigidbody;
  const bool onRoad = car.IsOnRoad;
  const int before = LaneData.CalculationMode;
  // Stored before the alignment below, because AlignToRoad reads the level from the record and
  // does nothing but store the target above level 2.
  LaneData.CalculationMode = level;
  const bool entering = before != level;
  // The object is switched on before its body is moved or its flags are set.
  if (level < 3 && !car.VehicleObj->ActiveSelf()) car.VehicleObj->SetActive(true);
  // A time step of 1 brings the smoothing factors to 1, so heading and height snap into place, and
  // the forced ray fetches the road height at once.
  auto align = [&] {
    AlignToRoad(car, CurLane, LaneData, Position, 1.0f, true);
    // Coming up from the parked level (or a fresh spawn): the body jumps to
    // its place instead of chasing it from far below for a second.
    if (before >= 3) {
      car.VehicleObj->transform().SetPosition(car.LastTargetPosition);
      body->SetPosition(car.LastTargetPosition);
      body->SetRotation(car.VehicleObj->transform().Rotation());
    }
  };
  // A free body (knocked off, off road) falls; a body on its lane is moved by the chase.
  auto setBody = [&](bool interpolate, bool kinematic, bool detectCollisions) {
    body->SetInterpolate(interpolate);
    body->SetKinematic(kinematic);
    body->SetUseGravity(!kinematic);
    body->SetDetectCollisions(detectCollisions);
  };
  switch (level) {
    case 0:
      if (entering) {
        if (onRoad) align();
        setBody(true, onRoad, true);
      }
      return 5.0f;
    case 1:
      if (entering) {
        setBody(false, onRoad, true);
        if (onRoad) align();
      }
      return onRoad ? 0.05f : 3.0f;
    case 2:
      if (entering) {
        // On the lane a level 2 car needs no collisions. Off the lane it falls under gravity and
        // needs them to come to rest on something.
        setBody(false, onRoad, !onRoad);
        if (onRoad) align();
      } else if (onRoad) {
        AlignToRoad(car, CurLane, LaneData, Position, 1.0f, false);
      }
      return onRoad ? 0.2f : 3.0f;
    default:
      if (entering) {
        // Kinematic even for a car that was off the road, so that it stays at the parking place.
        setBody(false, true, false);
        body->SetPosition(kParkedPosition);
        car.VehicleObj->transform().SetPosition(kParkedPosition);
        // Switched off as well: a parked car then costs the physics and the
        // frame nothing at all, and most of a city's cars are parked.
        car.VehicleObj->SetActive(false);
      }
      return 0.5f;
  }
}

// ---------------------------------------------------------------- the movement step

void TrafficLaneManager::UpdateAIMovement(Road& CurRoad, float dt) {
  engine::Random& random = engine::Random::Shared();
  const int lanes = std::min(CurRoad.LaneCount, static_cast<int>(CurRoad.Lanes.size()));
  for (int l = 0; l < lanes; ++l) {
    Lane& lane = CurRoad.Lanes[l];
    const float length = InfoOf(lane).length;
    // Runs backwards because MoveToLane erases the record at i: the records that shift down have
    // already been dealt with.
    for (int i = static_cast<int>(lane.ActiveAIVehicles.size()) - 1; i >= 0; --i) {
      AIVehicleLaneData& rec = lane.ActiveAIVehicles[i];
      CarData& car = CarObjects[rec.VehicleID];
      if (!car.IsOnRoad) {
        // A car off the road keeps its record and its progress. It counts down to its next
        // distance check and is not moved along the lane.
        if (rec.TimeUntilNextDistanceCheck > 0.0f) {
          rec.TimeUntilNextDistanceCheck -= dt;
          continue;
        }
        // The distance is judged from the spot on the lane where the car left it, not from where
        // its body has ended up.
        const Vec3 pos = lane.Bezier->GetPosition(rec.VehicleProgress, true);
        const float next = UpdateAICalculationMode(rec, lane, pos);
        if (rec.CalculationMode < 3) {
          rec.TimeUntilNextDistanceCheck = next;
        } else {
          // Out of sight and parked: back on its lane where it left it.
          car.IsOnRoad = true;
          if (car.CarHandler) car.CarHandler->SetHazardLights(false);
          car.VehicleRigidbody->SetKinematic(true);
          car.VehicleRigidbody->SetUseGravity(false);
        }
        continue;
      }

      // A. On the road.
      car.Speed = rec.VehicleSpeed;
      // Parked cars skip the curve between their checks. At a check the point
      // is taken on the curve, not its chord: a car coming up from parked is
      // placed there, and the chord of a bend runs off the road.
      Vec3 pos;
      // When this is true pos is not worked out. Nothing reads it, because the level stays 3 until
      // the next check.
      const bool parkedBetweenChecks = rec.CalculationMode >= 3 && rec.TimeUntilNextDistanceCheck > 0.0f;
      if (!parkedBetweenChecks) pos = lane.Bezier->GetPosition(rec.VehicleProgress, true);
      if (rec.TimeUntilNextDistanceCheck <= 0.0f) rec.TimeUntilNextDistanceCheck = UpdateAICalculationMode(rec, lane, pos);
      const int mode = rec.CalculationMode;

      // The wait is set only for cars standing at the end of their lane; a car still on its way
      // looks ahead in each pass.
      if (rec.TimeUntilNextProgressCheck <= 0.0f) {
        const Blockage b = IsVehicleInProgress(lane, rec.VehicleProgress, mode, 1.0f);
        if (b == Blockage::None && rec.VehicleProgress < 1.0f) {
          // Speed is a factor that gains 1 per second, so a car reaches its full 15 m/s after
          // about one second.
          if (rec.VehicleSpeed < 1.0f) rec.VehicleSpeed += dt;
          car.HeldByPlayer = false;
          car.BlockedBy = kNoBlocker;
        } else {
          // A car at the end of its lane comes here with no blockage as well. Its BlockedBy then
          // keeps what the failed lane change stored.
          if (b != Blockage::None) {
            // lastBlocker_ is set by IsVehicleInProgress next to its return value and is
            // overwritten by later calls, so it has to be copied now.
            car.BlockedBy = lastBlocker_;
            car.HeldByPlayer = b == Blockage::Player;
          }
          if (mode <= 1 && b == Blockage::Player && rec.TimeUntilHornCanBeUsedAgain <= 0.0f) {
            rec.TimeUntilHornCanBeUsedAgain = random.Range(1.0f, 5.0f);
            if (car.HornAudio) {
              car.HornAudio->SetPitch(car.HornPitch * random.Range(0.9f, 1.1f));
              car.HornAudio->Play();
            }
          }
          if (rec.VehicleProgress < 1.0f) {
            // Braking is as gentle as speeding up: from full speed a car needs about one second
            // and rolls some 7.5 m before it stands.
            if (rec.VehicleSpeed > 0.0f)
              rec.VehicleSpeed -= dt;
            else if (rec.VehicleSpeed < 0.0f)
              rec.VehicleSpeed = 0.0f;
          }
          if (rec.VehicleProgress >= 1.0f && rec.VehicleSpeed <= 0.0f) {
            if (mode == 3) rec.TimeUntilNextProgressCheck = 1.0f;
            if (mode == 2) rec.TimeUntilNextProgressCheck = 0.5f;
          }
        }
        // Cars behind read this field. If the reason is Player, IsVehicleInProgress reports Player
        // to them too, so it passes back along the queue from car to car.
        rec.LastBlockageReason = b;
      }

      if (mode <= 2 && rec.VehicleSpeed > 0.0f) AlignToRoad(car, lane, rec, pos, dt, false);

      if (rec.VehicleSpeed > 0.0f)
        car.StoppedSeconds = 0.0f;
      else
        car.StoppedSeconds += dt;

      // Progress is a share of the lane: at speed 1 and dt 0.02 a car covers 0.3 m, which is 0.005
      // of a 60 m lane.
      rec.VehicleProgress += rec.VehicleSpeed / length * dt * kFullSpeed;
      if (rec.VehicleProgress >= 1.0f) {
        // Held at exactly 1 while waiting. What was driven beyond the end is dropped, as the next
        // lane starts at 0.
        rec.VehicleProgress = 1.0f;
        if (lane.JointLaneCount >= 1) {
          // A successor in a closed road is never entered, and one that leads
          // only into closed roads is not chosen while there is another way:
          // waiting for them would hold the car, and the queue behind it, for
          // as long as the roads stay shut.
          auto shut = [&](Lane* next) { return !next || ActiveMapTrafficData->RoadData[next->RoadID].RoadClosed; };
          bool wayOut = false;  // a successor that does not lead only into closed roads
          for (int j = 0; j < lane.JointLaneCount && !wayOut; ++j) {
            Lane* next = GetLane(lane.JointLanes[j]);
            wayOut = !shut(next) && !InfoOf(*next).intoClosed;
          }
          int open[16];
          int openCount = 0;
          bool refused = false;
          for (int j = 0; j < lane.JointLaneCount && !refused; ++j) {
            Lane* next = GetLane(lane.JointLanes[j]);
            // Already on the way to a closure, a car drives on and queues at it.
            if (shut(next) || (wayOut && InfoOf(*next).intoClosed)) continue;
            if (!CanJoinLane(*next, rec, DistanceBetweenVehicles / InfoOf(*next).length, true)) {
              // One refusal ends the search, so the car goes on only when each successor it may
              // use is free, and not merely the one it would have picked.
              refused = true;
            } else if (openCount < 16) {
              open[openCount++] = j;
            }
          }
          if (refused || openCount == 0) {
            rec.VehicleSpeed = 0.0f;
            // This delay thins out the look-ahead only. The attempt to join the next lane is
            // repeated in each pass, since progress stays at 1.
            if (mode == 3) rec.TimeUntilNextProgressCheck = 1.0f;
            if (mode == 2) rec.TimeUntilNextProgressCheck = 0.5f;
            // No refusal and nothing open means that the successors are shut, so the wait is put
            // down to the closure and GetTrafficSummary does not count it as stuck.
            car.BlockedBy = refused ? lastBlocker_ : kClosedBlocker;
            car.HeldByPlayer = refused && lastBlocker_ == kPlayerBlocker;
          } else {
            const JointLaneData joint = lane.JointLanes[open[random.Range(0, openCount)]];
            MoveToLane(lane, i, *GetLane(joint));
            // rec referred to the record that has just been erased, so nothing below may run for
            // this car.
            continue;
          }
        } else {
          // A dead end: the car stands here until the traffic is despawned.
          rec.VehicleSpeed = 0.0f;
          rec.TimeUntilNextProgressCheck = 10.0f;
        }
      }
      rec.TimeUntilNextProgressCheck -= dt;
      rec.TimeUntilNextDistanceCheck -= dt;
      rec.TimeUntilHornCanBeUsedAgain -= dt;
    }
  }
}

void TrafficLaneManager::MoveToLane(Lane& from, int recordIndex, Lane& target) {
  // Copied before the erase, which destroys the original. Only id and speed are carried over; the
  // other fields start again at a new record's defaults.
  const AIVehicleLaneData old = from.ActiveAIVehicles[recordIndex];
  from.ActiveAIVehicles.erase(from.ActiveAIVehicles.begin() + recordIndex);
  --from.TotalActiveAIVehicles;
  AIVehicleLaneData moved(old.VehicleID, 0.0f, old.VehicleSpeed);
  target.ActiveAIVehicles.push_back(moved);
  ++target.TotalActiveAIVehicles;
}

Blockage TrafficLaneManager::IsVehicleInProgress(Lane& SelectedLane, float MinProgress, int CalculationMode,
                                                  float DistanceMultiplier) {
  // Looks for something in the stretch of one gap, times the multiplier, beyond MinProgress, and
  // notes who it is in lastBlocker_. Lengths are turned into shares of the lane.
  const float gap = DistanceBetweenVehicles / InfoOf(SelectedLane).length;
  const float D = gap * DistanceMultiplier;
  // The small offset keeps the asking car, whose own record lies at exactly MinProgress, from
  // blocking itself. With a gap of 10 on a lane of 100, a car at 0.3 checks from 0.301 to 0.401.
  const float s = MinProgress + 0.001f;
  const float e = s + D;
  for (const AIVehicleLaneData& rec : SelectedLane.ActiveAIVehicles) {
    if (rec.VehicleProgress < s || rec.VehicleProgress > e) continue;
    // A car knocked off the lane no longer stands in the way, though its record is still here.
    if (!CarObjects[rec.VehicleID].IsOnRoad) continue;
    lastBlocker_ = rec.VehicleID;
    return rec.LastBlockageReason == Blockage::Player ? Blockage::Player : Blockage::AI;
  }
  // Levels 2 and 3 stop here: they heed cars on their own lane and ignore successors, the player
  // and the mission vehicle.
  if (CalculationMode > 1) return Blockage::None;

  // Once the stretch reaches the lane's end, the first half gap of each successor counts too,
  // whichever one the car will later take.
  if (s >= 1.0f - D && SelectedLane.JointLaneCount > 0) {
    for (const JointLaneData& joint : SelectedLane.JointLanes) {
      Lane* next = GetLane(joint);
      if (!next) continue;
      const float half = DistanceBetweenVehicles / InfoOf(*next).length * 0.5f;
      for (const AIVehicleLaneData& rec : next->ActiveAIVehicles)
        if (rec.VehicleProgress <= half) {
          lastBlocker_ = rec.VehicleID;
          return rec.LastBlockageReason == Blockage::Player ? Blockage::Player : Blockage::AI;
        }
    }
  }
  // The player and the mission vehicle, taken on this lane's side of the
  // seam; each blocks the stretch when it stands inside it. Only the nearest
  // cars (detail 0) look for the player. The mission vehicle is a solid body
  // driving among the traffic, and the cars of detail 1 have solid bodies
  // too: they look for it as well, and queue behind it instead of driving
  // through it.
  const bool withPlayer = CalculationMode == 0;
  const bool hasA = CachedActiveAIVehicle != nullptr;
  if (!withPlayer && !hasA) return Blockage::None;
  LaneBezierHandler& curve = *SelectedLane.Bezier;
  const Vec3 P0 = curve.GetPosition(s, true);
  const Vec3 P1 = curve.GetPosition(e, true);
  const Vec2 flatP0 = GetVector2NoY(P0), flatP1 = GetVector2NoY(P1);
  const Quat R0 = curve.GetDirection(s), R1 = curve.GetDirection(e);
  const Vec2 F0 = FlatForward(R0), F1 = FlatForward(R1);
  auto inStretch = [&](const Vec3& position) {
    const Vec2 X = flatP0 + GetVector2NoY(WrappedDelta(position, P0));
    // Inside means ahead of the start along its direction, behind the end along its direction, and
    // within the width at one of the two.
    return Vec2::Dot(F0, Normalised(X - flatP0)) >= 0.0f && Vec2::Dot(-F1, Normalised(X - flatP1)) >= 0.0f &&
           IsWithinLeftRight(R0, R1, LaneWidth, X, flatP0, flatP1);
  };
  if (!(withPlayer && inStretch(CachedPlayerPosition)) && !(hasA && inStretch(CachedActiveAIPosition)))
    return Blockage::None;
  lastBlocker_ = kPlayerBlocker;
  return Blockage::Player;
}

bool TrafficLaneManager::IsWithinLeftRight(Quat StartDirection, Quat EndDirection, float InLaneWidth,
                                           Vec2 FlatPlayerPosition, Vec2 StartCenter, Vec2 EndCenter) const {
  // Tests against two edges, InLaneWidth to the left and right of the centre, so the strip is
  // twice that wide: a width of 3 covers -3 to 3.
  auto inside = [&](const Quat& direction, Vec2 centre) {
    const Vec2 r = FlatRight(direction);
    const Vec2 a = Normalised(FlatPlayerPosition - (centre - r * InLaneWidth));
    const Vec2 b = Normalised(FlatPlayerPosition - (centre + r * InLaneWidth));
    return Vec2::Dot(r, a) >= 0.0f && Vec2::Dot(-r, b) >= 0.0f;
  };
  // One end is enough, because on a bend a position can lie in line with one end of the stretch
  // and beside the other.
  return inside(StartDirection, StartCenter) || inside(EndDirection, EndCenter);
}

bool TrafficLaneManager::MissionVehicleBehind(const Lane& NewLane) const {
  // Junctions near the mission vehicle are kept clear of cars that could
  // cross its way; the car it follows down the street into the junction (the
  // car waits at the lane's start) is no such car, and held there it would
  // hold the mission vehicle up for ever.
  if (!NewLane.StartLane || !NewLane.Bezier) return false;
  const Vec2 forward = FlatForward(NewLane.Bezier->GetDirection(0.0f));
  const Vec2 behind = GetVector2NoY(WrappedDelta(CachedActiveAIPosition, NewLane.StartLane->Position()));
  const float along = Vec2::Dot(behind, forward);
  // The size of the cross product is the sideways offset. With the lane heading along +z and the
  // vehicle 2 to the side and 10 back, along is -10 and across is 2, so it counts as following.
  const float across = std::fabs(behind.x * forward.y - behind.y * forward.x);
  return along < -1.0f && across < 6.0f;
}

bool TrafficLaneManager::CanJoinLane(Lane& NewLane, AIVehicleLaneData& CurVehicleLaneData, float CarDistance,
                                     bool IsRoadChange) {
  // Cleared first, so that a refusal that names nobody does not leave the blocker of an earlier
  // call behind.
  lastBlocker_ = kNoBlocker;
  if (!IsRoadChange)
    return IsVehicleInProgress(NewLane, CurVehicleLaneData.VehicleProgress - 2.0f * CarDistance,
                               CurVehicleLaneData.CalculationMode, 1.0f) == Blockage::None;
  Road& road = ActiveMapTrafficData->RoadData[NewLane.RoadID];
  if (road.RoadClosed) return false;
  // The stretch starts just before 0, so a car that has only now entered the
  // lane (progress exactly 0) keeps the next one out.
  constexpr float kFromLaneStart = -0.0011f;
  // Asks at level 0 whatever the car's own level, so the player, the mission vehicle and the start
  // of the following lanes are taken into account.
  if (road.IntersectionID < 0) return IsVehicleInProgress(NewLane, kFromLaneStart, 0, 1.0f) == Blockage::None;

  if (CachedActiveAIVehicle && NewLane.StartLane &&
      WrappedSqrDistance(NewLane.StartLane->Position(), CachedActiveAIPosition) <= 100.0f * 100.0f &&
      !MissionVehicleBehind(NewLane)) {
    lastBlocker_ = kPlayerBlocker;
    return false;
  }
  // A record anywhere in the lane counts, whatever its progress: a junction lane is either empty
  // or taken.
  auto holdsCar = [&](const Lane& lane) {
    if (lane.ActiveAIVehicles.empty()) return false;
    lastBlocker_ = lane.ActiveAIVehicles.front().VehicleID;
    return true;
  };
  // Two cars never enter one junction lane nose to tail.
  if (IsVehicleInProgress(NewLane, kFromLaneStart, 3, 1.0f) != Blockage::None) return false;
  // Lanes that end in the same exit lane exclude each other like crossing ones.
  for (int other : InfoOf(NewLane).mergingLanes)
    if (holdsCar(road.Lanes[other])) return false;
  // Such a lane needs the junction empty, apart from lanes marked DontWaitForThisLane. Plain lanes
  // in turn wait for cars on lanes of this kind, so the two exclude each other, while two plain
  // lanes that do not merge can be used together.
  if (NewLane.WaitForClearIntersection) {
    for (const Lane& other : road.Lanes)
      if (&other != &NewLane && !other.DontWaitForThisLane && holdsCar(other)) return false;
    return true;
  }
  if (NewLane.DontWaitForThisLane) return true;
  for (const Lane& other : road.Lanes)
    if (other.WaitForClearIntersection && holdsCar(other)) return false;
  return true;
}

void TrafficLaneManager::AlignToRoad(CarData& CurCarData, Lane& CurLane, AIVehicleLaneData& CurVehicleLaneData,
                                     Vec3 WantedVehiclePosition, float DeltaTime, bool ForceRaycast) {
  const int mode = CurVehicleLaneData.CalculationMode;
  if (mode > 2) {
    CurCarData.LastTargetPosition = WantedVehiclePosition;
    return;
  }
  // The lane's coordinates are moved to the copy of the map nearest the player, so a car across
  // the seam is drawn next to them.
  const Vec3 wanted = NearPlayer(WantedVehiclePosition);
  CurCarData.LastYBezierPos = wanted.y;
  engine::Transform& transform = CurCarData.VehicleObj->transform();

  const float targetYaw = YawOf(CurLane.Bezier->GetDirection(CurVehicleLaneData.VehicleProgress));
  const float currentYaw = YawOf(transform.Rotation());
  const float delta = DeltaAngle(currentYaw, targetYaw);
  // The share of the remaining turn made in this step: 0.2 at a step of 0.02 s.
  const float k = engine::Clamp01(DeltaTime * 10.0f);

  bool cast;
  const float since = CurCarData.TimeSinceLastValidRaycast;
  // After a hit the wait grows with the level: at a steady frame rate level 0 casts every second
  // frame, level 1 every third and level 2 every fourth at the earliest. The budget can put off
  // levels 1 and 2 until six frames' worth of time has passed.
  if (ForceRaycast)
    cast = true;
  else if (since < static_cast<float>(mode + 1) * DeltaTime)
    cast = false;
  else
    cast = mode == 0 || RaycastsThisFrame < MaxRaycastsPerFrame || since > 6.0f * DeltaTime;

  const float follow = engine::Clamp01(DeltaTime * 30.0f);
  Vec3 up;
  float y;
  engine::RaycastHit hit;
  bool found = false;
  if (cast) {
    ++RaycastsThisFrame;
    // Reaches from 10 above the curve to 20 below it, so a deck more than 10 above the lane is not
    // taken for its road.
    found = physics_ && physics_->Raycast(wanted + Vec3::Up() * 10.0f, Vec3::Down(), hit, 30.0f, RoadLayer,
                                          engine::QueryTriggers::Ignore);
  }
  if (found) {
    up = hit.normal;
    // A forced alignment takes the height at once. Otherwise a share of the difference is closed,
    // 0.6 at a step of 0.02 s, which softens kerbs and seams between surfaces.
    y = ForceRaycast ? hit.point.y : CurCarData.LastYPoint + (hit.point.y - CurCarData.LastYPoint) * follow;
    CurCarData.TimeSinceLastValidRaycast = 0.0f;
    CurCarData.RaycastUpVector = hit.normal;
    CurCarData.LastYPoint = y;
    CurCarData.RaycastYPoint = hit.point.y;
  } else {
    // Covers both no ray and a ray that missed. The car keeps its last tilt and glides on towards
    // the last height found, and the growing time makes a new ray due.
    CurCarData.TimeSinceLastValidRaycast += DeltaTime;
    up = CurCarData.RaycastUpVector;
    CurCarData.LastYPoint += (CurCarData.RaycastYPoint - CurCarData.LastYPoint) * follow;
    y = CurCarData.LastYPoint;
  }
  // A normal of no length has no direction to tilt towards, so the car is set upright.
  if (up.LengthSquared() < 1e-6f) up = Vec3::Up();
  const float yaw = currentYaw + k * delta;
  // The heading is applied first and the tilt after it, so the car follows the slope without
  // losing its direction.
  transform.SetRotation(Quat::FromToRotation(Vec3::Up(), up) * Quat::Euler(0.0f, yaw, 0.0f));

  // For looks only, hence just at level 0: one turn per second at speed 1.
  if (mode == 0)
    for (engine::Transform* wheel : CurCarData.Wheels)
      wheel->Rotate(Vec3::Right(), DeltaTime * 360.0f * CurCarData.Speed, engine::Space::Self);

  // Only the height is smoothed here. Sideways and forward motion is smoothed by RunPhysicsPass,
  // which moves the body towards this point.
  CurCarData.LastTargetPosition = {wanted.x, y, wanted.z};
}

// ---------------------------------------------------------------- the game's view

TrafficLaneManager::TrafficSummary TrafficLaneManager::GetTrafficSummary() const {
  TrafficSummary s;
  s.cars = static_cast<int>(CarObjects.size());
  // A car is held up by the player when the chain of cars it waits behind ends at the player.
  auto held = [&](int id) {
    // The limit ends chains that run in a circle. If A waits for B and B for A, the walk stops
    // after 64 hops on a car id and yields false, so both can count as stuck.
    for (int hops = 0; hops < 64 && id >= 0 && id < static_cast<int>(CarObjects.size()); ++hops) {
      const CarData& car = CarObjects[id];
      // A chain that ends at a car knocked off the road is excused too, like one that ends at the
      // player.
      if (car.HeldByPlayer || !car.IsOnRoad) return true;
      id = car.BlockedBy;
    }
    // Waiting for a closed road is the mission's doing, as is waiting for its vehicle.
    return id == kPlayerBlocker || id == kClosedBlocker;
  };
  if (!ActiveMapTrafficData) return s;
  for (const Road& road : ActiveMapTrafficData->RoadData)
    for (const Lane& lane : road.Lanes)
      for (const AIVehicleLaneData& rec : lane.ActiveAIVehicles) {
        const CarData& car = CarObjects[rec.VehicleID];
        if (car.IsOnRoad && rec.VehicleSpeed > 0.0f) {
          ++s.moving;
          continue;
        }
        // Cars off the road are counted here even while their bodies move, but the test below
        // keeps them out of stuck.
        ++s.stopped;
        s.longest_stop_s = std::max(s.longest_stop_s, car.StoppedSeconds);
        if (car.IsOnRoad && car.StoppedSeconds > StuckSeconds && !held(rec.VehicleID)) ++s.stuck;
      }
  return s;
}

std::string TrafficLaneManager::TrafficSummaryJson() const {
  const TrafficSummary s = GetTrafficSummary();
  // Large enough for the longest result: 57 characters of fixed text, up to 11 for each of the
  // four ints and 41 for the largest float make 142.
  char text[160];
  std::snprintf(text, sizeof text, "{\"cars\":%d,\"moving\":%d,\"stopped\":%d,\"longest_stop_s\":%.1f,\"stuck\":%d}",
                s.cars, s.moving, s.stopped, s.longest_stop_s, s.stuck);
  return text;
}
