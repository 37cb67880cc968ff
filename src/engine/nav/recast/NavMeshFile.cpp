/*
 * Turns a mesh into a flat byte file and back, and refuses bytes whose counts, indices or shapes
 * do not hold together. WriteNavMeshFile appends fields in a fixed order through Writer, then one
 * record per tile and a checksum. ReadNavMeshFile takes the same fields in the same order through
 * Reader, so a change to one needs the same change in the other. It passes each tile to
 * ValidateNavTile and hands the copied tiles to NavMesh::Impl::Create. LayoutOf gives both
 * directions the offsets of a tile's sections.
 */
#include "engine/nav/recast/NavMeshFile.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>

#include <cmath>
#include <cstring>

#include "engine/nav/NavGeometry.h"

namespace engine {
namespace {

constexpr char kMagic[4] = {'S', 'R', 'N', 'M'};
constexpr int64_t kMaxCount = 1 << 22;
// A detail triangle's fourth byte flags its edges; bit 0 of each 2-bit field
// marks an edge on the polygon's outline.
constexpr unsigned char kAnyOutlineEdge =
    DT_DETAIL_EDGE_BOUNDARY | (DT_DETAIL_EDGE_BOUNDARY << 2) | (DT_DETAIL_EDGE_BOUNDARY << 4);

class Writer {
 public:
  template <class T>
  void Put(const T& value) {
    PutBytes(&value, sizeof(T));
  }
  void PutBytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  std::vector<uint8_t> bytes;
};

// Bounds-checked cursor over memory it does not own. pos_ moves only after a check that enough
// bytes remain, so it never passes size_ and size_ - pos_ cannot wrap.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <class T>
  bool Get(T& value) {
    if (size_ - pos_ < sizeof(T)) return false;
    std::memcpy(&value, data_ + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  const uint8_t* Take(size_t size) {
    if (size_ - pos_ < size) return nullptr;
    const uint8_t* p = data_ + pos_;
    pos_ += size;
    return p;
  }
  size_t Position() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Byte offsets of a Detour tile's sections, as dtNavMesh::addTile lays them out.
struct TileLayout {
  int64_t verts, polys, links, detailMeshes, detailVerts, detailTris, bvTree, offMesh, end;
};

// Each section starts where the last one ends, with sizes rounded up to 4 bytes: 13 becomes 16, 16
// stays 16. The products are 64-bit, so counts near the limit cannot overflow, and end is the
// exact size a tile must have.
TileLayout LayoutOf(const dtMeshHeader& h) {
  auto align4 = [](int64_t x) { return (x + 3) & ~int64_t{3}; };
  TileLayout l;
  l.verts = align4(sizeof(dtMeshHeader));
  l.polys = l.verts + align4(int64_t{12} * h.vertCount);
  l.links = l.polys + align4(int64_t{sizeof(dtPoly)} * h.polyCount);
  l.detailMeshes = l.links + align4(int64_t{sizeof(dtLink)} * h.maxLinkCount);
  l.detailVerts = l.detailMeshes + align4(int64_t{sizeof(dtPolyDetail)} * h.detailMeshCount);
  l.detailTris = l.detailVerts + align4(int64_t{12} * h.detailVertCount);
  l.bvTree = l.detailTris + align4(int64_t{4} * h.detailTriCount);
  l.offMesh = l.bvTree + align4(int64_t{sizeof(dtBVNode)} * h.bvNodeCount);
  l.end = l.offMesh + align4(int64_t{sizeof(dtOffMeshConnection)} * h.offMeshConCount);
  return l;
}

// Coordinates are finite and small enough that squared distances between
// them stay finite (Detour's nearest-edge search assumes they do).
bool AllFinite(const float* v, int64_t count) {
  // The test is a negated <= because comparisons with NaN are false; a plain > would let NaN
  // through.
  for (int64_t i = 0; i < count; ++i)
    if (!(std::fabs(v[i]) <= 1.0e7f)) return false;
  return true;
}

}  // namespace

// Folds in one byte at a time. Empty input returns the seed, and passing one result as the next
// seed equals hashing both ranges joined.
uint64_t NavChecksum(const uint8_t* data, size_t size, uint64_t seed) {
  // FNV-1a, eight lanes at a time would be faster but this is already far
  // quicker than reading the file.
  uint64_t h = seed;
  for (size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

namespace {

// The shape rules Detour's ray casts rely on to make progress (any-angle
// search casts rays through the mesh and would never return on a mesh that
// folds over itself): the tile sits in its grid cell, every polygon is convex
// with the same winding and inside the tile, neighbours share an edge in
// opposite directions, and edges that lead to other tiles lie on the border.
bool CheckTileGeometry(const dtMeshHeader& h, const std::vector<dtPoly>& polys, const std::vector<float>& verts,
                       const dtNavMeshParams& params, std::string& error) {
  // Tile (2, 3) of a mesh at the origin with 32-unit tiles must start at x 64, z 96. eps grows
  // with the coordinates because float rounding does: here 0.01 + 0.0001 * 224 = 0.0324.
  const float minX = params.orig[0] + h.x * params.tileWidth, minZ = params.orig[2] + h.y * params.tileHeight;
  const float eps = 0.01f + 1e-4f * (std::fabs(minX) + std::fabs(minZ) + params.tileWidth + params.tileHeight);
  if (h.layer != 0 || std::fabs(h.bmin[0] - minX) > eps || std::fabs(h.bmin[2] - minZ) > eps ||
      std::fabs(h.bmax[0] - (minX + params.tileWidth)) > eps ||
      std::fabs(h.bmax[2] - (minZ + params.tileHeight)) > eps) {
    error = "tile is not where its grid position puts it";
    return false;
  }
  auto x = [&](unsigned short v) { return verts[v * 3]; };
  auto z = [&](unsigned short v) { return verts[v * 3 + 2]; };
  for (size_t v = 0; v < verts.size() / 3; ++v)
    if (verts[v * 3] < h.bmin[0] - eps || verts[v * 3] > h.bmax[0] + eps || verts[v * 3 + 2] < h.bmin[2] - eps ||
        verts[v * 3 + 2] > h.bmax[2] + eps) {
      error = "tile vertex " + std::to_string(v) + " lies outside the tile";
      return false;
    }
  for (size_t i = 0; i < polys.size(); ++i) {
    const dtPoly& p = polys[i];
    const std::string which = "tile polygon " + std::to_string(i);
    // Winding: every turn of a convex polygon goes the same way; Detour's
    // polygons turn clockwise seen from above (negative 2-D cross product here).
    double area = 0.0;
    for (int j = 0; j < p.vertCount; ++j) {
      const unsigned short a = p.verts[j], b = p.verts[(j + 1) % p.vertCount], c = p.verts[(j + 2) % p.vertCount];
      // Cross product of a-b and a-c in the x-z plane. For a (0, 0), b (0, 1), c (1, 1) it is 0 *
      // 1 - 1 * 1 = -1, a correct turn; three corners in line give 0 and also pass.
      const double turn = (double{x(b)} - x(a)) * (double{z(c)} - z(a)) - (double{z(b)} - z(a)) * (double{x(c)} - x(a));
      if (turn > 1e-6) {
        error = which + " is not convex";
        return false;
      }
      area += double{x(a)} * z(b) - double{x(b)} * z(a);
    }
    // area is twice the signed area, -2 for a unit square. Corners all on one line pass each turn
    // test with 0, so this is what rejects them.
    if (!(area < -1e-6)) {
      error = which + " has no area or the wrong winding";
      return false;
    }
    for (int j = 0; j < p.vertCount; ++j) {
      const unsigned short nei = p.neis[j];
      const unsigned short a = p.verts[j], b = p.verts[(j + 1) % p.vertCount];
      if (nei == 0) continue;
      if (nei & DT_EXT_LINK) {
        const int dir = nei & ~DT_EXT_LINK;
        // Directions 0, 4, 2 and 6 stand for the max x, min x, max z and min z sides, and both
        // ends of the edge must lie on that side. Any other direction fails.
        const bool onBorder = (dir == 0 && std::fabs(x(a) - h.bmax[0]) <= eps && std::fabs(x(b) - h.bmax[0]) <= eps) ||
                              (dir == 4 && std::fabs(x(a) - h.bmin[0]) <= eps && std::fabs(x(b) - h.bmin[0]) <= eps) ||
                              (dir == 2 && std::fabs(z(a) - h.bmax[2]) <= eps && std::fabs(z(b) - h.bmax[2]) <= eps) ||
                              (dir == 6 && std::fabs(z(a) - h.bmin[2]) <= eps && std::fabs(z(b) - h.bmin[2]) <= eps);
        if (!onBorder) {
          error = which + " leads to another tile from inside the tile";
          return false;
        }
        continue;
      }
      // neis holds one-based polygon numbers, 0 meaning no neighbour, hence the - 1. If polygon 0
      // names neighbour 3, polys[2] must hold the same edge as b to a, since both wind the same
      // way, with 1 as its neighbour.
      const dtPoly& q = polys[nei - 1];
      bool shared = false;
      for (int k = 0; k < q.vertCount && !shared; ++k)
        shared = q.verts[k] == b && q.verts[(k + 1) % q.vertCount] == a && q.neis[k] == i + 1;
      if (!shared) {
        error = which + " and its neighbour do not share an edge";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Later checks depend on earlier ones: counts are bounded before offsets are computed, the total
// size is matched before a section is read, and polygon indices are checked before the geometry
// test uses them. Moving one up can read outside the data.
bool ValidateNavTile(const unsigned char* data, int size, const dtNavMeshParams& params, std::string& error) {
  const int maxPolysPerTile = params.maxPolys;
  if (size < static_cast<int>(sizeof(dtMeshHeader))) {
    error = "tile data is shorter than its header";
    return false;
  }
  dtMeshHeader h;
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) {
    error = "tile data has an unknown format";
    return false;
  }
  const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  for (int c : counts)
    if (c < 0 || c > kMaxCount) {
      error = "tile counts are out of range";
      return false;
    }
  // Polygons store vertex indices in 16 bits, which caps vertCount at 0xFFFF. Off-mesh connections
  // are not accepted, so their base must equal the polygon count.
  if (h.polyCount < 1 || h.polyCount > maxPolysPerTile || h.vertCount > 0xFFFF || h.maxLinkCount < 1 ||
      h.detailMeshCount != h.polyCount || h.offMeshConCount != 0 || h.offMeshBase != h.polyCount) {
    error = "tile counts do not fit together";
    return false;
  }
  const TileLayout l = LayoutOf(h);
  // Once this matches, each section lies inside the data, so the section copies below need no
  // bounds checks of their own.
  if (l.end != size) {
    error = "tile size does not match its counts";
    return false;
  }
  if (!AllFinite(h.bmin, 3) || !AllFinite(h.bmax, 3) || !std::isfinite(h.bvQuantFactor) ||
      !std::isfinite(h.walkableClimb)) {
    error = "tile bounds are not numbers";
    return false;
  }
  // Queries quantise points into the tile's 16-bit search tree grid.
  for (int i = 0; i < 3; ++i)
    if (!(h.bmin[i] <= h.bmax[i]) ||
        (h.bvNodeCount > 0 && !(h.bvQuantFactor > 0.0f && (h.bmax[i] - h.bmin[i]) * h.bvQuantFactor <= 65535.0f))) {
      error = "tile bounds do not fit its search tree";
      return false;
    }
  // Copies, because the blob need not be aligned for the section types.
  std::vector<float> verts(static_cast<size_t>(h.vertCount) * 3);
  if (!verts.empty()) std::memcpy(verts.data(), data + l.verts, verts.size() * sizeof(float));
  std::vector<float> detailVerts(static_cast<size_t>(h.detailVertCount) * 3);
  if (!detailVerts.empty()) std::memcpy(detailVerts.data(), data + l.detailVerts, detailVerts.size() * sizeof(float));
  if (!AllFinite(verts.data(), static_cast<int64_t>(verts.size())) ||
      !AllFinite(detailVerts.data(), static_cast<int64_t>(detailVerts.size()))) {
    error = "tile vertices are not numbers";
    return false;
  }
  const unsigned char* detailTris = data + l.detailTris;
  std::vector<dtPoly> polys(static_cast<size_t>(h.polyCount));
  std::memcpy(polys.data(), data + l.polys, polys.size() * sizeof(dtPoly));
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& poly = polys[i];
    if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON || poly.getType() != DT_POLYTYPE_GROUND ||
        poly.getArea() > kNavMaxArea) {
      error = "tile polygon " + std::to_string(i) + " is malformed";
      return false;
    }
    for (int j = 0; j < poly.vertCount; ++j) {
      const unsigned short nei = poly.neis[j];
      // Neighbours are one-based, so nei equal to polyCount is the last polygon and valid. An
      // external edge holds a direction instead, which CheckTileGeometry tests.
      if (poly.verts[j] >= h.vertCount || (!(nei & DT_EXT_LINK) && nei > h.polyCount)) {
        error = "tile polygon " + std::to_string(i) + " points outside the tile";
        return false;
      }
    }
    dtPolyDetail pd;
    std::memcpy(&pd, data + l.detailMeshes + int64_t{sizeof(dtPolyDetail)} * i, sizeof pd);
    // Added in 64 bits, so a large base cannot wrap round to a small sum and pass.
    if (int64_t{pd.vertBase} + pd.vertCount > h.detailVertCount ||
        int64_t{pd.triBase} + pd.triCount > h.detailTriCount) {
      error = "tile detail mesh " + std::to_string(i) + " points outside the tile";
      return false;
    }
    // Detour's closest-point search walks the detail triangles' outline
    // edges and assumes a polygon has at least one.
    bool hasOutline = false;
    for (int t = 0; t < pd.triCount; ++t) {
      const unsigned char* tri = detailTris + (int64_t{pd.triBase} + t) * 4;
      // Indices below poly.vertCount name the polygon's own corners, the rest its detail vertices:
      // with 4 corners and 2 detail vertices, 0 to 5 are valid.
      for (int k = 0; k < 3; ++k)
        if (tri[k] >= poly.vertCount + pd.vertCount) {
          error = "tile detail triangle of polygon " + std::to_string(i) + " is malformed";
          return false;
        }
      hasOutline = hasOutline || (tri[3] & kAnyOutlineEdge) != 0;
    }
    // A polygon with no detail triangles never enters the loop and is refused here too.
    if (!hasOutline) {
      error = "tile detail mesh of polygon " + std::to_string(i) + " has no outline";
      return false;
    }
  }
  if (!CheckTileGeometry(h, polys, verts, params, error)) return false;
  for (int n = 0; n < h.bvNodeCount; ++n) {
    dtBVNode node;
    std::memcpy(&node, data + l.bvTree + int64_t{sizeof(dtBVNode)} * n, sizeof node);
    // A node with i >= 0 is a leaf naming a polygon. A negative i tells a walk to skip -i nodes:
    // node 3 with i = -4 goes on at 7, which is allowed with 7 nodes because it is the end. The
    // skip is at least 1, so a walk moves forward. The lower limit keeps n - node.i from
    // overflowing.
    const bool ok = node.i >= 0 ? node.i < h.polyCount : (node.i > -kMaxCount && n - node.i <= h.bvNodeCount);
    if (!ok) {
      error = "tile search tree is malformed";
      return false;
    }
  }
  return true;
}

std::vector<uint8_t> WriteNavMeshFile(const NavMesh::Impl* impl) {
  Writer w;
  dtNavMeshParams params{};
  // A null mesh has no parameters to copy. These values keep the tile sizes above zero and both
  // limits at 1, the least the reader accepts.
  params.tileWidth = params.tileHeight = 1.0f;
  params.maxTiles = 1;
  params.maxPolys = 1;
  NavMeshInfo info;
  if (impl) {
    params = *impl->mesh->getParams();
    info = impl->info;
  }
  w.PutBytes(kMagic, 4);
  w.Put(kNavFileVersion);
  w.Put(info.sourceHash);
  w.PutBytes(params.orig, sizeof params.orig);
  w.Put(params.tileWidth);
  w.Put(params.tileHeight);
  w.Put(static_cast<int32_t>(params.maxTiles));
  w.Put(static_cast<int32_t>(params.maxPolys));
  const float infoValues[] = {info.agentRadius, info.agentHeight, info.agentMaxClimb,
                              info.cellSize,    info.cellHeight,  info.tileSize};
  w.PutBytes(infoValues, sizeof infoValues);

  std::vector<const dtMeshTile*> tiles;
  if (impl) {
    const dtNavMesh& mesh = *impl->mesh;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
      const dtMeshTile* tile = mesh.getTile(i);
      // Slots without a header hold no tile; leaving them out makes the stored count the number of
      // records that follow.
      if (tile && tile->header && tile->dataSize > 0) tiles.push_back(tile);
    }
  }
  w.Put(static_cast<uint32_t>(tiles.size()));
  std::vector<unsigned char> copy;
  for (const dtMeshTile* tile : tiles) {
    // Clear the links Detour wrote when the tile joined the mesh: they are
    // rebuilt on load and depend on the order tiles were added.
    copy.assign(tile->data, tile->data + tile->dataSize);
    const TileLayout l = LayoutOf(*tile->header);
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const unsigned int none = 0;
      std::memcpy(copy.data() + l.polys + int64_t{sizeof(dtPoly)} * p + offsetof(dtPoly, firstLink), &none,
                  sizeof none);
    }
    std::memset(copy.data() + l.links, 0, static_cast<size_t>(l.detailMeshes - l.links));
    w.Put(static_cast<int32_t>(tile->header->x));
    w.Put(static_cast<int32_t>(tile->header->y));
    w.Put(static_cast<int32_t>(tile->header->layer));
    w.Put(static_cast<uint32_t>(copy.size()));
    w.PutBytes(copy.data(), copy.size());
  }
  // Computed before it is appended, so it covers all bytes but its own 8.
  const uint64_t checksum = NavChecksum(w.bytes.data(), w.bytes.size());
  w.Put(checksum);
  // bytes is a member, not a local variable, so a plain return would copy it.
  return std::move(w.bytes);
}

// Magic and version come before the checksum, so a foreign file or another format version gets its
// own message. Tiles are copied out, so data may be freed after the return.
std::unique_ptr<NavMesh::Impl> ReadNavMeshFile(const uint8_t* data, size_t size, std::string& error) {
  Reader r(data, size);
  const uint8_t* magic = r.Take(4);
  if (!magic) {
    error = size == 0 ? "the file is empty" : "the file is truncated";
    return nullptr;
  }
  if (std::memcmp(magic, kMagic, 4) != 0) {
    error = "not a navigation mesh file";
    return nullptr;
  }
  uint32_t version = 0;
  if (!r.Get(version)) {
    error = "the file is truncated";
    return nullptr;
  }
  if (version != kNavFileVersion) {
    error = "unsupported version " + std::to_string(version) + " (expected " + std::to_string(kNavFileVersion) + ")";
    return nullptr;
  }
  // magic, version, hash, origin, tile sizes, limits, info, tile count; checksum.
  constexpr size_t kHeaderSize = 4 + 4 + 8 + 12 + 8 + 8 + 24 + 4;
  // The smallest file is 72 + 8 = 80 bytes, a mesh with no tiles. This check also keeps size - 8
  // below from wrapping.
  if (size < kHeaderSize + 8) {
    error = "the file is truncated";
    return nullptr;
  }
  uint64_t stored = 0;
  std::memcpy(&stored, data + size - 8, 8);
  if (NavChecksum(data, size - 8) != stored) {
    error = "checksum mismatch (the file is truncated or corrupt)";
    return nullptr;
  }
  // Ends before the checksum, so no field or tile can read into it; magic and version, the first 8
  // bytes, are already done.
  Reader body(data, size - 8);
  body.Take(8);
  NavMeshInfo info;
  dtNavMeshParams params{};
  int32_t maxTiles = 0, maxPolys = 0;
  float infoValues[6];
  uint32_t tileCount = 0;
  if (!body.Get(info.sourceHash) || !body.Get(params.orig) || !body.Get(params.tileWidth) ||
      !body.Get(params.tileHeight) || !body.Get(maxTiles) || !body.Get(maxPolys) || !body.Get(infoValues) ||
      !body.Get(tileCount)) {
    error = "the file is truncated";
    return nullptr;
  }
  info.agentRadius = infoValues[0];
  info.agentHeight = infoValues[1];
  info.agentMaxClimb = infoValues[2];
  info.cellSize = infoValues[3];
  info.cellHeight = infoValues[4];
  info.tileSize = infoValues[5];
  params.maxTiles = maxTiles;
  params.maxPolys = maxPolys;
  // Tile and polygon numbers share 22 bits of a reference, so the limits bound each other: 1024
  // tiles take 10 bits and leave 12, or 4096 polygons per tile. maxTiles is known to be positive
  // before its cast to unsigned.
  if (!AllFinite(params.orig, 3) || !(params.tileWidth > 0) || !(params.tileHeight > 0) ||
      !std::isfinite(params.tileWidth) || !std::isfinite(params.tileHeight) || maxTiles < 1 || maxTiles > kMaxCount ||
      maxPolys < 1 || maxPolys > kMaxCount || tileCount > static_cast<uint32_t>(maxTiles) ||
      NavIlog2(NavNextPow2(maxTiles)) + NavIlog2(NavNextPow2(maxPolys)) > kNavTileAndPolyBits) {
    error = "the mesh parameters are out of range";
    return nullptr;
  }
  std::vector<NavTileBlob> tiles;
  // The blobs are raw pointers that nothing frees on its own, so each failure return from here
  // until Create must call this.
  auto freeAll = [&tiles] {
    for (NavTileBlob& t : tiles) dtFree(t.data);
    tiles.clear();
  };
  for (uint32_t i = 0; i < tileCount; ++i) {
    int32_t x = 0, y = 0, layer = 0;
    uint32_t tileSize = 0;
    const uint8_t* bytes = nullptr;
    // The cap is 4194304 * 64 = 268435456 bytes, which fits the int that tile sizes are cast to.
    // bytes is set last, only for an accepted size.
    if (!body.Get(x) || !body.Get(y) || !body.Get(layer) || !body.Get(tileSize) ||
        tileSize > static_cast<uint32_t>(kMaxCount) * 64 || !(bytes = body.Take(tileSize))) {
      freeAll();
      error = "tile " + std::to_string(i) + " is truncated";
      return nullptr;
    }
    std::string tileError;
    dtMeshHeader header{};
    // A record shorter than a header leaves header zeroed; ValidateNavTile then refuses it by
    // size.
    if (tileSize >= sizeof header) std::memcpy(&header, bytes, sizeof header);
    if (!ValidateNavTile(bytes, static_cast<int>(tileSize), params, tileError) || header.x != x || header.y != y ||
        header.layer != layer) {
      freeAll();
      error = "tile " + std::to_string(i) + " is malformed: " + (tileError.empty() ? "wrong position" : tileError);
      return nullptr;
    }
    // Must come from dtAlloc, because the blob is released with dtFree.
    auto* copy = static_cast<unsigned char*>(dtAlloc(tileSize, DT_ALLOC_PERM));
    if (!copy) {
      freeAll();
      error = "out of memory";
      return nullptr;
    }
    std::memcpy(copy, bytes, tileSize);
    tiles.push_back({copy, static_cast<int>(tileSize)});
  }
  if (body.Position() != size - 8) {
    freeAll();
    error = "unexpected data after the last tile";
    return nullptr;
  }
  // Create owns the blobs from here, even when it fails, so freeAll must not run after it.
  return NavMesh::Impl::Create(params, tiles, info, error);
}

}  // namespace engine
