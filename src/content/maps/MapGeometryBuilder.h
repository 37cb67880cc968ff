// MapGeometryBuilder: the meshes of a city, built from primitives — road
// surfaces with their markings, junction plates and bridge decks (the
// drivable surface, also what the navigation mesh is baked from), pavements,
// parks and plazas, buildings, trees, street lamps (their heads in a glowing
// mesh of their own), the ground, the water and its bed. Static geometry is
// merged into a grid of chunks so the renderer draws a few dozen meshes.
#pragma once

#include <vector>

#include "content/maps/CityData.h"
#include "engine/render/Mesh.h"

namespace content {

struct MapGeometry {
  static constexpr int kChunksPerSide = 8;
  struct Chunk {
    int x = 0, z = 0;      // chunk indices
    engine::Mesh roads;    // drivable, tagged as street, on the road layer
    engine::Mesh solid;    // everything else that stands
    engine::Mesh glow;     // lamp heads
  };
  std::vector<Chunk> chunks;  // kChunksPerSide squared, row-major by z then x
  engine::Mesh ground;
  // The ground's slabs as solid boxes (centre, size) for its colliders: a
  // body that sinks into a box is pushed out of it, where a mesh's surface
  // lets one through at a long physics step and has nothing under it.
  struct Box {
    engine::Vec3 centre, size;
  };
  std::vector<Box> groundBoxes;
  engine::Mesh water;         // the surface
  // Road surfaces only, for the navigation bake: positions and triangles,
  // covering the whole square (pieces past an edge also appear one map size over).
  engine::Mesh drivable;
};

class MapGeometryBuilder {
 public:
  static MapGeometry Build(const CityData& city);
  // Only the drivable surface (what Build puts in `drivable`), for navigation bakes.
  static engine::Mesh Drivable(const CityData& city);
};

}  // namespace content
