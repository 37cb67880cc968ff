// MeshBuilder: makes the primitive shapes every model of the game is built
// from, in code. Each returns a Mesh with normals, uvs and (when a colour is
// given) vertex colours; shapes are centred on the origin unless said
// otherwise, and can be combined with Mesh::Append into one mesh per model.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshBuilder {
 public:
  // An axis-aligned box of the given size centred on `center`.
  static Mesh Box(const Vec3& size, const Vec3& center = Vec3::Zero(), const Color& color = Color::White());
  // A cylinder along Y, from y = -height/2 to +height/2, with caps.
  static Mesh Cylinder(float radius, float height, int segments = 16, const Color& color = Color::White());
  // A cone/frustum along Y (radiusBottom at -height/2, radiusTop at +height/2).
  static Mesh Cone(float radiusBottom, float radiusTop, float height, int segments = 16,
                   const Color& color = Color::White());
  static Mesh Sphere(float radius, int segments = 16, int rings = 12, const Color& color = Color::White());
  // A capsule along Y of total height `height` (at least 2 * radius).
  static Mesh Capsule(float radius, float height, int segments = 16, const Color& color = Color::White());
  // A flat rectangle in the XZ plane facing +Y, `tiles` texture repeats.
  static Mesh Plane(float width, float depth, const Color& color = Color::White(), float tilesU = 1,
                    float tilesV = 1);
  // A torus in the XZ plane (wheels, rings).
  static Mesh Torus(float radius, float tubeRadius, int segments = 24, int sides = 12,
                    const Color& color = Color::White());
  // A prism: the polygon (in the XZ plane, counter-clockwise seen from above)
  // extruded upwards from y = 0 to y = height, with top and bottom caps.
  // Concave polygons are allowed (ear clipping).
  static Mesh Extrude(const std::vector<Vec2>& polygon, float height, const Color& color = Color::White());
  // A strip along a polyline in the XZ plane at the points' heights, `width`
  // wide (roads, lane lines, skid marks), uv.v running along the length.
  static Mesh Ribbon(const std::vector<Vec3>& points, float width, const Color& color = Color::White());
};

}  // namespace engine
