/*
 * Makes each road and lane of a generated city twice over: as scene objects under one "Traffic"
 * root, and as index-addressed records that point at those objects. Roads and lanes are taken in
 * the city's own order with none left out, so a successor's road and lane numbers index the
 * finished records directly. The links between lane curves come in a second pass, since a
 * successor may sit on a road the first pass has not reached yet. The records hold plain pointers
 * into the world, so they are of use only while its objects live.
 */
#include "content/maps/MapTrafficBuilder.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "traffic/LaneBezierHandler.h"

namespace content {

TrafficLaneManager::MapTrafficData MapTrafficBuilder::Build(engine::World& world, const CityData& city,
                                                            engine::Transform* parent) {
  using Data = TrafficLaneManager;
  Data::MapTrafficData data;
  engine::GameObject* root = world.CreateObject("Traffic", parent);
  for (size_t r = 0; r < city.roads.size(); ++r) {
    const RoadSpec& spec = city.roads[r];
    engine::GameObject* roadObj = world.CreateObject(spec.name, &root->transform());
    Data::Road road;
    road.RoadObj = roadObj;
    road.IntersectionID = spec.intersectionId;
    for (size_t l = 0; l < spec.lanes.size(); ++l) {
      const LaneSpec& laneSpec = spec.lanes[l];
      engine::GameObject* start = world.CreateObject("Lane " + std::to_string(l), &roadObj->transform());
      start->transform().SetPosition(laneSpec.points[0]);
      engine::GameObject* end = world.CreateObject("End", &start->transform());
      end->transform().SetPosition(laneSpec.points[3]);
      auto* curve = start->AddComponent<LaneBezierHandler>();
      curve->IsStartPoint = true;
      curve->EndPoint = &end->transform();
      // points[0] and points[3] are the ends, so controls may be at most 2; with 0 the loop adds
      // nothing and the lane has no control points.
      for (int c = 0; c < laneSpec.controls; ++c) {
        engine::GameObject* point = world.CreateObject("Bezier " + std::to_string(c), &start->transform());
        point->transform().SetPosition(laneSpec.points[1 + c]);
        curve->BezierPoints.push_back(&point->transform());
      }
      curve->IsIntersection = spec.intersectionId >= 0;
      curve->WaitForClearIntersection = laneSpec.waitForClearIntersection;
      curve->DontWaitForThisLane = laneSpec.dontWaitForThisLane;
      // Comes after the ends and control points are attached, because the headings and the length
      // are worked out from them.
      curve->PrepareLaneData();

      Data::Lane lane;
      lane.StartLane = &start->transform();
      lane.EndLane = &end->transform();
      lane.Bezier = curve;
      lane.RoadID = static_cast<int>(r);
      lane.WaitForClearIntersection = laneSpec.waitForClearIntersection;
      lane.DontWaitForThisLane = laneSpec.dontWaitForThisLane;
      for (const LaneAddress& s : laneSpec.successors) lane.JointLanes.push_back({s.road, s.lane});
      lane.JointLaneCount = static_cast<int>(lane.JointLanes.size());
      road.Lanes.push_back(std::move(lane));
    }
    road.LaneCount = static_cast<int>(road.Lanes.size());
    data.RoadData.push_back(std::move(road));
  }
  data.RoadCount = static_cast<int>(data.RoadData.size());
  data.MapSize = city.mapSize;
  // Authoring links, for the viewer and for anyone reading the lane objects alone.
  for (auto& road : data.RoadData)
    for (auto& lane : road.Lanes)
      for (const auto& j : lane.JointLanes)
        if (j.RoadID >= 0 && j.RoadID < data.RoadCount && j.LaneID >= 0 && j.LaneID < data.RoadData[j.RoadID].LaneCount)
          lane.Bezier->JointLanes.push_back(data.RoadData[j.RoadID].Lanes[j.LaneID].StartLane);
  // A successor address out of range gets no link on the curve but stays in the lane's record,
  // where MapValidator reports it.
  return data;
}

}  // namespace content
