// TrafficLaneManager: the one traffic controller of a running game. This
// header holds the lane-network records it owns — per map a list of roads,
// each road a list of lanes, each lane a curve with its successor addresses
// and the cars on it — which the map scenes fill when they are built. The
// records point at scene objects of the map, which live as long as the map.
#pragma once

#include <vector>

#include "engine/core/Component.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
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
};
