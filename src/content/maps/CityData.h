// CityData: everything the city generator decides about one map, as plain
// records with no scene objects — the traffic lane network (roads of lanes
// with their curves, flags and successors), the street layout, blocks,
// buildings, parks, water, props, lamps and the free-ride spawn. The map
// scene builder turns it into objects; tests and tools read it directly.
// Positions are world metres; the map is the square [-MapSize/2, MapSize/2)
// on x and z and wraps at its edges.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace content {

inline constexpr float kMapSize = 4496.0f;

struct LaneAddress {
  int road = 0;
  int lane = 0;
  bool operator==(const LaneAddress&) const = default;
};

struct LaneSpec {
  // Start, two control points, end; with controls == 0 only 0 and 3 matter.
  std::array<engine::Vec3, 4> points{};
  int controls = 0;  // 0 (straight) or 2 (cubic)
  bool waitForClearIntersection = false;
  bool dontWaitForThisLane = false;
  std::vector<LaneAddress> successors;
};

struct RoadSpec {
  std::string name;
  int intersectionId = -1;  // -1: an ordinary road
  std::vector<LaneSpec> lanes;
};

enum class StreetKind { Avenue, Street };

// One street between two grid junctions, as a sampled centreline.
struct StreetSpec {
  StreetKind kind = StreetKind::Street;
  std::vector<engine::Vec3> centreline;  // unwrapped: may run past an edge
  float width = 10.0f;
  bool hasTraffic = false;
  bool curved = false;
};

struct JunctionSpec {
  engine::Vec3 position;
  int id = 0;        // row-major grid index: the intersection id of its lanes
  int ways = 0;      // streets meeting here (2 = a bend or a straight run)
  float size = 10.0f;  // side of the square plate
  bool hasTraffic = false;
};

enum class BlockKind { Buildings, Park, Plaza };

struct BlockSpec {
  engine::Vec2 min, max;  // footprint on x/z
  BlockKind kind = BlockKind::Buildings;
};

struct BuildingSpec {
  engine::Vec2 min, max;
  float height = 10.0f;
  engine::Color color;
  bool pitchedRoof = false;
};

struct TreeSpec {
  engine::Vec3 position;
  float height = 8.0f;
};

enum class PropKind { Cone, Barrier, Bin, Bench };

struct PropSpec {
  PropKind kind = PropKind::Cone;
  engine::Vec3 position;
  float yaw = 0.0f;  // degrees
};

struct LampSpec {
  engine::Vec3 position;
  float yaw = 0.0f;  // the arm points along this heading
};

// A band of water with its surface height; streets crossing it are bridges.
struct WaterSpec {
  engine::Vec2 min, max;
  float surface = -1.5f;
  float bed = -6.0f;
};

struct BridgeSpec {
  engine::Vec2 min, max;  // deck footprint
  bool alongX = true;     // the deck runs along x (else along z)
};

struct SpawnSpec {
  engine::Vec3 position;
  engine::Quat rotation;
  LaneAddress lane;
};

struct CityData {
  int mapId = 0;
  uint64_t seed = 0;
  float mapSize = kMapSize;
  int grid = 0;            // junctions per side
  float spacing = 0.0f;    // metres between neighbouring junctions
  std::vector<RoadSpec> roads;
  std::vector<StreetSpec> streets;
  std::vector<JunctionSpec> junctions;
  std::vector<BlockSpec> blocks;
  std::vector<BuildingSpec> buildings;
  std::vector<TreeSpec> trees;
  std::vector<PropSpec> props;
  std::vector<LampSpec> lamps;
  std::vector<WaterSpec> water;
  std::vector<BridgeSpec> bridges;
  SpawnSpec spawn;
  engine::Color groundColor;
  // Cars the game fills this map with.
  int trafficFill = 0;
};

}  // namespace content
