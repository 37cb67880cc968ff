// TrafficLaneManager: the one traffic controller of a running game. It holds
// the lane network of every map (roads of lanes, each lane a curve with its
// successor addresses and the cars on it — the records the map scenes fill
// when they are built), spawns civilian cars onto random lanes, moves every
// car along its lane each frame, gives each car a detail level by its
// distance to the player (near cars are aligned to the road and chased by
// their kinematic bodies each physics step, far cars are parked below the
// map), keeps a small pool of spark effects and empties the map again.
//
// The maps wrap at their edges: every distance here is measured with the
// wrapped difference (MapTrafficData::MapSize), and a car near the player
// across the seam is drawn on the player's side of it.
//
// Cars are pooled per template: a despawned car is parked and put aside, and
// the next spawn of that template takes it back instead of building a new one.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/audio/AudioClip.h"

namespace engine {
class AudioSource;
class GameObject;
class ParticleSystem;
class PhysicsSystem;
class RigidBody;
class Transform;
}  // namespace engine
class AICarHandler;
class LaneBezierHandler;

class TrafficLaneManager : public engine::Component {
 public:
  // What blocks a car's stretch of lane ahead.
  enum class BlockageType { Player, AI, None };

  // Address of a successor lane: lane LaneID of road RoadID.
  struct JointLaneData {
    int RoadID = 0;
    int LaneID = 0;
  };

  // One car's place on its lane; held by exactly one lane at a time.
  struct AIVehicleLaneData {
    AIVehicleLaneData(int InVehicleID, float InVehicleProgress, float InSpeed)
        : VehicleID(InVehicleID), VehicleProgress(InVehicleProgress), VehicleSpeed(InSpeed) {}
    int VehicleID;
    float VehicleProgress;  // curve parameter, 0..1
    float VehicleSpeed;     // 1 = full speed
    int CalculationMode = 4;  // 4 = not yet classified
    float TimeUntilNextProgressCheck = 0.0f;
    float TimeUntilNextDistanceCheck = 0.0f;
    float TimeUntilHornCanBeUsedAgain = 0.0f;
    BlockageType LastBlockageReason = BlockageType::None;
  };

  struct Lane {
    engine::Transform* StartLane = nullptr;
    engine::Transform* EndLane = nullptr;
    LaneBezierHandler* Bezier = nullptr;  // progress 0 = start, 1 = end
    int JointLaneCount = 0;               // equals JointLanes.size()
    int RoadID = 0;
    // Junction lane that may only be entered while the other lanes of its road are empty.
    bool WaitForClearIntersection = false;
    // Junction lane that never waits and that the waiting rule of the others ignores.
    bool DontWaitForThisLane = false;
    std::vector<JointLaneData> JointLanes;
    int TotalActiveAIVehicles = 0;  // equals ActiveAIVehicles.size()
    int TotalInactiveAIVehicles = 0;
    std::vector<AIVehicleLaneData> ActiveAIVehicles;
  };

  struct Road {
    engine::GameObject* RoadObj = nullptr;
    int LaneCount = 0;  // equals Lanes.size()
    // The junction this road's lanes cross; -1 for an ordinary road.
    int IntersectionID = -1;
    bool RoadClosed = false;
    std::vector<Lane> Lanes;
  };

  struct MapTrafficData {
    int RoadCount = 0;  // equals RoadData.size()
    std::vector<Road> RoadData;
    // Side of the square the map wraps at; 0 = the map does not wrap.
    float MapSize = 0.0f;
  };

  // A spawned car, or (in CarTemplates) a kind of car to spawn.
  struct CarData {
    CarData() = default;
    CarData(engine::GameObject* InObj, std::vector<engine::Transform*> InWheels, engine::AudioSource* InHornAudio,
            engine::RigidBody* InRigidbody, AICarHandler* InCarHandler)
        : VehicleObj(InObj),
          VehicleRigidbody(InRigidbody),
          Wheels(std::move(InWheels)),
          HornAudio(InHornAudio),
          CarHandler(InCarHandler) {}
    engine::GameObject* VehicleObj = nullptr;
    engine::RigidBody* VehicleRigidbody = nullptr;
    std::vector<engine::Transform*> Wheels;
    engine::AudioSource* HornAudio = nullptr;
    float Speed = 0.0f;  // mirror of the lane record's speed
    float TimeSinceLastValidRaycast = 0.0f;
    // Road normal of the last hit; up until a ray finds the road, so a car
    // parked on the chord of a curve never gets a zero up axis.
    engine::Vec3 RaycastUpVector = engine::Vec3::Up();
    float LastYPoint = 0.0f;
    float RaycastYPoint = 0.0f;
    float LastYBezierPos = 0.0f;
    engine::Vec3 LastTargetPosition;
    AICarHandler* CarHandler = nullptr;
    bool IsOnRoad = true;

    // ---- templates ----
    engine::Template VehicleTemplate;  // builds one car of this kind
    // Buses and trucks: the kinds a mission may keep off the streets.
    bool IsLargeVehicle = false;
    std::string KindName;

    // ---- spawned cars ----
    int TemplateID = -1;      // the template it was made from (its pool)
    float HornPitch = 1.0f;   // each car's horn sits a little higher or lower
    float StoppedSeconds = 0.0f;  // how long its speed has been 0
    bool HeldByPlayer = false;    // the player or the mission vehicle held it up last
    int BlockedBy = -1;           // the car it waits behind (a VehicleID), or -1
  };

  // A spark effect of the pool.
  struct SparkData {
    SparkData(engine::GameObject* InObj);
    engine::GameObject* Obj = nullptr;
    engine::ParticleSystem* Particle = nullptr;
  };

  // Counts for the game's state dump.
  struct TrafficSummary {
    int cars = 0;
    int moving = 0;
    int stopped = 0;
    float longest_stop_s = 0.0f;
    // Stopped for over StuckSeconds without the player's (or the mission) vehicle holding them up.
    int stuck = 0;
  };

  static TrafficLaneManager* Instance;

  // ---- fields ----
  bool CarsStopWhenHit = true;
  int MapCount = 0;
  std::vector<MapTrafficData> TrafficData;
  std::vector<CarData> CarTemplates;
  // The spawned cars. A deque, so that appending keeps the entries in place
  // (each car's AICarHandler points at its own).
  std::deque<CarData> CarObjects;
  int TotalAIVehicles = 0;  // cars spawned since the last despawn; equals CarObjects.size()
  float DistanceBetweenVehicles = 15.0f;
  engine::Vec3 CachedPlayerPosition;
  engine::Vec3 CachedActiveAIPosition;
  engine::LayerMask RoadLayer = 0, PlayerLayer = 0, AILayer = 0, DynamicAILayer = 0;
  engine::Template HitParticle;  // spark effect
  engine::AudioSource* HitSource = nullptr;
  engine::AudioClipPtr HitSound, SmallHitSound;
  std::vector<SparkData> SparkPool;
  int SparkID = 0;
  int SparkPoolSize = 5;
  int CachedGraphicsTier = 3;
  int CachedActiveMap = -1;
  engine::Transform* CachedActiveVehicle = nullptr;
  engine::Transform* CachedActiveAIVehicle = nullptr;
  MapTrafficData* ActiveMapTrafficData = nullptr;
  int RaycastsThisFrame = 0;
  int MaxRaycastsPerFrame = 0;
  float LaneWidth = 2.0f;
  // A car stopped this long (seconds) without the player holding it up counts as stuck.
  float StuckSeconds = 60.0f;

  // ---- operations ----
  void SetActiveMap(int MapID);
  // -1 chooses at random. A call may spawn nothing.
  void SpawnRandomTrafficVehicle(int ForceRoad, int ForceLane);
  // A car at that point of an ordinary lane (for set pieces: missions, tests),
  // whoever is near, if the lane has room there. Its VehicleID, or -1.
  int SpawnTrafficVehicleAt(int RoadID, int LaneID, float Progress);
  void DespawnAllTraffic();
  void SetActiveVehicle(engine::Transform* Vehicle);
  void SetActiveAIVehicle(engine::Transform* Vehicle);
  void CloseRoad(int RoadID);
  void CloseIntersection(int IntersectionID);
  void ResetAllClosedRoads();
  void ActivateSparkAt(engine::Vec3 InPos);
  void CreateSparkPool();
  // Classifies one car by its distance to the player; configures its body and
  // returns the seconds until the next classification.
  float UpdateAICalculationMode(AIVehicleLaneData& LaneData, Lane& CurLane, engine::Vec3 Position);
  // The template may not be spawned while the active mission excludes it.
  bool IsCarBlacklisted(int TemplateId) const;

  // ---- the movement step ----
  void UpdateAIMovement(Road& CurRoad, float DeltaTime);
  BlockageType IsVehicleInProgress(Lane& SelectedLane, float MinProgress, int CalculationMode,
                                   float DistanceMultiplier);
  bool CanJoinLane(Lane& NewLane, AIVehicleLaneData& CurVehicleLaneData, float CarDistance, bool IsRoadChange);
  // The mission vehicle comes down the street behind the start of `NewLane` (in line with it).
  bool MissionVehicleBehind(const Lane& NewLane) const;
  bool IsWithinLeftRight(engine::Quat StartDirection, engine::Quat EndDirection, float LaneWidth,
                         engine::Vec2 FlatPlayerPosition, engine::Vec2 StartCenter, engine::Vec2 EndCenter) const;
  // Null for an address that names no lane of the active map (a data fault).
  Lane* GetLane(const JointLaneData& Joint);
  void AlignToRoad(CarData& CurCarData, Lane& CurLane, AIVehicleLaneData& CurVehicleLaneData,
                   engine::Vec3 WantedVehiclePosition, float DeltaTime, bool ForceRaycast);
  static engine::Vec2 GetVector2NoY(engine::Vec3 a) { return {a.x, a.z}; }
  static engine::Vec3 GetVector3CustomY(engine::Vec2 b, float h) { return {b.x, h, b.y}; }

  // ---- wrap-around ----
  // a − b on the active map, x and z wrapped into half a map either way.
  engine::Vec3 WrappedDelta(const engine::Vec3& a, const engine::Vec3& b) const;
  float WrappedSqrDistance(const engine::Vec3& a, const engine::Vec3& b) const;
  // `p` moved by whole map sizes to the copy nearest the player.
  engine::Vec3 NearPlayer(const engine::Vec3& p) const;

  // ---- the game's view ----
  TrafficSummary GetTrafficSummary() const;
  // The summary as a JSON object: {"cars":…,"moving":…,"stopped":…,"longest_stop_s":…,"stuck":…}.
  std::string TrafficSummaryJson() const;
  // Cars kept for reuse (parked, inactive or about to be).
  int PooledCarCount() const;

  // ---- the two passes, for tests and benchmarks (Update and FixedUpdate call them) ----
  void RunFramePass(float DeltaTime);
  void RunPhysicsPass(float StepTime);

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kUpdate | kFixedUpdate; }

 private:
  struct LaneInfo {
    float length = 1.0f;  // metres, never below kMinLaneLength
    float gap = 0.0f;     // DistanceBetweenVehicles in progress units of this lane
    // Other junction lanes of the same road that end in a lane this one ends in.
    std::vector<int> mergingLanes;
    // Every way on from here runs into a closed road: no car is sent here.
    bool intoClosed = false;
  };
  bool CanRun() const;
  LaneInfo& InfoOf(const Lane& lane);
  void BuildLaneInfo();
  void RecomputeRaycastBudget();
  void MarkLanesIntoClosedRoads();
  int PickTemplate();
  int PlaceCar(Lane& lane, float progress);
  CarData* MakeCar(int templateId, const engine::Vec3& at, const engine::Quat& rotation);
  void ParkCar(CarData& car);
  void MoveToLane(Lane& from, int recordIndex, Lane& target);

  // Who the last stretch or entry test found in the way: a VehicleID, -1 no one, -2 the player.
  int lastBlocker_ = -1;
  bool loggedAllExcluded_ = false;
  float mapSize_ = 0.0f;
  std::vector<std::vector<LaneInfo>> laneInfo_;  // [road][lane] of the active map
  std::vector<std::vector<CarData>> pool_;       // parked cars per template id
  int pendingDeactivations_ = 0;                 // pooled cars still active, switched off a few per frame
  engine::PhysicsSystem* physics_ = nullptr;
};
