/*
 * Generates ready-to-draw meshes for simple solids, flat planes, extruded polygons and ribbons.
 * Each shape fills a Builder with vertices that already carry their final normals, then joins them
 * by index, and Finish() adds tangents and bounds and hands the mesh over. Vertices have to exist
 * before the triangles that use them, because the winding is worked out from their stored
 * positions and normals. Round shapes are stacked from rings, while the extrusion's caps come from
 * ear clipping.
 */
#include "engine/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Collects vertices and triangles. Every triangle is given in either order
// and turned so that it is clockwise seen from the side its vertex normals
// point to, which keeps each builder free of winding bookkeeping.
struct Builder {
  Mesh mesh;
  Color32 color;

  explicit Builder(const Color& c) : color(c) {}

  // Pushes to all four streams together, so each stays one per position, and returns the index to
  // use in Triangle and Quad.
  uint32_t Vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
    mesh.positions.push_back(p);
    mesh.normals.push_back(n);
    mesh.uvs.push_back(uv);
    mesh.colors.push_back(color);
    return static_cast<uint32_t>(mesh.positions.size() - 1);
  }

  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    const auto& p = mesh.positions;
    const Vec3 face = Vec3::Cross(p[b] - p[a], p[c] - p[a]);
    // The cross product is twice the triangle's area, so this squared limit drops areas below
    // about 5e-9.
    if (face.LengthSquared() < 1e-16f) return;  // degenerate (a pole of a sphere)
    const Vec3 n = Vec3(mesh.normals[a]) + Vec3(mesh.normals[b]) + Vec3(mesh.normals[c]);
    // Swapping two corners reverses the face. With a (0,0,0), b (1,0,0), c (0,0,1) and normals up,
    // the cross product is (0,-1,0) and the dot product negative, so the triangle is stored as a,
    // c, b.
    if (Vec3::Dot(face, n) < 0.0f) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  }

  // Split along a-c, and each half is tested on its own: where one edge shrinks to a point, one
  // triangle is dropped and the other stays.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // a-b-c-d around the edge
    Triangle(a, b, c);
    Triangle(a, c, d);
  }

  Mesh Finish() {
    // Tangents are derived from the positions, normals, uvs and indices, so this has to follow the
    // last triangle.
    mesh.RecalculateTangents();
    mesh.MarkChanged();
    // A member is not moved out implicitly; without std::move the whole mesh would be copied. The
    // builder is spent afterwards.
    return std::move(mesh);
  }
};

// A ring of `segments` + 1 vertices (the seam doubled for the uvs) at height y.
void Ring(Builder& b, float radius, float y, int segments, float v, float normalY, float normalScale,
          std::vector<uint32_t>& out) {
  out.clear();
  // The end is inclusive: 4 segments give 5 vertices with u = 0, 0.25, 0.5, 0.75 and 1, the last
  // in the same place as the first. Stopping earlier would squeeze the whole texture backwards
  // into the final segment.
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const Vec3 dir{std::cos(a), 0.0f, std::sin(a)};
    const Vec3 n = Vec3{dir.x * normalScale, normalY, dir.z * normalScale}.Normalized();
    out.push_back(b.Vertex(dir * radius + Vec3{0, y, 0}, n, {static_cast<float>(i) / segments, v}));
  }
}

void Cap(Builder& b, float radius, float y, int segments, const Vec3& normal) {
  // A cone that ends in a point has no disc to close.
  if (radius <= 0.0f) return;
  // The cap gets vertices of its own, because the wall's vertices on the same rim have sideways
  // normals and sharing them would round off the edge.
  const uint32_t center = b.Vertex({0, y, 0}, normal, {0.5f, 0.5f});
  std::vector<uint32_t> rim;
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float c = std::cos(a), s = std::sin(a);
    rim.push_back(b.Vertex({c * radius, y, s * radius}, normal, {0.5f + 0.5f * c, 0.5f + 0.5f * s}));
  }
  for (int i = 0; i < segments; ++i) b.Triangle(center, rim[i], rim[i + 1]);
}

// Rows of a latitude-longitude surface: each row is (radius, y, normal y,
// normal horizontal scale, v).
struct LatRow {
  float radius, y, ny, nh, v;
};

void LatLong(Builder& b, const std::vector<LatRow>& rows, int segments) {
  std::vector<uint32_t> prev, cur;
  for (size_t r = 0; r < rows.size(); ++r) {
    Ring(b, rows[r].radius, rows[r].y, segments, rows[r].v, rows[r].ny, rows[r].nh, cur);
    // The first row has nothing below it to join to. Two rows in the same place are harmless, as
    // their quads have no area and Triangle drops them.
    if (r > 0)
      for (int i = 0; i < segments; ++i) b.Quad(prev[i], prev[i + 1], cur[i + 1], cur[i]);
    prev = cur;
  }
}

// Shoelace formula: positive for counter-clockwise corners, negative for clockwise. The square
// (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1.
float SignedArea(const std::vector<Vec2>& poly) {
  float a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vec2& p = poly[i];
    const Vec2& q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a * 0.5f;
}

// Twice the signed area of o, a, b: positive when b lies to the left of the line from o to a.
float Cross2(const Vec2& o, const Vec2& a, const Vec2& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool InTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
  // Needs a, b, c counter-clockwise. Points on an edge count as inside, so a corner touching a
  // candidate ear also blocks it.
  return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}

// Ear clipping of a counter-clockwise simple polygon; returns index triples.
std::vector<int> Triangulate(const std::vector<Vec2>& poly) {
  std::vector<int> out;
  std::vector<int> idx(poly.size());
  for (size_t i = 0; i < poly.size(); ++i) idx[i] = static_cast<int>(i);
  size_t guard = 0;
  // Each pass cuts one corner or leaves the loop. For the square 0, 1, 2, 3 the first pass cuts
  // corner 0 as (3, 0, 1), and the remaining 1, 2, 3 are added after the loop.
  while (idx.size() > 3 && guard < poly.size() * poly.size() + 8) {
    ++guard;
    bool clipped = false;
    for (size_t i = 0; i < idx.size(); ++i) {
      const int ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
      const Vec2 &a = poly[ia], &bb = poly[ib], &c = poly[ic];
      if (Cross2(a, bb, c) <= 1e-12f) continue;  // reflex or flat corner
      bool empty = true;
      // A convex corner is an ear only if no other remaining corner lies in its triangle;
      // otherwise the cut would cover ground outside the polygon.
      for (int j : idx) {
        if (j == ia || j == ib || j == ic) continue;
        if (InTriangle(poly[j], a, bb, c)) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      // The triple holds positions in poly, not in the shrinking idx, so it stays valid after the
      // erase.
      out.insert(out.end(), {ia, ib, ic});
      idx.erase(idx.begin() + static_cast<long>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // self-intersecting input: give up on the rest
  }
  // Fewer than three points give no triangles, and after an early stop the ears already cut are
  // still returned.
  if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
  return out;
}

}  // namespace

Mesh MeshBuilder::Box(const Vec3& size, const Vec3& center, const Color& color) {
  Builder b(color);
  const Vec3 h = size * 0.5f;
  // Each face: its normal and two axes spanning it.
  const Vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const auto& f : faces) {
    // The faces share no vertices, 24 in all, so each keeps a flat normal and its own 0..1 uvs.
    // For size (2, 4, 6) the +X face is centred 1 along x and reaches 3 along z and 2 along y.
    const Vec3 n = f[0], u = f[1], v = f[2];
    const Vec3 c = center + Vec3::Scale(n, h);
    const Vec3 du = Vec3::Scale(u, h), dv = Vec3::Scale(v, h);
    const uint32_t i0 = b.Vertex(c - du - dv, n, {0, 0});
    const uint32_t i1 = b.Vertex(c + du - dv, n, {1, 0});
    const uint32_t i2 = b.Vertex(c + du + dv, n, {1, 1});
    const uint32_t i3 = b.Vertex(c - du + dv, n, {0, 1});
    b.Quad(i0, i1, i2, i3);
  }
  return b.Finish();
}

Mesh MeshBuilder::Cone(float radiusBottom, float radiusTop, float height, int segments, const Color& color) {
  segments = std::max(segments, 3);
  Builder b(color);
  const float y0 = -height * 0.5f, y1 = height * 0.5f;
  // The side's normal leans up by the slope of the wall.
  const float slope = height > 0 ? (radiusBottom - radiusTop) / height : 0.0f;
  std::vector<uint32_t> bottom, top;
  // For radii 1 and 0 and height 2 the slope is 0.5: the normal (1, 0.5) is at right angles to the
  // wall's direction (-1, 2). A pointed tip still gets a full ring, so each segment keeps its own
  // normal there.
  Ring(b, radiusBottom, y0, segments, 0.0f, slope, 1.0f, bottom);
  Ring(b, radiusTop, y1, segments, 1.0f, slope, 1.0f, top);
  for (int i = 0; i < segments; ++i) b.Quad(bottom[i], bottom[i + 1], top[i + 1], top[i]);
  Cap(b, radiusBottom, y0, segments, Vec3::Down());
  Cap(b, radiusTop, y1, segments, Vec3::Up());
  return b.Finish();
}

Mesh MeshBuilder::Cylinder(float radius, float height, int segments, const Color& color) {
  return Cone(radius, radius, height, segments, color);
}

Mesh MeshBuilder::Sphere(float radius, int segments, int rings, const Color& color) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  Builder b(color);
  std::vector<LatRow> rows;
  for (int r = 0; r <= rings; ++r) {
    // Latitude runs from the south pole to the north. With 2 rings the rows are pole, equator,
    // pole, at v = 0, 0.5 and 1; sine and cosine also serve as the unit normal.
    const float lat = -kPi * 0.5f + kPi * static_cast<float>(r) / static_cast<float>(rings);
    const float c = std::cos(lat), s = std::sin(lat);
    rows.push_back({radius * c, radius * s, s, c, static_cast<float>(r) / rings});
  }
  LatLong(b, rows, segments);
  return b.Finish();
}

Mesh MeshBuilder::Capsule(float radius, float height, int segments, const Color& color) {
  segments = std::max(segments, 3);
  // The two hemispheres alone need twice the radius; anything shorter is raised to that and
  // becomes a sphere with no straight part.
  height = std::max(height, 2.0f * radius);
  const float half = height * 0.5f - radius;  // half the straight part
  const int cap = std::max(segments / 4, 2);   // rings per hemisphere
  Builder b(color);
  std::vector<LatRow> rows;
  for (int r = 0; r <= cap; ++r) {  // bottom hemisphere, pole to equator
    const float lat = -kPi * 0.5f + kPi * 0.5f * static_cast<float>(r) / static_cast<float>(cap);
    const float c = std::cos(lat), s = std::sin(lat);
    const float y = -half + radius * s;
    rows.push_back({radius * c, y, s, c, (y + height * 0.5f) / height});
  }
  // The equator appears in both halves, and the quads between those two rows form the straight
  // wall. Radius 1, height 4 and 12 segments give 8 rows, with the equators at y = -1 and 1 and v
  // = 0.25 and 0.75.
  for (int r = 0; r <= cap; ++r) {  // top hemisphere, equator to pole
    const float lat = kPi * 0.5f * static_cast<float>(r) / static_cast<float>(cap);
    const float c = std::cos(lat), s = std::sin(lat);
    const float y = half + radius * s;
    rows.push_back({radius * c, y, s, c, (y + height * 0.5f) / height});
  }
  LatLong(b, rows, segments);
  return b.Finish();
}

Mesh MeshBuilder::Plane(float width, float depth, const Color& color, float tilesU, float tilesV) {
  Builder b(color);
  const float hx = width * 0.5f, hz = depth * 0.5f;
  const Vec3 n = Vec3::Up();
  const uint32_t i0 = b.Vertex({-hx, 0, -hz}, n, {0, 0});
  const uint32_t i1 = b.Vertex({hx, 0, -hz}, n, {tilesU, 0});
  const uint32_t i2 = b.Vertex({hx, 0, hz}, n, {tilesU, tilesV});
  const uint32_t i3 = b.Vertex({-hx, 0, hz}, n, {0, tilesV});
  b.Quad(i0, i1, i2, i3);
  return b.Finish();
}

Mesh MeshBuilder::Torus(float radius, float tubeRadius, int segments, int sides, const Color& color) {
  segments = std::max(segments, 3);
  sides = std::max(sides, 3);
  Builder b(color);
  // Vertices per ring, counting the doubled seam. Vertex j of ring i is at i * stride + j, which
  // holds because the builder starts empty and the loops below add them in that order.
  const int stride = sides + 1;
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const Vec3 dir{std::cos(a), 0, std::sin(a)};
    for (int j = 0; j <= sides; ++j) {
      const float t = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(sides);
      const Vec3 n = dir * std::cos(t) + Vec3::Up() * std::sin(t);
      b.Vertex(dir * radius + n * tubeRadius, n,
               {static_cast<float>(i) / segments, static_cast<float>(j) / sides});
    }
  }
  for (int i = 0; i < segments; ++i)
    for (int j = 0; j < sides; ++j) {
      const uint32_t a = static_cast<uint32_t>(i * stride + j);
      const uint32_t c = static_cast<uint32_t>((i + 1) * stride + j);
      b.Quad(a, a + 1, c + 1, c);
    }
  return b.Finish();
}

Mesh MeshBuilder::Extrude(const std::vector<Vec2>& polygonIn, float height, const Color& color) {
  Builder b(color);
  std::vector<Vec2> poly = polygonIn;
  // Drop a closing point equal to the first.
  if (poly.size() > 1 && poly.front() == poly.back()) poly.pop_back();
  // Too few corners for a solid: the result is an empty mesh.
  if (poly.size() < 3) return b.Finish();
  // Tolerate clockwise input rather than building an inside-out prism.
  if (SignedArea(poly) < 0) std::reverse(poly.begin(), poly.end());
  const size_t n = poly.size();

  // Walls: one flat quad per edge, its own four vertices for hard edges.
  float run = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 p = poly[i], q = poly[(i + 1) % n];
    const Vec2 d = q - p;
    const float len = d.Length();
    // Repeated points have no direction to take a normal from, so they get no wall.
    if (len < 1e-6f) continue;
    // Counter-clockwise seen from above: the outside is to the right of each edge.
    const Vec3 out = Vec3{d.y, 0, -d.x} / len;
    // The uvs are in the polygon's own units, and run carries on from wall to wall, so a texture
    // keeps its scale round the corners.
    const uint32_t a = b.Vertex({p.x, 0, p.y}, out, {run, 0});
    const uint32_t c = b.Vertex({q.x, 0, q.y}, out, {run + len, 0});
    const uint32_t e = b.Vertex({q.x, height, q.y}, out, {run + len, height});
    const uint32_t f = b.Vertex({p.x, height, p.y}, out, {run, height});
    b.Quad(a, c, e, f);
    run += len;
  }
  // Caps from one triangulation.
  const std::vector<int> tris = Triangulate(poly);
  for (float y : {0.0f, height}) {
    const Vec3 nrm = y > 0 ? Vec3::Up() : Vec3::Down();
    // Both caps reuse the same index triples, shifted to their own vertices; Triangle turns each
    // to match its normal.
    const uint32_t base = static_cast<uint32_t>(b.mesh.positions.size());
    for (const Vec2& p : poly) b.Vertex({p.x, y, p.y}, nrm, {p.x, p.y});
    for (size_t t = 0; t + 2 < tris.size(); t += 3)
      b.Triangle(base + static_cast<uint32_t>(tris[t]), base + static_cast<uint32_t>(tris[t + 1]),
                 base + static_cast<uint32_t>(tris[t + 2]));
  }
  return b.Finish();
}

Mesh MeshBuilder::Ribbon(const std::vector<Vec3>& points, float width, const Color& color) {
  Builder b(color);
  if (points.size() < 2) return b.Finish();
  const float half = width * 0.5f;
  float run = 0;
  std::vector<uint32_t> left, right;
  for (size_t i = 0; i < points.size(); ++i) {
    // Direction at a point: the mean of the segments meeting there.
    Vec3 d{0, 0, 0};
    if (i > 0) d += (points[i] - points[i - 1]).Normalized();
    if (i + 1 < points.size()) d += (points[i + 1] - points[i]).Normalized();
    // The ribbon is kept level across its width, so only the horizontal part of the direction
    // counts. Vertical stretches, repeated points and exact U-turns can leave nothing, hence the
    // fallback.
    d.y = 0;
    d = d.Normalized();
    if (d == Vec3::Zero()) d = Vec3::Forward();
    const Vec3 side{d.z, 0, -d.x};  // to the right of the direction of travel
    // Measured in full 3D, climbs included, so v follows the real length of the path.
    if (i > 0) run += Vec3::Distance(points[i], points[i - 1]);
    left.push_back(b.Vertex(points[i] - side * half, Vec3::Up(), {0, run}));
    right.push_back(b.Vertex(points[i] + side * half, Vec3::Up(), {1, run}));
  }
  for (size_t i = 0; i + 1 < points.size(); ++i) b.Quad(left[i], right[i], right[i + 1], left[i + 1]);
  return b.Finish();
}

}  // namespace engine
