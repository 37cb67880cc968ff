// Navigation benchmarks on a city-sized mesh: a generated 4.5 km square of
// roads (an irregular grid, 12 m wide, with buildings on the blocks), baked
// once per process. Reports the bake time, 1,000 path queries, a path across
// the whole city, nearest-point queries and the file round trip.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/nav/NavMeshBuilder.h"

using engine::NavBakeReport;
using engine::NavBakeSettings;
using engine::NavGeometry;
using engine::NavMesh;
using engine::NavMeshBuilder;
using engine::NavPath;
using engine::NavPathStatus;
using engine::Vec3;

namespace {

constexpr float kCitySize = 4496.0f;
// Half of the 12 m road width, so a road centred on c spans c - 6 to c + 6, and a block starts 6 m
// in from the lines around it.
constexpr float kHalfRoad = 6.0f;

NavGeometry MakeCity() {
  // The fixed seed gives the same road lines and building heights on each call, so BM_BakeCity and
  // City() bake identical geometry.
  engine::Random random(2024);
  std::vector<float> lines;
  for (float c = 0.0f; c <= kCitySize; c += random.Range(80.0f, 140.0f)) lines.push_back(c);
  // The loop stops at a random distance short of the far edge, so this line closes the city there
  // and the last block is usually narrower than the others.
  lines.push_back(kCitySize);
  NavGeometry g;
  // Each line yields two strips, one along each axis. Both run half a road past the outermost
  // lines, so the corner crossings are full squares: the line at 0 covers -6 to 6 across and -6 to
  // 4502 along.
  for (float c : lines) {
    g.AddRectangle(c - kHalfRoad, -kHalfRoad, c + kHalfRoad, kCitySize + kHalfRoad, 0.0f);
    g.AddRectangle(-kHalfRoad, c - kHalfRoad, kCitySize + kHalfRoad, c + kHalfRoad, 0.0f);
  }
  // One building fills each block between neighbouring lines, cut back to the road edges: lines at
  // 0 and 100 leave a box from 6 to 94.
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    for (size_t j = 0; j + 1 < lines.size(); ++j)
      g.AddBox({lines[i] + kHalfRoad, 0.0f, lines[j] + kHalfRoad},
               {lines[i + 1] - kHalfRoad, random.Range(6.0f, 40.0f), lines[j + 1] - kHalfRoad});
  return g;
}

struct BakedCity {
  std::unique_ptr<NavMesh> mesh;
  NavBakeReport report;
};

// The static is built on the first call, and later callers share the same mesh. The const
// reference does not protect the mesh behind the unique_ptr, so a setting changed by one benchmark
// stays in force for the next.
const BakedCity& City() {
  static const BakedCity city = [] {
    BakedCity c;
    NavBakeSettings settings;  // the defaults: 0.5 m cells, 128 m tiles
    c.mesh = NavMeshBuilder::Bake(MakeCity(), settings, &c.report);
    return c;
  }();
  return city;
}

std::vector<std::pair<Vec3, Vec3>> RandomPairs(const NavMesh& mesh, int count) {
  // Seeded afresh on each call, so both search modes are timed on the same pairs.
  engine::Random random(99);
  std::vector<std::pair<Vec3, Vec3>> pairs;
  for (int i = 0; i < count; ++i) {
    Vec3 a, b;
    mesh.SampleRandomPoint(random, a);
    mesh.SampleRandomPoint(random, b);
    pairs.push_back({a, b});
  }
  return pairs;
}

// Bakes from its own geometry instead of City(), whose mesh is built only once. The argument is
// the thread count.
void BM_BakeCity(benchmark::State& state) {
  const NavGeometry city = MakeCity();
  NavBakeSettings settings;
  settings.threads = static_cast<int>(state.range(0));
  NavBakeReport report;
  for (auto _ : state) {
    auto mesh = NavMeshBuilder::Bake(city, settings, &report);
    benchmark::DoNotOptimize(mesh.get());
  }
  state.counters["triangles"] = city.TriangleCount();
  state.counters["tiles"] = report.tilesBaked;
  state.counters["polygons"] = report.polygons;
  state.counters["max_polys_per_tile"] = report.maxPolygonsPerTile;
  state.counters["bake_s"] = report.seconds;
}
// Real time is reported because work on other threads would be missing from the main thread's CPU
// time.
BENCHMARK(BM_BakeCity)->Arg(1)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 paths between random points of the city; arg 1 = any-angle search.
void BM_PathQueries1000(benchmark::State& state) {
  const BakedCity& city = City();
  NavMesh& mesh = *city.mesh;
  mesh.SetAnyAngleSearch(state.range(0) != 0);
  const auto pairs = RandomPairs(mesh, 1000);
  NavPath path;
  int complete = 0, partial = 0, invalid = 0;
  double corners = 0, length = 0, straight = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counters describe one set of 1,000 paths however many iterations
    // run.
    complete = partial = invalid = 0;
    corners = length = straight = 0;
    for (const auto& [from, to] : pairs) {
      mesh.CalculatePath(from, to, path);
      complete += path.status == NavPathStatus::Complete;
      partial += path.status == NavPathStatus::Partial;
      invalid += path.status == NavPathStatus::Invalid;
      corners += static_cast<double>(path.corners.size());
      length += path.Length();
      straight += Vec3::Distance(from, to);
    }
  }
  // The mesh is shared and the Arg(0) run comes last, so without this the benchmarks after it
  // would search with any-angle off.
  mesh.SetAnyAngleSearch(true);
  state.counters["complete"] = complete;
  state.counters["partial"] = partial;
  state.counters["invalid"] = invalid;
  state.counters["corners_avg"] = corners / pairs.size();
  state.counters["length_over_straight"] = length / straight;
  // The inverted rate is in seconds per path: 1,000 paths in 0.05 s give 0.00005, which the
  // console prints as 50u.
  state.counters["us_per_path"] = benchmark::Counter(
      static_cast<double>(pairs.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["city_bake_s"] = city.report.seconds;
}
BENCHMARK(BM_PathQueries1000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Corner to corner, the longest path the city has.
void BM_PathAcrossTheCity(benchmark::State& state) {
  NavMesh& mesh = *City().mesh;
  NavPath path;
  // Both ends lie on road crossings, since the first and last lines sit at 0 and kCitySize.
  for (auto _ : state) mesh.CalculatePath({0, 0, 0}, {kCitySize, 0, kCitySize}, path);
  state.counters["search_rounds"] = mesh.LastPathStats().searchRounds;
  state.counters["corridor_polys"] = mesh.LastPathStats().corridorPolygons;
  state.counters["complete"] = path.status == NavPathStatus::Complete;
  state.counters["corners"] = static_cast<double>(path.corners.size());
  state.counters["length_m"] = path.Length();
}
BENCHMARK(BM_PathAcrossTheCity)->Unit(benchmark::kMillisecond);

// The pursuit driver's lookup: the mesh point within 50 m of a position.
void BM_NearestPoint1000(benchmark::State& state) {
  NavMesh& mesh = *City().mesh;
  engine::Random random(5);
  std::vector<Vec3> points;
  for (int i = 0; i < 1000; ++i)
    points.push_back({random.Range(0.0f, kCitySize), random.Range(0.0f, 5.0f), random.Range(0.0f, kCitySize)});
  int found = 0;
  for (auto _ : state) {
    found = 0;
    engine::NavHit hit;
    for (const Vec3& p : points) found += mesh.FindNearestPoint(p, 50.0f, hit);
  }
  state.counters["found"] = found;
}
BENCHMARK(BM_NearestPoint1000)->Unit(benchmark::kMillisecond);

void BM_FileRoundTrip(benchmark::State& state) {
  const NavMesh& mesh = *City().mesh;
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> data = mesh.ToBytes();
    NavMesh loaded;
    if (!loaded.FromBytes(data.data(), data.size(), "bench")) {
      // The loop has to be left after SkipWithError, as the library does not end the current
      // iteration itself.
      state.SkipWithError("the city mesh did not load back");
      break;
    }
    bytes = data.size();
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_FileRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
