// LaneLines: a mesh that draws a map's lane network as coloured lines just
// above the road, for checking the data by eye. Ordinary lanes take a colour
// per road; junction lanes are red when they wait for a clear junction,
// green when they never wait, yellow otherwise; a small arrow head marks
// every lane's end, so the direction of travel shows.
#pragma once

#include "engine/render/Mesh.h"
#include "traffic/TrafficLaneManager.h"

namespace content {

class LaneLines {
 public:
  static engine::Color ColourOf(const TrafficLaneManager::Road& road, const TrafficLaneManager::Lane& lane);
  static engine::Mesh Build(const TrafficLaneManager::MapTrafficData& data, float height = 0.35f, float width = 0.4f);
};

}  // namespace content
