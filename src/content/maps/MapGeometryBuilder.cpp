/*
 * Turns city data into merged meshes. Streets, blocks, buildings, trees and lamps are generated as
 * primitives, wrapped by whole map sizes into the central square by an anchor point, and appended
 * to the chunk that holds the anchor. Road surfaces are also gathered, unchunked, for navigation.
 * A Builder collects it all in one geometry object that is moved out at the end, so it serves a
 * single run. Streets must come before the drivable surface is wrapped, because wrapping replaces
 * the mesh that the streets fill.
 */
#include "content/maps/MapGeometryBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/render/MeshBuilder.h"

namespace content {
namespace {

using engine::Color;
using engine::Mat4;
using engine::Mesh;
using engine::MeshBuilder;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;

const Color kAsphalt = Color::FromRgb(0x3b3b3e);
const Color kAvenue = Color::FromRgb(0x343437);
const Color kMarking = Color::FromRgb(0xe8c547);
const Color kPavement = Color::FromRgb(0xa9a79f);
const Color kGrass = Color::FromRgb(0x4e8b3a);
const Color kPlaza = Color::FromRgb(0xbdb4a0);
const Color kConcrete = Color::FromRgb(0x8d8c88);
const Color kBed = Color::FromRgb(0x3d3629);
const Color kTrunk = Color::FromRgb(0x5a3e26);
const Color kPole = Color::FromRgb(0x5e6266);

// Mesh::Append recomputes the bounds of the whole mesh on every call, which
// makes the hundred thousand parts of a city quadratic; this merge does the
// same work for our parts (rigid transforms and scales, never mirrored) and
// the bounds are computed once at the end. The merged meshes carry what the
// city is drawn with (positions, normals, colours), not the parts' uvs or
// tangents: the city's materials are plain vertex colours, with no texture
// or normal map to read them.
void AppendTo(Mesh& into, const Mesh& part, const Mat4& m) {
  // Both counts are taken before the positions grow, since `fill` and the index shift below need
  // the old size.
  const size_t base = into.positions.size(), add = part.positions.size();
  auto fill = [&](auto& mine, const auto& theirs, auto neutral, auto convert) {
    // Keeps an attribute either absent or as long as the positions. If 10 vertices without colours
    // receive a part with 4 colours, 10 neutral entries go in first, so the new colours land on
    // vertices 10 to 13.
    if (mine.empty() && theirs.empty()) return;
    if (mine.empty() && base > 0) mine.assign(base, neutral);
    if (theirs.empty()) mine.insert(mine.end(), add, neutral);
    else
      for (const auto& v : theirs) mine.push_back(convert(v));
  };
  // The inverse transpose keeps normals perpendicular under uneven scales, such as the one that
  // stretches a pitched roof; for a plain rotation it is the rotation itself.
  const Mat4 normalMatrix = m.Inverse().Transposed();
  for (const Vec3& p : part.positions) into.positions.push_back(m.MultiplyPoint3x4(p));
  fill(into.normals, part.normals, Vec3::Up(), [&](const Vec3& v) { return normalMatrix.MultiplyVector(v).Normalized(); });
  fill(into.colors, part.colors, engine::Color32{}, [](const engine::Color32& c) { return c; });
  for (uint32_t i : part.indices) into.indices.push_back(i + static_cast<uint32_t>(base));
}

// Holds a reference to the city, which must outlive the Builder, and wraps coordinates into a
// square running from -half_ to half_ on x and z.
class Builder {
 public:
  explicit Builder(const CityData& city) : city_(city), size_(city.mapSize), half_(city.mapSize * 0.5f) {
    // Sized once and never resized, so the references ChunkFor returns stay valid. Chunk x=3, z=2
    // sits at 2 * 8 + 3 = 19, the same formula ChunkFor uses.
    geo_.chunks.resize(MapGeometry::kChunksPerSide * MapGeometry::kChunksPerSide);
    for (int z = 0; z < MapGeometry::kChunksPerSide; ++z)
      for (int x = 0; x < MapGeometry::kChunksPerSide; ++x) {
        geo_.chunks[z * MapGeometry::kChunksPerSide + x].x = x;
        geo_.chunks[z * MapGeometry::kChunksPerSide + x].z = z;
      }
  }

  // Streets is the one step that feeds the drivable mesh, so the others can be skipped and the
  // result still matches what Run produces.
  engine::Mesh RunDrivable() {
    Streets();
    WrapDrivable();
    return std::move(geo_.drivable);
  }

  MapGeometry Run() {
    Ground();
    Streets();
    Blocks();
    Buildings();
    Trees();
    Lamps();
    // The merged meshes grew by doubling; they are kept for the whole run, so
    // they give back what they hold beyond their size.
    auto done = [](Mesh& m) {
      m.positions.shrink_to_fit();
      m.normals.shrink_to_fit();
      m.colors.shrink_to_fit();
      m.indices.shrink_to_fit();
      m.MarkChanged();
    };
    for (auto& c : geo_.chunks) {
      done(c.roads);
      done(c.solid);
      done(c.glow);
    }
    geo_.ground.MarkChanged();
    geo_.water.MarkChanged();
    // Must run exactly once: a second pass would wrap the copies near the edges again and add
    // duplicate triangles.
    WrapDrivable();
    geo_.drivable.MarkChanged();
    return std::move(geo_);
  }

 private:
  float Wrap(float v) const {
    // Gives a value in [-half_, half_). With a 1000 m map, 620 becomes -380 and 500 becomes -500.
    // The two checks below catch results that float rounding leaves just outside.
    float w = v - size_ * std::floor((v + half_) / size_);
    if (w < -half_) w += size_;
    if (w >= half_) w -= size_;
    return w;
  }
  // The chunk an element anchored at `anchor` goes to, and the shift that wraps it there.
  MapGeometry::Chunk& ChunkFor(const Vec3& anchor, Mat4& shift) {
    // The anchor alone picks the chunk, so an element may reach over into the next one but is
    // never split. The shift is a whole number of map sizes on each axis.
    const Vec3 w{Wrap(anchor.x), 0, Wrap(anchor.z)};
    shift = Mat4::Translate({w.x - anchor.x, 0, w.z - anchor.z});
    const int n = MapGeometry::kChunksPerSide;
    // With an 800 m map, x = -150 gives 250 / 800 * 8 = 2.5, so column 2. The clamp covers a
    // position so close to the far edge that rounding yields 8.
    const int cx = std::clamp(static_cast<int>((w.x + half_) / size_ * n), 0, n - 1);
    const int cz = std::clamp(static_cast<int>((w.z + half_) / size_ * n), 0, n - 1);
    return geo_.chunks[cz * n + cx];
  }
  // `local` places the part first and the wrap follows. Parts of one element must share an anchor,
  // or they could end up on opposite sides of the map.
  void AddSolid(const Vec3& anchor, const Mesh& m, const Mat4& local = Mat4::Identity()) {
    Mat4 shift;
    AppendTo(ChunkFor(anchor, shift).solid, m, shift * local);
  }
  void AddRoad(const Vec3& anchor, const Mesh& m, bool drivable) {
    Mat4 shift;
    AppendTo(ChunkFor(anchor, shift).roads, m, shift);
    // Uses the same shift as the drawn road, so the navigation surface lies exactly under it. Lane
    // markings pass false, as they would only add overlapping triangles.
    if (drivable) AppendTo(geo_.drivable, m, shift);
  }

  // Adds the drawn box and its collider box together so that the two cannot drift apart.
  void AddGround(const Vec3& size, const Vec3& centre, const Color& color) {
    AppendTo(geo_.ground, MeshBuilder::Box(size, centre, color), Mat4::Identity());
    geo_.groundBoxes.push_back({centre, size});
  }
  void Ground() {
    const float margin = 600.0f, lo = -half_ - margin, hi = half_ + margin;
    const WaterSpec* w = city_.water.empty() ? nullptr : &city_.water.front();
    // Slabs are 6 m thick and centred at -3, which puts their top at y = 0. Strips under 1 m are
    // dropped, for example where water reaches the ground's outer edge.
    auto slab = [&](float x0, float z0, float x1, float z1) {
      if (x1 - x0 < 1 || z1 - z0 < 1) return;
      AddGround({x1 - x0, 6.0f, z1 - z0}, {(x0 + x1) / 2, -3.0f, (z0 + z1) / 2}, city_.groundColor);
    };
    if (!w) {
      slab(lo, lo, hi, hi);
      return;
    }
    // The first water spec splits the ground in two along its longer direction, with one slab on
    // either side.
    const bool alongZ = w->max.y - w->min.y > w->max.x - w->min.x;
    if (alongZ) {
      slab(lo, lo, w->min.x, hi);
      slab(w->max.x, lo, hi, hi);
    } else {
      slab(lo, lo, hi, w->min.y);
      slab(lo, w->max.y, hi, hi);
    }
    const Vec2 c = (w->min + w->max) * 0.5f, s = w->max - w->min;
    // The box is 0.5 m thick and centred 0.25 m below the bed level, so its top is the bed. Going
    // through AddGround also gives the bed a collider box.
    AddGround({s.x, 0.5f, s.y}, {c.x, w->bed - 0.25f, c.y}, kBed);
    geo_.water = MeshBuilder::Plane(s.x, s.y, Color::FromRgb(0x2c6a93, 0.8f), s.x / 20.0f, s.y / 20.0f);
    for (Vec3& p : geo_.water.positions) p += Vec3(c.x, w->surface, c.y);
  }

  void Streets() {
    for (const JunctionSpec& j : city_.junctions) {
      Mesh plate = MeshBuilder::Plane(j.size, j.size, j.hasTraffic ? kAvenue : kAsphalt);
      for (Vec3& p : plate.positions) p += j.position + Vec3(0, 0.07f, 0);
      AddRoad(j.position, plate, true);
    }
    for (const StreetSpec& s : city_.streets) {
      std::vector<Vec3> line = s.centreline;
      for (Vec3& p : line) p.y = 0.06f;
      AddRoad(s.centreline.front(), MeshBuilder::Ribbon(line, s.width, s.kind == StreetKind::Avenue ? kAvenue : kAsphalt),
              true);
      if (s.hasTraffic) {
        // A double yellow centre line, stopping short of the junction plates.
        std::vector<Vec3> mark = Trimmed(line, s.width * 0.5f + 1.0f);
        for (Vec3& p : mark) p.y = 0.09f;
        for (float side : {-0.18f, 0.18f}) {
          std::vector<Vec3> offset = Offset(mark, side);
          AddRoad(s.centreline.front(), MeshBuilder::Ribbon(offset, 0.14f, kMarking), false);
        }
      }
    }
    for (const BridgeSpec& b : city_.bridges) {
      const Vec2 c = (b.min + b.max) * 0.5f, s = b.max - b.min;
      const Vec3 anchor{c.x, 0, c.y};
      // The deck's top is -0.48 + 0.5 = 0.02, just below the street ribbons. It goes to the solid
      // mesh and adds nothing to the drivable one.
      AddSolid(anchor, MeshBuilder::Box({s.x, 1.0f, s.y}, {c.x, -0.48f, c.y}, kConcrete));
      // Railings along both long sides, piers every 30 m.
      const bool alongX = b.alongX;
      for (float side : {-1.0f, 1.0f}) {
        const Vec3 rc = alongX ? Vec3(c.x, 0.6f, c.y + side * (s.y / 2 - 0.2f)) : Vec3(c.x + side * (s.x / 2 - 0.2f), 0.6f, c.y);
        const Vec3 rs = alongX ? Vec3(s.x, 1.1f, 0.3f) : Vec3(0.3f, 1.1f, s.y);
        AddSolid(anchor, MeshBuilder::Box(rs, rc, Color::FromRgb(0xd0d0cc)));
      }
      const float length = alongX ? s.x : s.y;
      // A 100 m bridge gets piers at 15, 45 and 75 m; one of 25 m or less gets none. Piers span y
      // = -6.5 to -0.5, so their tops sink into the deck.
      for (float d = 15.0f; d < length - 10.0f; d += 30.0f) {
        const Vec3 pc = alongX ? Vec3(b.min.x + d, -3.5f, c.y) : Vec3(c.x, -3.5f, b.min.y + d);
        const Vec3 ps = alongX ? Vec3(2.0f, 6.0f, s.y * 0.7f) : Vec3(s.x * 0.7f, 6.0f, 2.0f);
        AddSolid(anchor, MeshBuilder::Box(ps, pc, kConcrete));
      }
    }
  }

  // Streets near an edge run past it; the navigation mesh needs their
  // surface inside the square too, so each triangle is also added one map
  // size over wherever that reaches into the square or a small margin around it.
  void WrapDrivable() {
    // Collected in a separate mesh because the source is still being read. Vertices are no longer
    // shared, and normals and colours are left behind, as the bake takes just positions and
    // triangles.
    Mesh wrapped;
    const float limit = half_ + 60.0f;
    const Mesh& src = geo_.drivable;
    for (size_t i = 0; i + 2 < src.indices.size(); i += 3) {
      const Vec3 a = src.positions[src.indices[i]], b = src.positions[src.indices[i + 1]], c = src.positions[src.indices[i + 2]];
      const Vec3 lo = Vec3::Min(a, Vec3::Min(b, c)), hi = Vec3::Max(a, Vec3::Max(b, c));
      // With a 1000 m map the limit is 560. A triangle spanning x = 480 to 530 is kept in place
      // and again at -520 to -470, while the copy at 1480 is dropped. The test uses bounding
      // boxes, so it may keep a triangle that merely comes close.
      for (float dx : {-size_, 0.0f, size_})
        for (float dz : {-size_, 0.0f, size_}) {
          const Vec3 shift{dx, 0, dz};
          // Any triangle that reaches into the (slightly enlarged) square.
          if (hi.x + dx < -limit || lo.x + dx > limit || hi.z + dz < -limit || lo.z + dz > limit) continue;
          const uint32_t base = static_cast<uint32_t>(wrapped.positions.size());
          wrapped.positions.push_back(a + shift);
          wrapped.positions.push_back(b + shift);
          wrapped.positions.push_back(c + shift);
          wrapped.indices.insert(wrapped.indices.end(), {base, base + 1, base + 2});
        }
    }
    geo_.drivable = std::move(wrapped);
  }

  // Pulls both ends in along their own segments and leaves the inner points alone. It expects end
  // segments longer than `by`; a line of fewer than two points comes back unchanged.
  static std::vector<Vec3> Trimmed(const std::vector<Vec3>& line, float by) {
    std::vector<Vec3> out = line;
    if (out.size() < 2) return out;
    out.front() = out.front() + (out[1] - out.front()).Normalized() * by;
    out.back() = out.back() + (out[out.size() - 2] - out.back()).Normalized() * by;
    return out;
  }
  // Shifts each point sideways, taking the direction from its previous to its next neighbour, or
  // from the one neighbour there is at an end. For a line heading towards +z, a positive `by`
  // moves it towards +x.
  static std::vector<Vec3> Offset(const std::vector<Vec3>& line, float by) {
    std::vector<Vec3> out;
    for (size_t i = 0; i < line.size(); ++i) {
      const Vec3 d = (line[std::min(i + 1, line.size() - 1)] - line[i > 0 ? i - 1 : 0]).Normalized();
      out.push_back(line[i] + Vec3(d.z, 0, -d.x) * by);
    }
    return out;
  }

  void Blocks() {
    for (const BlockSpec& b : city_.blocks) {
      const Vec2 c = (b.min + b.max) * 0.5f, s = b.max - b.min;
      const Vec3 anchor{c.x, 0, c.y};
      if (b.kind == BlockKind::Park) {
        Mesh lawn = MeshBuilder::Plane(s.x, s.y, kGrass);
        for (Vec3& p : lawn.positions) p += Vec3(c.x, 0.04f, c.y);
        AddSolid(anchor, lawn);
        continue;
      }
      // A raised kerb of pavement; plazas are paved all over.
      AddSolid(anchor, MeshBuilder::Box({s.x, 0.15f, s.y}, {c.x, 0.075f, c.y}, b.kind == BlockKind::Plaza ? kPlaza : kPavement));
      if (b.kind == BlockKind::Buildings && s.x > 12 && s.y > 12) {
        // Inside the pavement ring: gardens in the town, yards and car parks in the city.
        const engine::Color inner = city_.mapId == 0 ? Color::FromRgb(0x5a9440) : Color::FromRgb(0x7b7a76);
        // Leaves a 4 m pavement ring: a 40 m block gets a 32 m yard. The size check above keeps
        // the yard more than 4 m wide, and 0.2 lifts it clear of the pavement's top at 0.15.
        Mesh yard = MeshBuilder::Plane(s.x - 8.0f, s.y - 8.0f, inner);
        for (Vec3& p : yard.positions) p += Vec3(c.x, 0.2f, c.y);
        AddSolid(anchor, yard);
      }
      if (b.kind == BlockKind::Plaza) {
        // The basin stands on the paving, from 0.15 to 0.95. The blue disc reaches 1.01, so it
        // shows above the basin's top.
        AddSolid(anchor, MeshBuilder::Cylinder(6.0f, 0.8f, 16, kConcrete), Mat4::Translate({c.x, 0.55f, c.y}));
        AddSolid(anchor, MeshBuilder::Cylinder(5.2f, 0.1f, 16, Color::FromRgb(0x3d7fb0)), Mat4::Translate({c.x, 0.96f, c.y}));
      }
    }
  }

  void Buildings() {
    for (const BuildingSpec& b : city_.buildings) {
      const Vec2 c = (b.min + b.max) * 0.5f, s = b.max - b.min;
      const Vec3 anchor{c.x, 0, c.y};
      AddSolid(anchor, MeshBuilder::Box({s.x, b.height, s.y}, {c.x, 0.15f + b.height / 2, c.y}, b.color));
      if (b.pitchedRoof) {
        const float roof = std::min(s.x, s.y) * 0.35f;
        // Read right to left: the 45 degree turn brings the four-sided cone's corners onto the
        // diagonals, then the scale stretches it to the footprint. The factor 1.4142 puts the
        // corners over the walls' corners, and the extra 0.4 makes eaves of about 0.28 m. Scaling
        // before turning would skew the roof of an oblong building.
        const Mat4 m = Mat4::Translate({c.x, 0.15f + b.height + roof / 2, c.y}) *
                       Mat4::Scale({s.x * 0.5f * 1.4142f + 0.4f, roof, s.y * 0.5f * 1.4142f + 0.4f}) *
                       Mat4::Rotate(Quat::Euler(0, 45, 0));
        AddSolid(anchor, MeshBuilder::Cone(1.0f, 0.0f, 1.0f, 4, Color::FromRgb(0x8e4b3a)), m);
      } else {
        // Roof plant and a darker parapet band, so towers read as towers.
        AddSolid(anchor, MeshBuilder::Box({s.x * 0.3f, 3.0f, s.y * 0.3f}, {c.x, 0.15f + b.height + 1.5f, c.y},
                                          Color::FromRgb(0x55585c)));
        // The band runs from 1.1 m below the roof to 0.1 m above it and juts out 0.2 m on each
        // side. Darkening scales alpha too, so 0.3 is added back to bring an opaque colour to 1.
        AddSolid(anchor, MeshBuilder::Box({s.x + 0.4f, 1.2f, s.y + 0.4f}, {c.x, 0.15f + b.height - 0.5f, c.y},
                                          b.color * 0.7f + Color(0, 0, 0, 0.3f)));
      }
    }
  }

  void Trees() {
    for (const TreeSpec& t : city_.trees) {
      const Vec3 p = t.position;
      AddSolid(p, MeshBuilder::Cylinder(0.22f, t.height * 0.45f, 5, kTrunk), Mat4::Translate(p + Vec3(0, t.height * 0.225f, 0)));
      // The shade varies between 0.7 and 1 with the tree's position rather than a random number,
      // so rebuilding a city gives the same trees.
      const Color leaf = Color::FromRgb(city_.mapId == 0 ? 0x3f7a2d : 0x4a7d3a) *
                         (0.85f + 0.15f * std::sin(p.x * 0.37f + p.z * 0.11f));
      AddSolid(p, MeshBuilder::Sphere(t.height * 0.3f, 6, 4, Color(leaf.r, leaf.g, leaf.b, 1)),
               Mat4::Translate(p + Vec3(0, t.height * 0.68f, 0)));
    }
  }

  void Lamps() {
    // The three parts are built once around the lamp's own origin and reused for each lamp; arm
    // and head extend along +z, which the yaw then turns.
    const Mesh pole = MeshBuilder::Cylinder(0.09f, 7.0f, 5, kPole);
    const Mesh arm = MeshBuilder::Box({0.12f, 0.12f, 1.6f}, {0, 0, 0.8f}, kPole);
    const Mesh head = MeshBuilder::Box({0.35f, 0.14f, 0.7f}, {0, 0, 0}, Color::FromRgb(0xfff1c4));
    for (const LampSpec& l : city_.lamps) {
      const Quat r = Quat::Euler(0, l.yaw, 0);
      const Mat4 base = Mat4::Translate(l.position) * Mat4::Rotate(r);
      AddSolid(l.position, pole, base * Mat4::Translate({0, 3.5f, 0}));
      AddSolid(l.position, arm, base * Mat4::Translate({0, 6.9f, 0}));
      Mat4 shift;
      // Heads go to the glow mesh, so this bypasses AddSolid and must apply the wrap itself to
      // keep the head with its pole.
      AppendTo(ChunkFor(l.position, shift).glow, head, shift * base * Mat4::Translate({0, 6.8f, 1.4f}));
    }
  }

  const CityData& city_;
  float size_, half_;
  MapGeometry geo_;
};

}  // namespace

MapGeometry MapGeometryBuilder::Build(const CityData& city) { return Builder(city).Run(); }
engine::Mesh MapGeometryBuilder::Drivable(const CityData& city) { return Builder(city).RunDrivable(); }

}  // namespace content
