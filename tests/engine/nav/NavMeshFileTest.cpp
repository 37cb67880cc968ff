/*
 * Checks that a navigation mesh survives being written out and read back, and that damaged input
 * is refused without touching the mesh already held. The tests take the shared baked city, or a
 * small mesh baked on the spot, turn it into bytes or a file, and load it again through FromBytes
 * or Load. Damage comes in two kinds: plain edits that leave the checksum stale, and forged edits
 * that recompute it last so the load gets as far as the structural checks. Refusals are counted
 * through the shared error log, so tests compare counts before and after a call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "NavTestCity.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "support/LogCapture.h"

using engine::Log;
using engine::LogLevel;
using engine::NavMesh;
using engine::NavPath;
using engine::Vec3;
using namespace nav_test;

namespace {

// The prefix goes in front of the whole name, so "no-such-dir/city.navmesh" becomes a file inside
// a directory called "nav_no-such-dir".
std::string TempPath(const std::string& name) {
  return (std::filesystem::path(testing::TempDir()) / ("nav_" + name)).string();
}

// The file's trailing checksum (64-bit FNV-1a of everything before it), so a
// test can forge a file whose damage only the structural checks can see.
void FixChecksum(std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  // Writing the bound as i + 8 < size avoids the unsigned wrap that size - 8 would give on a short
  // buffer. The copy below still needs at least 8 bytes.
  for (size_t i = 0; i + 8 < bytes.size(); ++i) {
    h ^= bytes[i];
    h *= 0x100000001b3ull;
  }
  std::memcpy(bytes.data() + bytes.size() - 8, &h, 8);
}

// Overwrites sizeof(T) bytes without a bounds check. Callers spell out T because it decides how
// many bytes change; memcpy lets the offset be unaligned.
template <class T>
void Poke(std::vector<uint8_t>& bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// File layout offsets (see NavMeshFile.h): the file header is 72 bytes, each
// tile record starts with x, y, layer and size. Inside Detour's tile data the
// header is 100 bytes with the counts of polygons, vertices, links, detail
// meshes, detail vertices and detail triangles at 24..44 and the search
// tree's scale at 96; then come the sections, each padded to four bytes:
// vertices (12 bytes each), polygons (32, vertex indices at +4, neighbours at +16, area at +31), links (12),
// detail meshes (12), detail vertices (12), detail triangles (4).
constexpr size_t kMaxTilesOffset = 36;
// 72 bytes of file header plus a 16-byte tile record give 88, so the first tile's size field sits
// at 84.
constexpr size_t kFirstTileData = 72 + 16;

// The fixed seed gives the same pairs on each run, so a failing pair can be reproduced.
std::vector<std::pair<Vec3, Vec3>> RandomPairs(int count) {
  engine::Random random(7);
  std::vector<std::pair<Vec3, Vec3>> pairs;
  for (int i = 0; i < count; ++i) {
    Vec3 a, b;
    City().SampleRandomPoint(random, a);
    City().SampleRandomPoint(random, b);
    pairs.push_back({a, b});
  }
  return pairs;
}

}  // namespace

TEST(NavMeshFileTest, SaveAndLoadGiveTheSameMeshAndPaths) {
  const std::string path = TempPath("roundtrip.navmesh");
  ASSERT_TRUE(City().Save(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  NavMesh loaded;
  ASSERT_TRUE(loaded.Load(path));
  EXPECT_EQ(loaded.TileCount(), City().TileCount());
  EXPECT_EQ(loaded.PolygonCount(), City().PolygonCount());
  EXPECT_EQ(loaded.Info().sourceHash, City().Info().sourceHash);
  EXPECT_EQ(loaded.Info().tileSize, City().Info().tileSize);
  EXPECT_EQ(loaded.GetBounds().min, City().GetBounds().min);
  EXPECT_EQ(loaded.GetBounds().max, City().GetBounds().max);
  // Comparing the bytes also covers stored data that the getters above do not reach.
  EXPECT_EQ(loaded.ToBytes(), City().ToBytes()) << "saving again writes the same bytes";

  int complete = 0;
  for (const auto& [from, to] : RandomPairs(40)) {
    NavPath a, b;
    EXPECT_EQ(City().CalculatePath(from, to, a), loaded.CalculatePath(from, to, b));
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.corners, b.corners);
    complete += a.status == engine::NavPathStatus::Complete;
  }
  // Without this floor the loop could pass by comparing failed or partial paths alone.
  EXPECT_GT(complete, 20) << "most random pairs lie in the connected city";
  std::filesystem::remove(path);
}

TEST(NavMeshFileTest, EmptyMeshRoundTrips) {
  NavMesh empty, loaded;
  const std::vector<uint8_t> bytes = empty.ToBytes();
  ASSERT_TRUE(loaded.FromBytes(bytes.data(), bytes.size(), "empty"));
  EXPECT_TRUE(loaded.IsEmpty());
}

TEST(NavMeshFileTest, DamagedDataIsRefusedWithOneLineAndTheMeshKept) {
  const std::vector<uint8_t> good = City().ToBytes();
  // The edits below use fixed offsets and the midpoint; over 1000 bytes puts the midpoint at 500
  // or later, well past the first tile record at 72.
  ASSERT_GT(good.size(), 1000u);
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"wrong magic", [](auto& b) { b[0] = 'X'; }},
      {"newer version", [](auto& b) { Poke<uint32_t>(b, 4, 2); }},
      {"cut in the magic", [](auto& b) { b.resize(3); }},
      {"cut in the header", [](auto& b) { b.resize(40); }},
      {"cut in half", [](auto& b) { b.resize(b.size() / 2); }},
      {"last byte missing", [](auto& b) { b.pop_back(); }},
      {"byte appended", [](auto& b) { b.push_back(0); }},
      {"flip in the header", [](auto& b) { b[20] ^= 0x10; }},
      {"flip in a tile", [](auto& b) { b[b.size() / 2] ^= 0x01; }},
      {"flip in the checksum", [](auto& b) { b.back() ^= 0x80; }},
      {"forged: absurd tile limit",
       [](auto& b) {
         Poke<int32_t>(b, kMaxTilesOffset, 1 << 30);
         FixChecksum(b);
       }},
      {"forged: polygon count",
       [](auto& b) {
         Poke<int32_t>(b, kFirstTileData + 24, 100000);
         FixChecksum(b);
       }},
      {"forged: vertex index outside the tile",
       [](auto& b) {
         int32_t vertCount = 0;
         std::memcpy(&vertCount, b.data() + kFirstTileData + 28, 4);
         // Polygons follow the 100-byte tile header and the vertices: with 10 vertices, 88 + 100 +
         // 120 = 308.
         const size_t polys = kFirstTileData + 100 + ((12 * static_cast<size_t>(vertCount) + 3) & ~size_t{3});
         Poke<uint16_t>(b, polys + 4, 0xFFF0);
         FixChecksum(b);
       }},
      {"forged: area id beyond the mask bits",
       [](auto& b) {
         int32_t vertCount = 0;
         std::memcpy(&vertCount, b.data() + kFirstTileData + 28, 4);
         const size_t polys = kFirstTileData + 100 + ((12 * static_cast<size_t>(vertCount) + 3) & ~size_t{3});
         // Detour packs the area into the low six bits and the polygon type into the top two, so
         // 63 leaves the type at 0.
         b[polys + 31] = 63;  // area 63, ground type
         FixChecksum(b);
       }},
      {"forged: vertex moved out of its tile",
       [](auto& b) {
         Poke<float>(b, kFirstTileData + 100, 1000.0f);  // vertex 0's x
         FixChecksum(b);
       }},
      {"forged: polygon that is its own neighbour",
       [](auto& b) {
         int32_t vertCount = 0;
         std::memcpy(&vertCount, b.data() + kFirstTileData + 28, 4);
         const size_t polys = kFirstTileData + 100 + ((12 * static_cast<size_t>(vertCount) + 3) & ~size_t{3});
         // Detour stores a neighbour as its index plus one, with 0 meaning none, so 1 names
         // polygon 0 itself.
         Poke<uint16_t>(b, polys + 16, 1);  // edge 0 leads to polygon 0
         FixChecksum(b);
       }},
      {"forged: search tree scale",
       [](auto& b) {
         Poke<float>(b, kFirstTileData + 96, 1e30f);
         FixChecksum(b);
       }},
      {"forged: detail triangles without an outline",
       [](auto& b) {
         // Detour's nearest-point search would follow a null edge.
         auto count = [&b](size_t at) {
           int32_t v = 0;
           std::memcpy(&v, b.data() + kFirstTileData + at, 4);
           return static_cast<size_t>(v);
         };
         auto align4 = [](size_t v) { return (v + 3) & ~size_t{3}; };
         // Skips vertices, polygons, links, detail meshes and detail vertices in file order; a
         // change to any section's size or order must be repeated here.
         const size_t tris = kFirstTileData + 100 + align4(12 * count(28)) + align4(32 * count(24)) +
                             align4(12 * count(32)) + align4(12 * count(36)) + align4(12 * count(40));
         // The fourth byte of a detail triangle holds its edge flags; zero in all of them leaves
         // no edge marked as outline.
         for (size_t t = 0; t < count(44); ++t) b[tris + t * 4 + 3] = 0;
         FixChecksum(b);
       }},
      {"forged: tile size",
       [](auto& b) {
         // This is 4294967040 unsigned, or -256 if read as a signed 32-bit value.
         Poke<uint32_t>(b, kFirstTileData - 4, 0xFFFFFF00u);
         FixChecksum(b);
       }},
  };
  NavMesh mesh;
  // One mesh is reused for all cases, so harm done by any refused load would still show in the
  // path query at the end.
  ASSERT_TRUE(mesh.FromBytes(good.data(), good.size(), "good"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    const size_t errorsBefore = Log::Count(LogLevel::Error);
    EXPECT_FALSE(mesh.FromBytes(bad.data(), bad.size(), c.name));
    EXPECT_EQ(Log::Count(LogLevel::Error), errorsBefore + 1) << "exactly one line";
    ASSERT_FALSE(Log::Recent().empty());
    // The case name is passed as the data's label, and the logged line must contain it so a reader
    // can tell which input failed.
    EXPECT_NE(Log::Recent().back().text.find(c.name), std::string::npos) << Log::Recent().back().text;
    EXPECT_EQ(mesh.TileCount(), City().TileCount()) << "the mesh is kept";
  }
  NavPath path;
  EXPECT_TRUE(mesh.CalculatePath({0, 0, 30}, {240, 0, 210}, path));
  EXPECT_EQ(path.status, engine::NavPathStatus::Complete);
}

TEST(NavMeshFileTest, EveryTruncationAndFlipIsRefused) {
  // A sweep over a small mesh: no cut or single-bit flip may load (or crash).
  engine::NavGeometry g;
  g.AddRectangle(0, 0, 30, 30, 0.0f);
  engine::NavBakeSettings settings;
  settings.tileSize = 16.0f;
  const auto small = engine::NavMeshBuilder::Bake(g, settings);
  ASSERT_TRUE(small);
  const std::vector<uint8_t> good = small->ToBytes();
  NavMesh mesh;
  testing_support::LogCapture logCapture;
  for (size_t cut = 0; cut < good.size(); cut += 7) EXPECT_FALSE(mesh.FromBytes(good.data(), cut, "cut")) << cut;
  // Samples every third byte. As 3 and 8 share no factor, i % 8 runs through 0, 3, 6, 1, 4, 7, 2,
  // 5, so all eight bit positions get flipped.
  for (size_t i = 0; i < good.size(); i += 3) {
    std::vector<uint8_t> bad = good;
    bad[i] ^= static_cast<uint8_t>(1u << (i % 8));
    EXPECT_FALSE(mesh.FromBytes(bad.data(), bad.size(), "flip")) << i;
  }
  // The mesh began empty, so this shows that no refused input left tiles behind.
  EXPECT_TRUE(mesh.IsEmpty());
}

TEST(NavMeshFileTest, FileErrorsAreOneLine) {
  NavMesh mesh;
  size_t before = Log::Count(LogLevel::Error);
  EXPECT_FALSE(mesh.Load(TempPath("does-not-exist.navmesh")));
  EXPECT_EQ(Log::Count(LogLevel::Error), before + 1);

  before = Log::Count(LogLevel::Error);
  EXPECT_FALSE(City().Save(TempPath("no-such-dir/city.navmesh")));
  EXPECT_EQ(Log::Count(LogLevel::Error), before + 1);

  // A damaged file on disk: refused, and saving over it works.
  const std::string path = TempPath("damaged.navmesh");
  // The temporary stream closes at the end of the statement, so the bytes are on disk before Load
  // opens the file.
  std::ofstream(path, std::ios::binary) << "SRNM garbage";
  before = Log::Count(LogLevel::Error);
  EXPECT_FALSE(mesh.Load(path));
  EXPECT_EQ(Log::Count(LogLevel::Error), before + 1);
  ASSERT_TRUE(City().Save(path));
  EXPECT_TRUE(mesh.Load(path));
  std::filesystem::remove(path);
}
