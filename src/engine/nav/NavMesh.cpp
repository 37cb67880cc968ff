/*
 * Answers nearest-point, ray, path and random-point queries on a Detour navigation mesh, and saves
 * and loads that mesh. Impl::Create builds the state from baked tiles; it holds the Detour mesh,
 * one query object and work buffers that are reused between calls. Because const queries write to
 * those buffers, one NavMesh must not be queried from several threads at once. Position queries
 * first reject unusable coordinates, then turn the area mask into a filter and snap to a polygon
 * inside a limited search box. CalculatePath goes on to chain searches into a corridor and pull it
 * into corners.
 */
#include "engine/nav/NavMesh.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/nav/recast/NavMeshFile.h"
#include "engine/nav/recast/NavMeshImpl.h"

namespace engine {
namespace {

// Detour turns coordinates into tile indices with float-to-int casts; keep
// query points well inside the int range (and away from NaN).
constexpr float kMaxCoordinate = 1.0e6f;
// Polygons per search round, and the whole corridor's cap.
constexpr size_t kMaxCorridorPolys = 262144;
// Bounds how often CalculatePath may resume a search, so its loop ends even when rounds keep
// making small progress.
constexpr int kMaxSearchRounds = 64;

bool IsUsable(const Vec3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::fabs(p.x) < kMaxCoordinate &&
         std::fabs(p.y) < kMaxCoordinate && std::fabs(p.z) < kMaxCoordinate;
}

// Shifting by 32 or more is undefined, so such an area gets no bit and matches no mask.
uint32_t AreaBit(unsigned area) { return area < 32 ? 1u << area : 0u; }

// Detour compares these with a polygon's 16 flag bits, so mask bits from 16 up have no effect
// here, and a mask of 0 accepts no polygon.
dtQueryFilter MakeFilter(uint32_t areaMask) {
  dtQueryFilter filter;
  filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xFFFFu));
  filter.setExcludeFlags(0);
  return filter;
}

// Half extents clamped so the box reaches no farther than the far side of the
// mesh: a huge search distance must not make Detour walk millions of empty
// tile cells.
void ClampExtents(const NavMesh::Impl& impl, const float center[3], const Vec3& wanted, float out[3]) {
  const Vec3 mid = impl.bounds.Center();
  const Vec3 half = impl.bounds.Extents();
  // Along each axis the limit is the distance to the mesh's centre plus its half size plus 1. For
  // a mesh centred on 0 with half size 100, a point at 500 gets at most 601, however large the
  // wanted distance. The lower limit of 0.01 keeps the box from being flat.
  for (int i = 0; i < 3; ++i) out[i] = Clamp(wanted[i], 0.01f, std::fabs(center[i] - mid[i]) + half[i] + 1.0f);
}

float DistanceSq2D(const float* a, const float* b) {
  const float dx = a[0] - b[0], dz = a[2] - b[2];
  return dx * dx + dz * dz;
}

// Cuts loops out of a corridor stitched from several searches.
void RemoveLoops(std::vector<dtPolyRef>& corridor) {
  // Maps a polygon to its position in `out`. When one turns up again, everything after its first
  // visit is cut: 1 2 3 2 4 becomes 1 2 4.
  std::unordered_map<dtPolyRef, size_t> seen;
  std::vector<dtPolyRef> out;
  out.reserve(corridor.size());
  for (dtPolyRef ref : corridor) {
    auto it = seen.find(ref);
    if (it != seen.end()) {
      const size_t keep = it->second + 1;
      // The polygons cut away must be forgotten too, or a later visit to one would be taken for a
      // loop and use a stale position.
      for (size_t k = keep; k < out.size(); ++k) seen.erase(out[k]);
      out.resize(keep);
      continue;
    }
    seen[ref] = out.size();
    out.push_back(ref);
  }
  corridor.swap(out);
}

}  // namespace

// Rounds up to a power of two by copying the highest bit of v - 1 into all lower bits and adding
// 1: 5 becomes 4, then 7, then 8. The decrement keeps 8 at 8. Inputs must not exceed 2^31, since
// the final addition would wrap to 0.
unsigned int NavNextPow2(unsigned int v) {
  if (v == 0) return 1;
  --v;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return v + 1;
}

// The logarithm rounded down: 8 and 9 both give 3. Both 0 and 1 give 0.
unsigned int NavIlog2(unsigned int v) {
  unsigned int r = 0;
  while (v >>= 1) ++r;
  return r;
}

// Takes over the tile data however it ends: a blob is either handed to the mesh or freed here, and
// its pointer in `tiles` is cleared. The caller must not free the data afterwards.
std::unique_ptr<NavMesh::Impl> NavMesh::Impl::Create(const dtNavMeshParams& params, std::vector<NavTileBlob>& tiles,
                                                     const NavMeshInfo& info, std::string& error) {
  auto freeFrom = [&tiles](size_t first) {
    for (size_t i = first; i < tiles.size(); ++i) {
      dtFree(tiles[i].data);
      tiles[i].data = nullptr;
    }
  };
  auto impl = std::make_unique<Impl>();
  impl->info = info;
  impl->mesh.reset(dtAllocNavMesh());
  impl->query.reset(dtAllocNavMeshQuery());
  if (!impl->mesh || !impl->query || dtStatusFailed(impl->mesh->init(&params))) {
    error = "the mesh parameters are invalid (" + std::to_string(params.maxTiles) + " tiles, " +
            std::to_string(params.maxPolys) + " polygons per tile)";
    freeFrom(0);
    return nullptr;
  }
  for (size_t i = 0; i < tiles.size(); ++i) {
    // DT_TILE_FREE_DATA makes the mesh release the block with dtFree, so it must come from
    // Detour's allocator. A failed addTile does not take the block, which is why freeFrom starts
    // at i.
    const dtStatus status = impl->mesh->addTile(tiles[i].data, tiles[i].size, DT_TILE_FREE_DATA, 0, nullptr);
    if (dtStatusFailed(status)) {
      error = "tile " + std::to_string(i) + " could not be added (duplicate or out of range)";
      freeFrom(i);
      return nullptr;
    }
    tiles[i].data = nullptr;  // owned by the mesh now
  }
  if (dtStatusFailed(impl->query->init(impl->mesh.get(), kNavQueryNodes))) {
    error = "the query could not be set up";
    // Nothing to free by hand here: by now the mesh owns the data of all tiles.
    return nullptr;
  }
  const dtNavMesh& mesh = *impl->mesh;
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    // getTile walks the mesh's fixed set of slots; one without a header is unused.
    if (!tile || !tile->header) continue;
    ++impl->tileCount;
    impl->polygonCount += tile->header->polyCount;
    impl->bounds.Encapsulate({tile->header->bmin[0], tile->header->bmin[1], tile->header->bmin[2]});
    impl->bounds.Encapsulate({tile->header->bmax[0], tile->header->bmax[1], tile->header->bmax[2]});
  }
  impl->segment.resize(kNavSegmentPolys);
  return impl;
}

// ---- NavMesh ----------------------------------------------------------------

NavMesh::NavMesh() = default;
NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Destroying the unique_ptr needs the full Impl type, which this source file has through
// NavMeshImpl.h.
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

// True both without a mesh and for a mesh with no tiles. The queries check this first, and may use
// impl_ freely after it.
bool NavMesh::IsEmpty() const { return !impl_ || impl_->tileCount == 0; }
int NavMesh::TileCount() const { return impl_ ? impl_->tileCount : 0; }
int NavMesh::PolygonCount() const { return impl_ ? impl_->polygonCount : 0; }
Bounds NavMesh::GetBounds() const { return impl_ ? impl_->bounds : Bounds{}; }

const NavMeshInfo& NavMesh::Info() const {
  // Gives callers a valid reference when no mesh is loaded. A reference into impl_ lasts only
  // until another mesh is loaded or the object goes.
  static const NavMeshInfo kNone;
  return impl_ ? impl_->info : kNone;
}

// Returns a flat list in which three consecutive points make a triangle, taken from the height
// detail rather than the coarser polygons.
std::vector<Vec3> NavMesh::CollectTriangles() const {
  std::vector<Vec3> out;
  if (IsEmpty()) return out;
  const dtNavMesh& mesh = *impl_->mesh;
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (!tile || !tile->header) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      // Other polygons are off-mesh links, which have no surface.
      if (poly.getType() != DT_POLYTYPE_GROUND) continue;
      const dtPolyDetail& detail = tile->detailMeshes[p];
      for (int t = 0; t < detail.triCount; ++t) {
        // A detail triangle takes four bytes: three vertex indices and a flags byte.
        const unsigned char* tri = &tile->detailTris[(detail.triBase + t) * 4];
        for (int k = 0; k < 3; ++k) {
          // Indices below vertCount name the polygon's own corners and the rest count into the
          // tile's extra detail vertices. With 4 corners, index 5 is the detail vertex at vertBase
          // + 1.
          const float* v = tri[k] < poly.vertCount
                               ? &tile->verts[poly.verts[tri[k]] * 3]
                               : &tile->detailVerts[(detail.vertBase + tri[k] - poly.vertCount) * 3];
          out.push_back({v[0], v[1], v[2]});
        }
      }
    }
  }
  return out;
}

// The limits are kept in the object as well, so they can be set before a mesh is loaded; FromBytes
// applies them then. At least 2 polygons per round are needed, since a round's result begins with
// the polygon it started from.
void NavMesh::SetSearchLimits(int maxNodes, int polygonsPerRound) {
  searchNodes_ = Clamp(maxNodes, 16, kNavQueryNodes);
  searchPolygons_ = std::max(polygonsPerRound, 2);
  ApplySearchLimits();
}

void NavMesh::ApplySearchLimits() {
  if (!impl_) return;
  impl_->segment.resize(static_cast<size_t>(searchPolygons_));
  // If this size is refused, the query is set up again with kNavQueryNodes, the size Create uses.
  if (dtStatusFailed(impl_->query->init(impl_->mesh.get(), searchNodes_)))
    impl_->query->init(impl_->mesh.get(), kNavQueryNodes);
}

// Clears `hit` first, so a failed search leaves no old result in it. The negated test on
// maxDistance also turns NaN away.
bool NavMesh::FindNearestPoint(const Vec3& position, float maxDistance, NavHit& hit, uint32_t areaMask) const {
  hit = NavHit{};
  if (IsEmpty() || !IsUsable(position) || !(maxDistance > 0.0f)) return false;
  const dtQueryFilter filter = MakeFilter(areaMask);
  const float center[3] = {position.x, position.y, position.z};
  float extents[3];
  ClampExtents(*impl_, center, {maxDistance, maxDistance, maxDistance}, extents);
  dtPolyRef ref = 0;
  float nearest[3];
  // Detour reports success with a zero reference when the box holds no suitable polygon, so both
  // are tested.
  if (dtStatusFailed(impl_->query->findNearestPoly(center, extents, &filter, &ref, nearest)) || ref == 0) return false;
  const Vec3 point{nearest[0], nearest[1], nearest[2]};
  const float distance = Vec3::Distance(point, position);
  // The search area is a box, whose corners lie farther away than maxDistance. For a limit of 5, a
  // point offset by (4, 0, 4) is inside the box but about 5.66 away, and is refused.
  if (distance > maxDistance) return false;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  impl_->mesh->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
  hit.hit = true;
  hit.position = point;
  hit.distance = distance;
  hit.area = poly->getArea();
  return true;
}

// Returns true only when something blocks the ray. A clear ray returns false with hit.hit set and
// the end position filled in, while a ray that could not be cast returns false with hit.hit unset.
bool NavMesh::Raycast(const Vec3& from, const Vec3& to, NavHit& hit, uint32_t areaMask) const {
  hit = NavHit{};
  if (IsEmpty() || !IsUsable(from) || !IsUsable(to)) return false;
  Impl& im = *impl_;
  const dtQueryFilter filter = MakeFilter(areaMask);
  const float fromPos[3] = {from.x, from.y, from.z};
  float extents[3], start[3];
  ClampExtents(im, fromPos, pathSnapExtents_, extents);
  dtPolyRef ref = 0;
  if (dtStatusFailed(im.query->findNearestPoly(fromPos, extents, &filter, &ref, start)) || !ref) return false;
  // The polygon found may merely touch the search box; a start point outside it means that `from`
  // is off the mesh.
  for (int i = 0; i < 3; ++i)
    if (std::fabs(start[i] - fromPos[i]) > extents[i] + 1e-3f) return false;
  const float end[3] = {to.x, start[1], to.z};
  float t = 0.0f, normal[3];
  int visited = 0;
  dtPolyRef polys[64];
  if (dtStatusFailed(im.query->raycast(ref, start, end, &filter, &t, normal, polys, &visited, 64))) return false;
  hit.hit = true;
  const bool blocked = t <= 1.0f;  // FLT_MAX when the ray reaches its end
  // t is a fraction of the ray: with 10 m to go and t = 0.3, the hit lies 3 m along. A clear ray
  // is cut to 1, its end.
  const float k = blocked ? t : 1.0f;
  float at[3];
  dtVlerp(at, start, end, k);
  // The height of the polygon the walk ended on (the ray runs flat).
  if (visited > 0) im.query->getPolyHeight(polys[visited - 1], at, &at[1]);
  hit.position = {at[0], at[1], at[2]};
  // Measured from the snapped start, not from `from`, and without the height difference.
  hit.distance = std::sqrt(DistanceSq2D(start, at));
  if (visited > 0) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    im.mesh->getTileAndPolyByRefUnsafe(polys[visited - 1], &tile, &poly);
    hit.area = poly->getArea();
  }
  return blocked;
}

// Snaps both ends to the mesh, gathers a polygon corridor in one or more searches, removes its
// loops and reduces it to corner points. It returns true for a partial path as well, so callers
// that need to arrive must check path.status.
bool NavMesh::CalculatePath(const Vec3& from, const Vec3& to, NavPath& path, uint32_t areaMask) const {
  path.Clear();
  lastPathStats_ = NavPathStats{};
  if (IsEmpty() || !IsUsable(from) || !IsUsable(to)) return false;
  Impl& im = *impl_;
  const dtQueryFilter filter = MakeFilter(areaMask);
  const float fromPos[3] = {from.x, from.y, from.z};
  const float toPos[3] = {to.x, to.y, to.z};
  dtPolyRef startRef = 0, endRef = 0;
  float startPt[3], endPt[3], extents[3];
  // Detour picks polygons whose bounds touch the box, so its nearest point
  // can lie a little outside; such a point is off the mesh for this query.
  auto snap = [&](const float* pos, dtPolyRef& ref, float* snapped) {
    ClampExtents(im, pos, pathSnapExtents_, extents);
    if (dtStatusFailed(im.query->findNearestPoly(pos, extents, &filter, &ref, snapped)) || !ref) return false;
    for (int i = 0; i < 3; ++i)
      if (std::fabs(snapped[i] - pos[i]) > extents[i] + 1e-3f) return false;
    return true;
  };
  if (!snap(fromPos, startRef, startPt) || !snap(toPos, endRef, endPt)) return false;

  // A* with a bounded node pool: a search across a whole city can run out of
  // nodes or buffer. It then returns the best partial corridor, and the
  // search continues from its end as long as that gets closer to the goal.
  im.corridor.clear();
  dtPolyRef current = startRef;
  float currentPos[3];
  dtVcopy(currentPos, startPt);
  bool reached = false;
  float bestDistanceSq = DistanceSq2D(startPt, endPt);
  for (int round = 0; round < kMaxSearchRounds; ++round) {
    int count = 0;
    dtStatus status = 0;
    ++lastPathStats_.searchRounds;
    // The any-angle option exists only in Detour's sliced search, so that one is run to its end
    // here, in steps of up to 2^20 iterations.
    if (anyAngle_) {
      status = im.query->initSlicedFindPath(current, endRef, currentPos, endPt, &filter, DT_FINDPATH_ANY_ANGLE);
      while (dtStatusInProgress(status)) status = im.query->updateSlicedFindPath(1 << 20, nullptr);
      if (dtStatusSucceed(status))
        status = im.query->finalizeSlicedFindPath(im.segment.data(), &count, static_cast<int>(im.segment.size()));
    } else {
      status = im.query->findPath(current, endRef, currentPos, endPt, &filter, im.segment.data(), &count,
                                  static_cast<int>(im.segment.size()));
    }
    if (dtStatusFailed(status) || count == 0) break;
    // A resumed round begins with the polygon the corridor already ends on, so that one is
    // skipped: 5 6 7 followed by 7 8 9 is joined as 5 6 7 8 9.
    const int first = (!im.corridor.empty() && im.segment[0] == im.corridor.back()) ? 1 : 0;
    im.corridor.insert(im.corridor.end(), im.segment.begin() + first, im.segment.begin() + count);
    const dtPolyRef last = im.segment[count - 1];
    if (last == endRef) {
      reached = true;
      break;
    }
    // Without one of these two details, a result that ends short of the goal means the goal cannot
    // be reached, and another round would not help.
    const bool ranOutOfRoom = dtStatusDetail(status, DT_OUT_OF_NODES) || dtStatusDetail(status, DT_BUFFER_TOO_SMALL);
    if (!ranOutOfRoom || last == current || im.corridor.size() >= kMaxCorridorPolys) break;
    float lastPos[3];
    if (dtStatusFailed(im.query->closestPointOnPoly(last, endPt, lastPos, nullptr))) break;
    const float d = DistanceSq2D(lastPos, endPt);
    // The distance test is waived when the buffer was too small: that corridor was merely cut off,
    // and a correct route may lead away from the goal for a while.
    if (d >= bestDistanceSq && !dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) break;  // no progress
    bestDistanceSq = std::min(bestDistanceSq, d);
    current = last;
    dtVcopy(currentPos, lastPos);
  }
  if (im.corridor.empty()) return false;
  // Rounds are searched separately and may cross polygons used before, so loops must go before
  // corners are computed, or the path would walk them.
  RemoveLoops(im.corridor);
  lastPathStats_.corridorPolygons = static_cast<int>(im.corridor.size());

  float goal[3];
  if (reached) {
    dtVcopy(goal, endPt);
  } else if (dtStatusFailed(im.query->closestPointOnPoly(im.corridor.back(), endPt, goal, nullptr))) {
    return false;
  }
  // Room for one corner at each border between neighbouring polygons, plus the start and the end.
  const int maxCorners = static_cast<int>(im.corridor.size()) + 2;
  im.straight.resize(static_cast<size_t>(maxCorners) * 3);
  im.straightFlags.resize(maxCorners);
  im.straightRefs.resize(maxCorners);
  int cornerCount = 0;
  const dtStatus status = im.query->findStraightPath(
      startPt, goal, im.corridor.data(), static_cast<int>(im.corridor.size()), im.straight.data(),
      im.straightFlags.data(), im.straightRefs.data(), &cornerCount, maxCorners, 0);
  if (dtStatusFailed(status) || cornerCount == 0) return false;
  path.corners.reserve(cornerCount);
  for (int i = 0; i < cornerCount; ++i)
    path.corners.push_back({im.straight[i * 3], im.straight[i * 3 + 1], im.straight[i * 3 + 2]});
  path.status = reached ? NavPathStatus::Complete : NavPathStatus::Partial;
  return true;
}

// Picks a polygon with a chance proportional to its ground area, then a triangle in it, then a
// point in the triangle. The cumulative area table is kept for the last mask, so alternating
// between masks rebuilds it on each change.
bool NavMesh::SampleRandomPoint(Random& random, Vec3& point, uint32_t areaMask) const {
  if (IsEmpty()) return false;
  Impl& im = *impl_;
  if (!im.randomTableBuilt || im.randomTableMask != areaMask) {
    im.randomPolys.clear();
    im.randomCumulative.clear();
    double total = 0.0;
    const dtNavMesh& mesh = *im.mesh;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
      const dtMeshTile* tile = mesh.getTile(i);
      if (!tile || !tile->header) continue;
      const dtPolyRef base = mesh.getPolyRefBase(tile);
      for (int p = 0; p < tile->header->polyCount; ++p) {
        const dtPoly& poly = tile->polys[p];
        if (poly.getType() != DT_POLYTYPE_GROUND || !(areaMask & AreaBit(poly.getArea()))) continue;
        double area = 0.0;
        const float* a = &tile->verts[poly.verts[0] * 3];
        for (int k = 2; k < poly.vertCount; ++k)
          area += dtTriArea2D(a, &tile->verts[poly.verts[k - 1] * 3], &tile->verts[poly.verts[k] * 3]);
        // dtTriArea2D is signed by winding and gives twice the area. The sign is dropped here, and
        // the factor does not matter because only proportions count.
        area = std::fabs(area);
        if (area <= 0.0) continue;
        total += area;
        // A polygon reference is the tile's base reference with the polygon's index in the low
        // bits.
        im.randomPolys.push_back(base | static_cast<dtPolyRef>(p));
        im.randomCumulative.push_back(total);
      }
    }
    im.randomTableBuilt = true;
    im.randomTableMask = areaMask;
  }
  if (im.randomPolys.empty()) return false;

  // With areas 2, 3 and 5 the table holds 2, 5 and 10. A random value of 0.4 gives 4, and the
  // first entry above that is index 1, the polygon of area 3.
  const double pick = random.Value() * im.randomCumulative.back();
  size_t index =
      std::upper_bound(im.randomCumulative.begin(), im.randomCumulative.end(), pick) - im.randomCumulative.begin();
  // A pick equal to the total would land one past the end.
  index = std::min(index, im.randomPolys.size() - 1);
  const dtPolyRef ref = im.randomPolys[index];
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  im.mesh->getTileAndPolyByRefUnsafe(ref, &tile, &poly);

  // A triangle of the polygon's fan by area, then a uniform point in it.
  const float* a = &tile->verts[poly->verts[0] * 3];
  float fanTotal = 0.0f;
  float fanAreas[DT_VERTS_PER_POLYGON] = {};
  for (int k = 2; k < poly->vertCount; ++k) {
    fanAreas[k] = std::fabs(dtTriArea2D(a, &tile->verts[poly->verts[k - 1] * 3], &tile->verts[poly->verts[k] * 3]));
    fanTotal += fanAreas[k];
  }
  float pickFan = random.Value() * fanTotal;
  // Starts at the last triangle, in case rounding leaves pickFan above every area in the loop.
  int tri = poly->vertCount - 1;
  for (int k = 2; k < poly->vertCount; ++k) {
    if (pickFan <= fanAreas[k]) {
      tri = k;
      break;
    }
    pickFan -= fanAreas[k];
  }
  const float* b = &tile->verts[poly->verts[tri - 1] * 3];
  const float* c = &tile->verts[poly->verts[tri] * 3];
  float s = random.Value(), t = random.Value();
  // s and t span a parallelogram; folding its far half back keeps the point in the triangle and
  // the spread even. (0.8, 0.6) becomes (0.2, 0.4).
  if (s + t > 1.0f) {
    s = 1.0f - s;
    t = 1.0f - t;
  }
  float p[3];
  for (int i = 0; i < 3; ++i) p[i] = a[i] + (b[i] - a[i]) * s + (c[i] - a[i]) * t;
  float height = p[1];
  // The fan is flatter than the real surface, so the height is taken from the detail mesh. If the
  // point falls just outside the polygon through rounding, the closest point on it is used.
  if (dtStatusSucceed(im.query->getPolyHeight(ref, p, &height))) {
    p[1] = height;
  } else {
    float closest[3];
    if (dtStatusSucceed(im.query->closestPointOnPoly(ref, p, closest, nullptr))) dtVcopy(p, closest);
  }
  point = {p[0], p[1], p[2]};
  return true;
}

// ---- files --------------------------------------------------------------------

std::vector<uint8_t> NavMesh::ToBytes() const { return WriteNavMeshFile(impl_.get()); }

// The current mesh is replaced only after the new one has been read completely, so refused data
// leaves the old one in use.
bool NavMesh::FromBytes(const uint8_t* data, size_t size, const std::string& sourceName) {
  std::string error;
  std::unique_ptr<Impl> loaded = ReadNavMeshFile(data, size, error);
  if (!loaded) {
    Log::Error("Navigation mesh " + sourceName + " refused: " + error);
    return false;
  }
  impl_ = std::move(loaded);
  // A freshly read mesh comes with the default limits, so custom ones must be applied again.
  if (searchNodes_ != kNavQueryNodes || searchPolygons_ != kNavSegmentPolys) ApplySearchLimits();
  return true;
}

// Writes to a temporary file beside the target and renames it at the end, so a failed write does
// not damage an existing file at `path`.
bool NavMesh::Save(const std::string& path) const {
  const std::vector<uint8_t> bytes = ToBytes();
  const std::string temp = path + ".tmp";
  {
    // The enclosing block closes the stream before the rename, which on Windows would fail on a
    // file still open.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out || !out.good()) {
      Log::Error("Navigation mesh " + path + " could not be written");
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    // Logged before the cleanup, because the remove below overwrites ec.
    Log::Error("Navigation mesh " + path + " could not be written: " + ec.message());
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

// Reads at most kMaxFileBytes. If the read fails, the mesh in use stays as it is, just as when
// FromBytes refuses the content.
bool NavMesh::Load(const std::string& path) {
  const FileBytes file = ReadRegularFile(path, kMaxFileBytes);
  if (!file) {
    Log::Error("Navigation mesh " + path + " could not be read: it " + file.why);
    return false;
  }
  return FromBytes(file.bytes.data(), file.bytes.size(), path);
}

}  // namespace engine
