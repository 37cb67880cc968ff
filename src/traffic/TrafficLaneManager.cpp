#include "traffic/TrafficLaneManager.h"

#include "missions/MissionManager.h"

TrafficLaneManager* TrafficLaneManager::Instance = nullptr;

TrafficLaneManager::SparkData::SparkData(engine::GameObject* InObj) : Obj(InObj) {}

void TrafficLaneManager::Awake() {
  if (!Instance) Instance = this;
}

void TrafficLaneManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void TrafficLaneManager::Start() {}
void TrafficLaneManager::Update() {}
void TrafficLaneManager::FixedUpdate() {}

void TrafficLaneManager::SetActiveMap(int MapID) {
  CachedActiveMap = MapID;
  ActiveMapTrafficData =
      MapID >= 0 && MapID < static_cast<int>(TrafficData.size()) ? &TrafficData[static_cast<size_t>(MapID)] : nullptr;
}

void TrafficLaneManager::SpawnRandomTrafficVehicle(int ForceRoad, int ForceLane) {}
void TrafficLaneManager::DespawnAllTraffic() {}
void TrafficLaneManager::SetActiveVehicle(engine::Transform* Vehicle) { CachedActiveVehicle = Vehicle; }
void TrafficLaneManager::SetActiveAIVehicle(engine::Transform* Vehicle) { CachedActiveAIVehicle = Vehicle; }
void TrafficLaneManager::CloseRoad(int RoadID) {}
void TrafficLaneManager::CloseIntersection(int IntersectionID) {}
void TrafficLaneManager::ResetAllClosedRoads() {}
void TrafficLaneManager::ActivateSparkAt(engine::Vec3 InPos) {}
void TrafficLaneManager::CreateSparkPool() {}

bool TrafficLaneManager::IsCarBlacklisted(int TemplateId) const {
  return MissionManager::Instance && MissionManager::Instance->IsCarBlacklisted(TemplateId);
}

float TrafficLaneManager::UpdateAICalculationMode(AIVehicleLaneData& LaneData, Lane& CurLane, engine::Vec3 Position) {
  return 0.0f;
}

void TrafficLaneManager::UpdateAIMovement(Road& CurRoad, float DeltaTime) {}

TrafficLaneManager::BlockageType TrafficLaneManager::IsVehicleInProgress(Lane& SelectedLane, float MinProgress,
                                                                         int CalculationMode,
                                                                         float DistanceMultiplier) {
  return BlockageType::None;
}

bool TrafficLaneManager::CanJoinLane(Lane& NewLane, AIVehicleLaneData& CurVehicleLaneData, float CarDistance,
                                     bool IsRoadChange) {
  return false;
}

bool TrafficLaneManager::IsWithinLeftRight(engine::Quat StartDirection, engine::Quat EndDirection, float LaneWidth,
                                           engine::Vec2 FlatPlayerPosition, engine::Vec2 StartCenter,
                                           engine::Vec2 EndCenter) {
  return false;
}

TrafficLaneManager::Lane* TrafficLaneManager::GetLane(const JointLaneData& Joint) { return nullptr; }

void TrafficLaneManager::AlignToRoad(CarData& CurCarData, Lane& CurLane, AIVehicleLaneData& CurVehicleLaneData,
                                     engine::Vec3 WantedVehiclePosition, float DeltaTime, bool ForceRaycast) {}
