// TrafficLaneManager: the one traffic controller of a running game. It owns
// the lane network of every map — per map a list of roads, each road a list
// of lanes, each lane a curve with its successor addresses and the cars on it,
// filled by the map scenes when they are built (the records point at scene
// objects of the map, which live as long as the map). It spawns civilian cars
// onto random lanes at level entry, moves every car along its lane each frame
// (queues, honks, junctions, lane changes) within a ray-cast budget, gives
// each car a detail level by its distance to the player, keeps a small pool
// of spark effects, and removes all cars when the level is left.
#pragma once

#include <deque>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace engine {
class AudioClip;
class AudioSource;
class GameObject;
class ParticleSystem;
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
  };

  // One spawned car (index = VehicleID) or one car template.
  struct CarData {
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
    float Speed = 0.0f;  // mirror of the lane record's VehicleSpeed
    float TimeSinceLastValidRaycast = 0.0f;
    engine::Vec3 RaycastUpVector;
    float LastYPoint = 0.0f;
    float RaycastYPoint = 0.0f;
    float LastYBezierPos = 0.0f;
    engine::Vec3 LastTargetPosition;
    AICarHandler* CarHandler = nullptr;
    bool IsOnRoad = true;  // false after the car was knocked off its lane
  };

  // One pooled spark effect.
  struct SparkData {
    explicit SparkData(engine::GameObject* InObj);  // finds and stops its particles
    engine::GameObject* Obj = nullptr;
    engine::ParticleSystem* Particle = nullptr;
  };

  static TrafficLaneManager* Instance;

  // ---- configuration (scene data) ----
  bool CarsStopWhenHit = true;
  int MapCount = 0;
  std::vector<MapTrafficData> TrafficData;  // per map id
  std::vector<CarData> CarTemplates;        // index = template id
  float DistanceBetweenVehicles = 15.0f;
  engine::LayerMask RoadLayer = 0;
  engine::LayerMask PlayerLayer = 0;
  engine::LayerMask AILayer = 0;
  engine::LayerMask DynamicAILayer = 0;
  engine::GameObject* HitParticle = nullptr;
  engine::AudioSource* HitSource = nullptr;
  engine::AudioClip* HitSound = nullptr;
  engine::AudioClip* SmallHitSound = nullptr;
  float LaneWidth = 2.0f;  // centre to edge

  // ---- state ----
  // The spawned cars. A deque, so that appending keeps the entries in place
  // (each car's AICarHandler points at its own).
  std::deque<CarData> CarObjects;
  int TotalAIVehicles = 0;          // equals CarObjects.size()
  engine::Vec3 CachedPlayerPosition;
  engine::Vec3 CachedActiveAIPosition;
  std::vector<SparkData> SparkPool;
  int SparkID = 0;
  int CachedGraphicsTier = 0;
  int CachedActiveMap = -1;  // -1 = none
  // Written by the vehicle manager (player) and the mission runtime (mission vehicle).
  engine::Transform* CachedActiveVehicle = nullptr;
  engine::Transform* CachedActiveAIVehicle = nullptr;
  MapTrafficData* ActiveMapTrafficData = nullptr;
  int RaycastsThisFrame = 0;
  int MaxRaycastsPerFrame = 0;

  // ---- operations ----
  void SetActiveMap(int MapID);
  // -1 chooses at random; a call may spawn nothing.
  void SpawnRandomTrafficVehicle(int ForceRoad, int ForceLane);
  void DespawnAllTraffic();
  void SetActiveVehicle(engine::Transform* Vehicle);
  void SetActiveAIVehicle(engine::Transform* Vehicle);
  void CloseRoad(int RoadID);
  void CloseIntersection(int IntersectionID);
  void ResetAllClosedRoads();
  void ActivateSparkAt(engine::Vec3 InPos);
  void CreateSparkPool();
  // The template may not be spawned while the active mission excludes it.
  bool IsCarBlacklisted(int TemplateId) const;
  float UpdateAICalculationMode(AIVehicleLaneData& LaneData, Lane& CurLane, engine::Vec3 Position);

  // ---- the movement step ----
  void UpdateAIMovement(Road& CurRoad, float DeltaTime);
  BlockageType IsVehicleInProgress(Lane& SelectedLane, float MinProgress, int CalculationMode,
                                   float DistanceMultiplier);
  bool CanJoinLane(Lane& NewLane, AIVehicleLaneData& CurVehicleLaneData, float CarDistance, bool IsRoadChange);
  bool IsWithinLeftRight(engine::Quat StartDirection, engine::Quat EndDirection, float LaneWidth,
                         engine::Vec2 FlatPlayerPosition, engine::Vec2 StartCenter, engine::Vec2 EndCenter);
  Lane* GetLane(const JointLaneData& Joint);
  void AlignToRoad(CarData& CurCarData, Lane& CurLane, AIVehicleLaneData& CurVehicleLaneData,
                   engine::Vec3 WantedVehiclePosition, float DeltaTime, bool ForceRaycast);
  static engine::Vec2 GetVector2NoY(engine::Vec3 a) { return {a.x, a.z}; }
  static engine::Vec3 GetVector3CustomY(engine::Vec2 b, float h) { return {b.x, h, b.y}; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kUpdate | kFixedUpdate; }
};
