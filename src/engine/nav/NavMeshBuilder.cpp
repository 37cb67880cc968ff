/*
 * Turns triangle geometry into a tiled Detour navigation mesh by way of Recast. Bake checks its
 * input, sorts triangles into walkable and blocking, derives the cell-based configuration and the
 * tile grid, and gives each tile the triangles that reach it. Worker threads then run BakeTile on
 * tiles with something drivable, sharing one read-only BakeInput and writing to separate result
 * slots. After all threads are joined, the packed tiles are gathered in grid order, checked
 * against Detour's reference bits and passed to NavMesh::Impl::Create. Packed tile data is raw
 * Detour memory, so error paths that already hold tiles must release them with dtFree.
 */
#include "engine/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/nav/recast/NavMeshImpl.h"

namespace engine {
namespace {

// Recast reports failures through its context; keep the first error line.
class BuildContext : public rcContext {
 public:
  // Passing true switches on the context's logging; without it doLog would not be called and
  // firstError would stay empty.
  BuildContext() : rcContext(true) {}
  // One context serves many tiles in turn, so BakeTile clears this before each one.
  std::string firstError;

 protected:
  // The length is clamped at 0 because a negative value cast to size_t would become a huge count.
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(msg, static_cast<size_t>(std::max(len, 0)));
  }
};

// Memory from an rcAlloc function must go back through its matching rcFree function. These
// deleters let unique_ptr do that on each early return of BakeTile.
struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Everything the tile bakes share, read-only while they run.
struct BakeInput {
  std::vector<float> verts;  // x, y, z per vertex
  // Borrowed from the geometry given to Bake, which must stay alive and unchanged until the
  // workers are joined.
  const std::vector<int>* indices = nullptr;
  std::vector<uint8_t> areas;  // after the slope test
  rcConfig config{};           // per-tile fields filled in by each bake
  // Side of a tile in world units, a whole number of cells, so it can differ slightly from
  // settings.tileSize.
  float tileWorld = 0.0f;
  float detailSampleDistance = 0.0f;
  NavBakeSettings::Partition partition = NavBakeSettings::Partition::Watershed;
  // Kept beside config because Detour needs the agent's sizes in world units, not rounded to
  // cells.
  NavBakeSettings settings;
};

// One tile of the grid. The list holds triangle numbers, so corner k of triangle t is indices[t *
// 3 + k] and its area is areas[t].
struct TileJob {
  int x = 0, z = 0;
  std::vector<int> triangles;
};

// A null blob with an empty error means the tile has no walkable surface, which is not a failure.
// A non-null blob must be freed with dtFree or handed on, as nothing here frees it automatically.
struct TileResult {
  NavTileBlob blob;
  int polygons = 0;
  std::string error;
};

// Runs the Recast steps for one tile: rasterise, filter, compact, erode, split into regions, trace
// contours, build polygons and height detail, then pack for Detour. It may run on several threads
// at once, so it writes only to its own result and to ctx, which must belong to the calling
// thread.
TileResult BakeTile(const BakeInput& in, const TileJob& job, BuildContext& ctx) {
  TileResult result;
  ctx.firstError.clear();
  auto fail = [&](const char* step) {
    result.error = std::string(step) + (ctx.firstError.empty() ? "" : ": " + ctx.firstError);
    return result;
  };
  // Bounds and grid size differ per tile, and the shared input must not be written, hence the
  // copy.
  rcConfig cfg = in.config;
  const float border = cfg.borderSize * cfg.cs;
  // Each tile is baked with a border on all four sides so that erosion and regions at its edge
  // take the neighbouring ground into account and tiles meet. With 64-cell tiles and a border of
  // 5, tile 1 covers cells 59 to 133, which is the 74 cells of width set below. The y bounds stay
  // those of the whole geometry.
  cfg.bmin[0] = in.config.bmin[0] + job.x * in.tileWorld - border;
  cfg.bmin[2] = in.config.bmin[2] + job.z * in.tileWorld - border;
  cfg.bmax[0] = in.config.bmin[0] + (job.x + 1) * in.tileWorld + border;
  cfg.bmax[2] = in.config.bmin[2] + (job.z + 1) * in.tileWorld + border;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("heightfield");
  // Only the indices are gathered per tile; they still point into the full shared vertex array.
  // Entry i of areas belongs to the i-th index triple.
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  tris.reserve(job.triangles.size() * 3);
  areas.reserve(job.triangles.size());
  const std::vector<int>& indices = *in.indices;
  for (int t : job.triangles) {
    tris.insert(tris.end(), {indices[t * 3], indices[t * 3 + 1], indices[t * 3 + 2]});
    areas.push_back(in.areas[t]);
  }
  if (!rcRasterizeTriangles(&ctx, in.verts.data(), static_cast<int>(in.verts.size() / 3), tris.data(), areas.data(),
                            static_cast<int>(areas.size()), *solid, cfg.walkableClimb))
    return fail("rasterise");
  // This filter can make spans walkable again, such as a low kerb the agent can climb, so it must
  // run before the filters that take walkability away. Run after the ledge filter, it would undo
  // part of that result.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return fail("compact heightfield");
  // The compact form replaces the solid one from here on; releasing it now lowers the peak memory
  // of each worker.
  solid.reset();
  if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("erode");
  // Stays false when a step fails or when the partition matches no case, so both end as a
  // "regions" error.
  bool regions = false;
  switch (in.partition) {
    case NavBakeSettings::Partition::Watershed:
      // Watershed grows regions from the distance field, so that must be built first; the other
      // two methods do without it.
      regions = rcBuildDistanceField(&ctx, *chf) &&
                rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea);
      break;
    case NavBakeSettings::Partition::Monotone:
      regions = rcBuildRegionsMonotone(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea);
      break;
    case NavBakeSettings::Partition::Layers:
      regions = rcBuildLayerRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea);
      break;
  }
  if (!regions) return fail("regions");

  std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
    return fail("contours");
  if (contours->nconts == 0) return result;  // nothing drivable in this tile
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) return fail("polygons");
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, in.detailSampleDistance, cfg.detailSampleMaxError, *dmesh))
    return fail("detail mesh");
  if (pmesh->npolys == 0) return result;
  // Polygons store 16-bit vertex indices and Detour refuses such a tile, so this check comes first
  // to give a message that says what to change.
  if (pmesh->nverts >= 0xFFFF) {
    result.error = "too many vertices in one tile (" + std::to_string(pmesh->nverts) + "); use smaller tiles";
    return result;
  }
  // Gives each polygon the flag bit of its area, so that a query's area mask can select it: area 3
  // gets 1 << 3 = 8. Ids above kNavMaxArea share the bit of kNavMaxArea.
  for (int i = 0; i < pmesh->npolys; ++i)
    pmesh->flags[i] = static_cast<unsigned short>(1u << std::min<int>(pmesh->areas[i], kNavMaxArea));

  // These pointers only borrow from pmesh and dmesh, so both must live until dtCreateNavMeshData
  // has copied them into its own block.
  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = in.settings.agentHeight;
  params.walkableRadius = in.settings.agentRadius;
  params.walkableClimb = in.settings.agentMaxClimb;
  // Detour's tile grid calls its second axis y; here that is world z.
  params.tileX = job.x;
  params.tileY = job.z;
  params.tileLayer = 0;
  // Taken from the polygon mesh because cfg's bounds still include the border.
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    result.error = "Detour could not pack the tile";
    return result;
  }
  result.blob = {data, size};
  result.polygons = pmesh->npolys;
  return result;
}

// Reports the first broken rule through error. The return value tests that string, so it must be
// empty on entry. The slope test is written as a negated range so that NaN fails it too. A tile of
// 2 with cells of 0.3 is 6.67 cells wide and is refused.
bool CheckSettings(const NavBakeSettings& s, std::string& error) {
  auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
  auto nonNegative = [](float v) { return std::isfinite(v) && v >= 0.0f; };
  if (!positive(s.cellSize) || !positive(s.cellHeight))
    error = "cell sizes must be positive";
  else if (!positive(s.agentHeight) || !nonNegative(s.agentRadius) || !nonNegative(s.agentMaxClimb))
    error = "agent height must be positive, radius and climb not negative";
  else if (!(s.agentMaxSlope >= 0.0f && s.agentMaxSlope <= 90.0f))
    error = "the slope limit must be 0..90 degrees";
  else if (!positive(s.tileSize) || s.tileSize / s.cellSize < 8.0f || s.tileSize / s.cellSize > 4096.0f)
    error = "a tile must be 8 to 4096 cells wide";
  else if (!nonNegative(s.minRegionArea) || !nonNegative(s.mergeRegionArea) || !nonNegative(s.edgeMaxLength) ||
           !nonNegative(s.edgeMaxErrorCells) || !nonNegative(s.detailSampleDistance) ||
           !nonNegative(s.detailSampleMaxError))
    error = "region and simplification settings must not be negative";
  else if (s.maxVertsPerPoly < 3 || s.maxVertsPerPoly > DT_VERTS_PER_POLYGON)
    error = "polygons need 3 to 6 vertices";
  return error.empty();
}

}  // namespace

// Multiplication binds tighter than the xor. It keeps two equal hashes from cancelling to 0, and
// because the factor is odd, different geometry hashes stay different under the same settings.
// Changing the formula makes digests stored in existing mesh files stop matching.
uint64_t NavMeshBuilder::SourceHash(const NavGeometry& geometry, const NavBakeSettings& settings) {
  return geometry.Hash() * 0x9E3779B97F4A7C15ull ^ settings.Hash();
}

// Returns null on failure, after logging the error and storing it in the report. The report is
// optional and is reset first; after a failure it keeps the counts reached so far, while seconds
// is set only on success.
std::unique_ptr<NavMesh> NavMeshBuilder::Bake(const NavGeometry& geometry, const NavBakeSettings& settings,
                                              NavBakeReport* report) {
  const auto started = std::chrono::steady_clock::now();
  NavBakeReport local;
  NavBakeReport& rep = report ? *report : local;
  rep = NavBakeReport{};
  auto fail = [&rep](const std::string& error) -> std::unique_ptr<NavMesh> {
    rep.error = error;
    Log::Error("Navigation mesh bake failed: " + error);
    return nullptr;
  };
  std::string error;
  // Must come before everything below, which divides by the cell sizes and indexes vertices
  // without further checks.
  if (!geometry.Validate(error) || !CheckSettings(settings, error)) return fail(error);

  BakeInput in;
  in.settings = settings;
  in.partition = settings.partition;
  in.indices = &geometry.indices;
  in.verts.reserve(geometry.vertices.size() * 3);
  for (const Vec3& v : geometry.vertices) in.verts.insert(in.verts.end(), {v.x, v.y, v.z});

  // Walkable triangles steeper than the limit only block. Winding is ignored.
  const float cosSlope = std::cos(settings.agentMaxSlope * kDeg2Rad);
  const int triangleCount = geometry.TriangleCount();
  in.areas.resize(triangleCount);
  bool anyDrivable = false;
  for (int t = 0; t < triangleCount; ++t) {
    uint8_t area = geometry.areas[t];
    if (area != kNavAreaBlocked) {
      const Vec3& a = geometry.vertices[geometry.indices[t * 3]];
      const Vec3 n = Vec3::Cross(geometry.vertices[geometry.indices[t * 3 + 1]] - a,
                                 geometry.vertices[geometry.indices[t * 3 + 2]] - a);
      const float length = n.Length();
      // The negated test also blocks triangles with zero area or a NaN normal. Comparing with
      // cosSlope * length avoids normalising: a normal of (0, 3, 4) has length 5, and at a 45
      // degree limit 3 is less than 3.54, so the triangle is blocked.
      if (!(length > 0.0f) || std::fabs(n.y) < cosSlope * length) area = kNavAreaBlocked;
    }
    in.areas[t] = area;
    anyDrivable = anyDrivable || area != kNavAreaBlocked;
  }
  if (!anyDrivable) return fail("the geometry has no drivable triangle");

  const Bounds bounds = geometry.ComputeBounds();
  rcConfig& cfg = in.config;
  cfg.cs = settings.cellSize;
  cfg.ch = settings.cellHeight;
  cfg.walkableSlopeAngle = settings.agentMaxSlope;
  // Height and radius round up and climb rounds down, so the agent is never treated as smaller or
  // more able than asked. With cells 0.2 high, a height of 1.5 gives 8 cells and a climb of 0.5
  // gives 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(settings.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(settings.edgeMaxLength / cfg.cs);
  cfg.maxSimplificationError = settings.edgeMaxErrorCells;
  // Areas are divided by the area of a cell: 8 square metres with 0.5 m cells become 32 cells.
  cfg.minRegionArea = static_cast<int>(settings.minRegionArea / (cfg.cs * cfg.cs));
  cfg.mergeRegionArea = static_cast<int>(settings.mergeRegionArea / (cfg.cs * cfg.cs));
  cfg.maxVertsPerPoly = settings.maxVertsPerPoly;
  cfg.tileSize = static_cast<int>(std::lround(settings.tileSize / cfg.cs));
  // Erosion eats walkableRadius cells inwards from the edge of the baked grid; the extra 3 keep
  // that effect clear of the tile proper.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.detailSampleDist = settings.detailSampleDistance;
  cfg.detailSampleMaxError = settings.detailSampleMaxError;
  // A spacing below about one cell becomes 0, which turns off Recast's height sampling inside
  // polygons.
  in.detailSampleDistance = settings.detailSampleDistance < 0.9f * cfg.cs ? 0.0f : settings.detailSampleDistance;
  const float bmin[3] = {bounds.min.x, bounds.min.y, bounds.min.z};
  const float bmax[3] = {bounds.max.x, bounds.max.y, bounds.max.z};
  rcVcopy(cfg.bmin, bmin);
  rcVcopy(cfg.bmax, bmax);
  // Recast stores span heights in a small bit field, so the whole height range must fit in it,
  // less a margin of 16 cells. A larger cell height allows taller geometry.
  if ((bmax[1] - bmin[1]) / cfg.ch > RC_SPAN_MAX_HEIGHT - 16)
    return fail("the geometry is " + std::to_string(bmax[1] - bmin[1]) + " m tall, more than the cell height allows");
  // Computed from the rounded cell count so that tile borders fall on cell borders: a 32 m tile
  // with 0.3 m cells becomes 107 cells, or 32.1 m.
  in.tileWorld = cfg.tileSize * cfg.cs;
  int gridW = 0, gridH = 0;
  rcCalcGridSize(bmin, bmax, cfg.cs, &gridW, &gridH);
  // Rounds up so the last, partly filled tile counts: 130 cells in tiles of 64 give 3. At least
  // one tile is kept for geometry with no extent on an axis.
  const int tilesX = std::max(1, (gridW + cfg.tileSize - 1) / cfg.tileSize);
  const int tilesZ = std::max(1, (gridH + cfg.tileSize - 1) / cfg.tileSize);
  rep.tilesX = tilesX;
  rep.tilesZ = tilesZ;
  const int tileBits = static_cast<int>(NavIlog2(NavNextPow2(static_cast<unsigned>(tilesX * tilesZ))));
  // Tile and polygon numbers share a fixed number of bits in a Detour reference, so more tiles
  // leave room for fewer polygons in each. At least 6 bits, or 64 polygons per tile, must remain.
  if (static_cast<int64_t>(tilesX) * tilesZ > (1 << 20) || tileBits > kNavTileAndPolyBits - 6)
    return fail(std::to_string(tilesX) + " x " + std::to_string(tilesZ) + " tiles are too many; use larger tiles");

  // Triangles per tile, by their bounds grown by the tile border.
  std::vector<TileJob> jobs(static_cast<size_t>(tilesX) * tilesZ);
  for (int z = 0; z < tilesZ; ++z)
    for (int x = 0; x < tilesX; ++x) {
      jobs[z * tilesX + x].x = x;
      jobs[z * tilesX + x].z = z;
    }
  std::vector<bool> hasDrivable(jobs.size(), false);
  const float border = cfg.borderSize * cfg.cs;
  for (int t = 0; t < triangleCount; ++t) {
    float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
    for (int k = 0; k < 3; ++k) {
      const Vec3& v = geometry.vertices[geometry.indices[t * 3 + k]];
      minX = std::min(minX, v.x);
      maxX = std::max(maxX, v.x);
      minZ = std::min(minZ, v.z);
      maxZ = std::max(maxZ, v.z);
    }
    // Growing the bounds by the border hands a triangle to neighbours that only see it in their
    // border. With 32 m tiles and a 1.5 m border, x from 33 to 40 gives tiles 0 and 1, though the
    // triangle lies wholly in tile 1. Clamping keeps triangles at the outer edge inside the grid.
    const int x0 = Clamp(FloorToInt((minX - border - bmin[0]) / in.tileWorld), 0, tilesX - 1);
    const int x1 = Clamp(FloorToInt((maxX + border - bmin[0]) / in.tileWorld), 0, tilesX - 1);
    const int z0 = Clamp(FloorToInt((minZ - border - bmin[2]) / in.tileWorld), 0, tilesZ - 1);
    const int z1 = Clamp(FloorToInt((maxZ + border - bmin[2]) / in.tileWorld), 0, tilesZ - 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        // Blocked triangles are added too, since they obstruct the ground around them, but they
        // alone do not make a tile worth baking.
        jobs[z * tilesX + x].triangles.push_back(t);
        if (in.areas[t] != kNavAreaBlocked) hasDrivable[z * tilesX + x] = true;
      }
  }
  std::vector<int> work;
  for (size_t i = 0; i < jobs.size(); ++i)
    if (hasDrivable[i]) work.push_back(static_cast<int>(i));

  // Tiles are independent: bake them on worker threads, keep the results in
  // tile order so the mesh is the same whatever the thread count.
  std::vector<TileResult> results(work.size());
  // A setting of 0 or less picks the hardware's thread count, at most 8; hardware_concurrency may
  // return 0, which becomes 1. An explicit setting is not held to 8, but neither choice exceeds
  // the number of tiles to bake.
  int threads = settings.threads > 0
                    ? settings.threads
                    : static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
  threads = std::max(1, std::min(threads, static_cast<int>(work.size())));
  // Each fetch-and-increment hands an index to exactly one worker. The results vector is never
  // resized while they run, so writing to separate elements needs no lock.
  std::atomic<size_t> next{0};
  auto worker = [&] {
    BuildContext ctx;
    for (size_t i = next++; i < work.size(); i = next++) results[i] = BakeTile(in, jobs[work[i]], ctx);
  };
  // This thread works too; if the system refuses more threads, the ones
  // that started (and this one) share the tiles.
  std::vector<std::thread> pool;
  try {
    for (int i = 1; i < threads; ++i) pool.emplace_back(worker);
  } catch (const std::system_error&) {
  }
  worker();
  // Joining must come before results are read, and before the locals that worker captures by
  // reference go away.
  for (std::thread& t : pool) t.join();

  std::vector<NavTileBlob> tiles;
  std::string tileError;
  // The loop goes on after an error so that every packed tile is collected and can be freed. The
  // error reported is the first in tile order, not in time, so it does not depend on thread
  // timing.
  for (size_t i = 0; i < results.size(); ++i) {
    TileResult& r = results[i];
    if (!r.error.empty() && tileError.empty())
      tileError = "tile (" + std::to_string(jobs[work[i]].x) + ", " + std::to_string(jobs[work[i]].z) + "): " + r.error;
    if (!r.blob.data) continue;
    tiles.push_back(r.blob);
    rep.polygons += r.polygons;
    rep.maxPolygonsPerTile = std::max(rep.maxPolygonsPerTile, r.polygons);
  }
  rep.tilesBaked = static_cast<int>(tiles.size());
  auto freeTiles = [&tiles] {
    for (NavTileBlob& t : tiles) dtFree(t.data);
  };
  if (!tileError.empty()) {
    freeTiles();
    return fail(tileError);
  }
  if (tiles.empty())
    return fail("no drivable area is left after fitting the agent (is the road narrower than the agent?)");
  const int polyBits = kNavTileAndPolyBits - tileBits;
  // Uses the bits left over by the tile number: 300 polygons round up to 512 and need 9 bits.
  if (static_cast<int>(NavIlog2(NavNextPow2(static_cast<unsigned>(rep.maxPolygonsPerTile)))) > polyBits) {
    freeTiles();
    return fail("a tile has " + std::to_string(rep.maxPolygonsPerTile) + " polygons, more than " +
                std::to_string(1 << polyBits) + " fit beside " + std::to_string(tilesX * tilesZ) +
                " tiles; use smaller tiles");
  }

  dtNavMeshParams params{};
  // Must be the same origin BakeTile measures from, or tiles would not line up with their grid
  // places.
  rcVcopy(params.orig, bmin);
  params.tileWidth = in.tileWorld;
  params.tileHeight = in.tileWorld;
  params.maxTiles = tilesX * tilesZ;
  params.maxPolys = 1 << polyBits;
  NavMeshInfo info;
  info.agentRadius = settings.agentRadius;
  info.agentHeight = settings.agentHeight;
  info.agentMaxClimb = settings.agentMaxClimb;
  info.cellSize = settings.cellSize;
  info.cellHeight = settings.cellHeight;
  // Records the rounded tile size actually used, not the one requested.
  info.tileSize = in.tileWorld;
  info.sourceHash = SourceHash(geometry, settings);
  std::unique_ptr<NavMesh::Impl> impl = NavMesh::Impl::Create(params, tiles, info, error);
  if (!impl) return fail(error);
  rep.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return std::make_unique<NavMesh>(std::move(impl));
}

}  // namespace engine
