#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/render/MeshBuilder.h"

using namespace engine;

namespace {

// Every stream full length, indices in range, unit normals, and each
// triangle clockwise seen from the side its normals point to.
void ExpectWellFormed(const Mesh& m, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_GT(m.VertexCount(), 0u);
  ASSERT_EQ(m.indices.size() % 3, 0u);
  EXPECT_EQ(m.normals.size(), m.VertexCount());
  EXPECT_EQ(m.uvs.size(), m.VertexCount());
  EXPECT_EQ(m.colors.size(), m.VertexCount());
  EXPECT_EQ(m.tangents.size(), m.VertexCount());
  for (uint32_t i : m.indices) ASSERT_LT(i, m.VertexCount());
  for (const Vec3& n : m.normals) EXPECT_NEAR(n.Length(), 1.0f, 1e-4f);
  int wrong = 0;
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const Vec3& a = m.positions[m.indices[t]];
    const Vec3& b = m.positions[m.indices[t + 1]];
    const Vec3& c = m.positions[m.indices[t + 2]];
    const Vec3 face = Vec3::Cross(b - a, c - a);
    const Vec3 n = Vec3(m.normals[m.indices[t]]) + Vec3(m.normals[m.indices[t + 1]]) + Vec3(m.normals[m.indices[t + 2]]);
    if (Vec3::Dot(face, n) <= 0) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << "triangles wound against their normals";
}

// For shapes that enclose the origin: every normal points away from the centre axis.
void ExpectOutward(const Mesh& m, bool aroundYAxis) {
  int inward = 0;
  for (size_t i = 0; i < m.VertexCount(); ++i) {
    Vec3 p = m.positions[i];
    if (aroundYAxis && std::fabs(Vec3(m.normals[i]).y) < 0.999f) p.y = 0;  // side walls point off the axis
    if (Vec3::Dot(p, m.normals[i]) < -1e-4f) ++inward;
  }
  EXPECT_EQ(inward, 0);
}

void ExpectBounds(const Mesh& m, const Vec3& min, const Vec3& max) {
  ASSERT_TRUE(m.bounds().valid);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(m.bounds().min[k], min[k], 1e-4f) << "axis " << k;
    EXPECT_NEAR(m.bounds().max[k], max[k], 1e-4f) << "axis " << k;
  }
}

}  // namespace

TEST(MeshBuilder, BoxHasFlatFacesAndItsSize) {
  const Mesh m = MeshBuilder::Box({2, 4, 6}, {1, 0, 0}, Color::Red());
  ExpectWellFormed(m, "box");
  EXPECT_EQ(m.VertexCount(), 24u);
  EXPECT_EQ(m.TriangleCount(), 12u);
  ExpectBounds(m, {0, -2, -3}, {2, 2, 3});
  for (const Color& c : m.colors) EXPECT_EQ(c, Color::Red());
  // Flat shading: each vertex's normal is the axis of its face.
  for (size_t i = 0; i < m.VertexCount(); ++i) {
    const Vec3 d = m.positions[i] - Vec3{1, 0, 0};
    const Vec3& n = m.normals[i];
    EXPECT_NEAR(Vec3::Dot(d, n), std::fabs(n.x) * 1 + std::fabs(n.y) * 2 + std::fabs(n.z) * 3, 1e-4f);
  }
}

TEST(MeshBuilder, RoundShapesAreClosedOutwardAndSized) {
  struct Case {
    const char* name;
    std::function<Mesh()> make;
    Vec3 min, max;
    bool aroundY;
  };
  const Case cases[] = {
      {"cylinder", [] { return MeshBuilder::Cylinder(0.5f, 2.0f, 12); }, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
      {"cone", [] { return MeshBuilder::Cone(1.0f, 0.0f, 2.0f, 8); }, {-1, -1, -1}, {1, 1, 1}, true},
      {"frustum", [] { return MeshBuilder::Cone(1.0f, 0.5f, 1.0f, 12); }, {-1, -0.5f, -1}, {1, 0.5f, 1}, true},
      {"sphere", [] { return MeshBuilder::Sphere(2.0f, 16, 12); }, {-2, -2, -2}, {2, 2, 2}, false},
      {"capsule", [] { return MeshBuilder::Capsule(0.5f, 3.0f, 16); }, {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}, true},
      {"capsule too short becomes a sphere", [] { return MeshBuilder::Capsule(1.0f, 0.5f, 16); },
       {-1, -1, -1}, {1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh m = c.make();
    ExpectWellFormed(m, c.name);
    ExpectBounds(m, c.min, c.max);
    ExpectOutward(m, c.aroundY);
  }
}

TEST(MeshBuilder, CylinderCounts) {
  const Mesh m = MeshBuilder::Cylinder(1, 1, 8);
  // Two side rings of 9 (seam doubled) and two caps of centre + 9 rim vertices.
  EXPECT_EQ(m.VertexCount(), 2u * 9 + 2u * 10);
  EXPECT_EQ(m.TriangleCount(), 2u * 8 + 2u * 8);
}

TEST(MeshBuilder, PlaneFacesUpWithTiledUvs) {
  const Mesh m = MeshBuilder::Plane(10, 4, Color::White(), 5, 2);
  ExpectWellFormed(m, "plane");
  EXPECT_EQ(m.VertexCount(), 4u);
  EXPECT_EQ(m.TriangleCount(), 2u);
  ExpectBounds(m, {-5, 0, -2}, {5, 0, 2});
  for (const Vec3& n : m.normals) EXPECT_EQ(n, Vec3::Up());
  float maxU = 0, maxV = 0;
  for (const Vec2& uv : m.uvs) {
    maxU = std::max(maxU, uv.x);
    maxV = std::max(maxV, uv.y);
  }
  EXPECT_FLOAT_EQ(maxU, 5);
  EXPECT_FLOAT_EQ(maxV, 2);
  // Tangents follow u, which runs along +X.
  for (const Vec4& t : m.tangents) EXPECT_NEAR(t.x, 1.0f, 1e-5f);
}

TEST(MeshBuilder, TorusLiesInTheGroundPlane) {
  const Mesh m = MeshBuilder::Torus(1.0f, 0.25f, 12, 8);
  ExpectWellFormed(m, "torus");
  ExpectBounds(m, {-1.25f, -0.25f, -1.25f}, {1.25f, 0.25f, 1.25f});
  EXPECT_EQ(m.TriangleCount(), 12u * 8 * 2);
}

TEST(MeshBuilder, ExtrudeConcavePolygonEitherWinding) {
  // An L-shaped footprint: area 3, one reflex corner.
  std::vector<Vec2> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "clockwise input" : "counter-clockwise input");
    std::vector<Vec2> poly = l;
    if (reversed) std::reverse(poly.begin(), poly.end());
    const Mesh m = MeshBuilder::Extrude(poly, 3.0f);
    ExpectWellFormed(m, "extrusion");
    ExpectBounds(m, {0, 0, 0}, {2, 3, 2});
    // Walls: 6 quads; caps: 4 triangles each.
    EXPECT_EQ(m.TriangleCount(), 6u * 2 + 2u * 4);
    // The cap triangles cover exactly the footprint's area.
    float topArea = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      const Vec3& a = m.positions[m.indices[t]];
      if (Vec3(m.normals[m.indices[t]]).y < 0.5f) continue;
      const Vec3& b = m.positions[m.indices[t + 1]];
      const Vec3& c = m.positions[m.indices[t + 2]];
      topArea += Vec3::Cross(b - a, c - a).Length() * 0.5f;
    }
    EXPECT_NEAR(topArea, 3.0f, 1e-4f);
    // Wall normals point out of the footprint, the reflex corner's walls too:
    // just in front of each wall is outside, just behind it inside.
    auto inside = [](float x, float z) { return (x > 0 && x < 2 && z > 0 && z < 1) || (x > 0 && x < 1 && z > 0 && z < 2); };
    int walls = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      const Vec3& n = m.normals[m.indices[t]];
      if (std::fabs(n.y) > 0.5f) continue;
      ++walls;
      const Vec3 c = (m.positions[m.indices[t]] + m.positions[m.indices[t + 1]] + m.positions[m.indices[t + 2]]) / 3.0f;
      EXPECT_FALSE(inside(c.x + n.x * 0.01f, c.z + n.z * 0.01f));
      EXPECT_TRUE(inside(c.x - n.x * 0.01f, c.z - n.z * 0.01f));
    }
    EXPECT_EQ(walls, 12);
  }
}

TEST(MeshBuilder, DegenerateInputGivesEmptyMeshes) {
  EXPECT_EQ(MeshBuilder::Extrude({{0, 0}, {1, 0}}, 1).VertexCount(), 0u);
  EXPECT_EQ(MeshBuilder::Ribbon({{0, 0, 0}}, 1).VertexCount(), 0u);
  // Too few segments are raised to a usable minimum rather than dividing by zero.
  ExpectWellFormed(MeshBuilder::Sphere(1, 0, 0), "sphere with no segments");
}

TEST(MeshBuilder, RibbonFollowsThePolylineAtItsHeights) {
  const Mesh m = MeshBuilder::Ribbon({{0, 1, 0}, {0, 1, 10}, {10, 2, 10}}, 2.0f);
  ExpectWellFormed(m, "ribbon");
  EXPECT_EQ(m.VertexCount(), 6u);
  EXPECT_EQ(m.TriangleCount(), 4u);
  // First pair straddles x = 0 along +Z: left at x = -1, right at x = +1.
  EXPECT_NEAR(m.positions[0].x, -1, 1e-5f);
  EXPECT_NEAR(m.positions[1].x, 1, 1e-5f);
  EXPECT_FLOAT_EQ(m.positions[4].y, 2);
  EXPECT_NEAR(m.uvs.back().y, 10 + std::sqrt(101.0f), 1e-4f);  // v is the distance along the strip
}

TEST(Mesh, AppendTransformsAndFillsMissingStreams) {
  Mesh a;
  a.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  a.indices = {0, 2, 1};
  Mesh box = MeshBuilder::Box({1, 1, 1}, Vec3::Zero(), Color::Blue());
  a.Append(box, Mat4::Translate({10, 0, 0}));
  EXPECT_EQ(a.VertexCount(), 27u);
  EXPECT_EQ(a.colors.size(), 27u);
  EXPECT_EQ(a.colors[0], Color::White());
  EXPECT_EQ(a.colors[3], Color::Blue());
  EXPECT_EQ(a.indices[3], 3u + box.indices[0]);
  ExpectBounds(a, {0, -0.5f, -0.5f}, {10.5f, 0.5f, 1});
  const uint64_t before = a.Version();
  a.Clear();
  EXPECT_GT(a.Version(), before);
  EXPECT_FALSE(a.bounds().valid);
}

TEST(Mesh, AppendMirroredKeepsFacesOutward) {
  Mesh m;
  m.Append(MeshBuilder::Box({1, 1, 1}), Mat4::Scale({-1, 1, 1}));
  ExpectWellFormed(m, "mirrored box");
  ExpectOutward(m, false);
}

TEST(Mesh, PackedNormalsReadBackAsUnitVectorsCloseToWhatWasStored) {
  // The axes come back exactly; any direction within a tenth of a degree,
  // as a unit vector; a zero normal (a degenerate face) as Up.
  for (const Vec3& axis : {Vec3::Up(), Vec3::Down(), Vec3::Right(), Vec3::Left(), Vec3::Forward(), Vec3::Back()})
    EXPECT_EQ(Vec3(PackedNormal(axis)), axis);
  for (const Vec3& n : {Vec3(1, 1, 1), Vec3(-0.3f, 0.2f, 0.9f), Vec3(0.001f, -1, 0.002f), Vec3(-5, 2, -7)}) {
    const Vec3 unit = n.Normalized(), back = PackedNormal(unit);
    EXPECT_NEAR(back.Length(), 1.0f, 1e-5f);
    EXPECT_GT(Vec3::Dot(unit, back), std::cos(0.1f * kDeg2Rad)) << n.x << " " << n.y << " " << n.z;
  }
  EXPECT_EQ(Vec3(PackedNormal(Vec3::Zero())), Vec3::Up());
  EXPECT_EQ(sizeof(PackedNormal), 4u);
}

TEST(Mesh, RecalculateNormalsMatchesBuilderNormals) {
  Mesh m = MeshBuilder::Sphere(1, 24, 16);
  const std::vector<Vec3> built(m.normals.begin(), m.normals.end());
  m.RecalculateNormals();
  for (size_t i = 0; i < built.size(); ++i)
    if (std::fabs(built[i].y) < 0.95f) {  // away from the poles
      EXPECT_GT(Vec3::Dot(built[i], m.normals[i]), 0.98f) << i;
    }
}
