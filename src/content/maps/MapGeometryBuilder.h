// MapGeometryBuilder: the meshes of a city, built from primitives — road
// surfaces with their markings, junction plates and bridge decks (the
// drivable surface, also what the navigation mesh is baked from), pavements,
// parks and plazas, buildings, trees, street lamps (their heads in a glowing
// mesh of their own), the ground, the water and its bed. Static geometry is
// merged into a grid of chunks so the renderer draws a few dozen meshes, and
// can leave out the chunks past the fog and the far chunks' small things.
#pragma once

#include <vector>

#include "content/maps/CityData.h"
#include "engine/render/Mesh.h"

namespace content {

struct MapGeometry {
  static constexpr int kChunksPerSide = 16;
  struct Chunk {
    int x = 0, z = 0;      // chunk indices
    engine::Mesh roads;    // drivable, tagged as street, on the road layer
    engine::Mesh solid;    // everything else that stands
    // The small things among them (trees, lamp posts): drawn on the detail
    // layer, which the main camera stops drawing sooner; solid like the rest.
    engine::Mesh detail;
    engine::Mesh glow;     // lamp heads
  };
  std::vector<Chunk> chunks;  // kChunksPerSide squared, row-major by z then x
  // What the city's colliders are made of: a coarser grid than the drawn
  // chunks (each holds a two-by-two block of them), so the physics world
  // holds a few large meshes; positions and triangles only, in the order
  // the parts were laid, so the same city always collides the same way.
  static constexpr int kSolidChunksPerSide = 8;
  struct SolidChunk {
    int x = 0, z = 0;
    engine::Mesh roads;  // the drivable surfaces, their markings
    engine::Mesh solid;  // everything else that stands, small things too
  };
  std::vector<SolidChunk> solidChunks;  // kSolidChunksPerSide squared, row-major by z then x
  engine::Mesh ground;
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
