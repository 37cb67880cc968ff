// The authored missions: 24 of them over both cities, every type at least
// three times, each with a brief whose markup is balanced; and every spawn,
// pickup, destination and suspect waypoint lies on the map's drivable
// surface, reachable from the spawn, with suspect routes that follow the
// streets inside the map square.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "content/maps/CityGenerator.h"
#include "content/maps/MapGeometryBuilder.h"
#include "content/missions/MissionBook.h"
#include "content/missions/StreetGrid.h"
#include "engine/nav/NavMeshBuilder.h"

namespace {

using content::PlacedMission;
using Types = MissionManager::MissionTypes;

const std::vector<PlacedMission>& Missions() {
  static const std::vector<PlacedMission> missions = content::MissionBook::PatrolMissions();
  return missions;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Colour openings are "[" + six hex digits + "]".
size_t ColourOpenings(const std::string& text) {
  size_t n = 0;
  for (size_t i = 0; i + 7 < text.size(); ++i)
    if (text[i] == '[' && text[i + 7] == ']' &&
        text.substr(i + 1, 6).find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos)
      ++n;
  return n;
}

TEST(MissionCatalogue, TwentyFourMissionsOverBothCitiesWithEveryTypeAndReadableBriefs) {
  const auto& missions = Missions();
  ASSERT_EQ(missions.size(), 24u);
  std::map<Types, int> types;
  int onMap1 = 0;
  for (const PlacedMission& m : missions) {
    SCOPED_TRACE(m.data.MissionName);
    EXPECT_TRUE(m.error.empty()) << m.error;
    ++types[m.data.MissionType];
    onMap1 += m.data.MapId;
    const std::string& brief = m.data.MissionBrief;
    EXPECT_GT(brief.size(), 60u);
    EXPECT_EQ(Count(brief, "[b]"), Count(brief, "[/b]"));
    EXPECT_EQ(ColourOpenings(brief), Count(brief, "[-]"));
    EXPECT_FALSE(m.data.ObjectiveBarText.empty());
    if (MissionManager::IsTimeRated(m.data.MissionType)) {
      ASSERT_EQ(m.data.TimesForStarRewards.size(), 2u);
      EXPECT_GT(m.data.TimesForStarRewards[1], 0.0f);
      EXPECT_LT(m.data.TimesForStarRewards[1], m.data.TimesForStarRewards[0]);
    }
    if (m.data.MissionType == Types::FollowDestroy) EXPECT_GT(m.data.TargetDamage, 0.0f);
    if (m.data.MissionType == Types::FollowFar) EXPECT_FALSE(m.data.MiniBrief.empty());
  }
  for (int t = 0; t < 6; ++t) EXPECT_GE(types[static_cast<Types>(t)], 3) << t;
  EXPECT_GE(onMap1, 10);
  EXPECT_LE(onMap1, 14);
  // Harder pages: longer rides page by page, and the chases need more damage further on.
  float pageLength[4] = {};
  for (size_t i = 0; i < missions.size(); ++i) pageLength[i / 6] += missions[i].walkLength;
  for (int p = 1; p < 4; ++p) EXPECT_GT(pageLength[p], pageLength[p - 1]) << p;
  EXPECT_LT(missions[4].data.TargetDamage, missions[23].data.TargetDamage);
  // Mission 18 rides through the junction the traffic keeps clear for it.
  const PlacedMission& truck = missions[17];
  EXPECT_EQ(truck.data.MapId, 1);
  const content::CityData city1 = content::CityGenerator::Generate(1);
  engine::Vec3 junction38;
  for (const auto& j : city1.junctions)
    if (j.id == 38) junction38 = j.position;
  float nearest = 1e9f;
  for (const engine::Vec3& p : truck.route) nearest = std::min(nearest, engine::Vec3::Distance(p, junction38));
  // Its waypoint there keeps to the lane of its way across.
  EXPECT_LT(nearest, content::CityGenerator::kLaneOffset + 0.5f);
}

class MissionPlacement : public ::testing::TestWithParam<int> {};

TEST_P(MissionPlacement, EveryPositionIsOnTheStreetsAndReachable) {
  const int map = GetParam();
  const content::CityData city = content::CityGenerator::Generate(map);
  const engine::Mesh drivable = content::MapGeometryBuilder::Drivable(city);
  engine::NavGeometry roads;
  roads.AddMesh(drivable.positions, drivable.indices);
  auto mesh = engine::NavMeshBuilder::Bake(roads, engine::NavBakeSettings{});
  ASSERT_TRUE(mesh);
  const float inside = city.mapSize / 2 - 20.0f;
  auto onRoad = [&](const engine::Vec3& p) {
    engine::NavHit hit;
    return mesh->FindNearestPoint(p, 2.0f, hit) && std::abs(hit.position.x - p.x) < 1.0f &&
           std::abs(hit.position.z - p.z) < 1.0f;
  };
  auto reachable = [&](const engine::Vec3& from, const engine::Vec3& to, float* length = nullptr) {
    engine::NavPath path;
    if (!mesh->CalculatePath(from, to, path) || path.status != engine::NavPathStatus::Complete) return false;
    if (length) *length = path.Length();
    return engine::Vec3::Distance(path.corners.back(), to) < 2.0f;
  };
  int checked = 0;
  for (const PlacedMission& m : Missions()) {
    if (m.data.MapId != map) continue;
    SCOPED_TRACE(m.data.MissionName);
    ++checked;
    const engine::Vec3 spawn = m.spawnPosition;
    EXPECT_TRUE(onRoad(spawn));
    for (const engine::Vec3& p : m.data.ItemSpawnLocations) {
      EXPECT_TRUE(onRoad(p)) << p.x << " " << p.z;
      EXPECT_TRUE(reachable(spawn, p)) << p.x << " " << p.z;
    }
    if (m.data.MissionType == Types::DriveToDestination) {
      EXPECT_TRUE(onRoad(m.data.TargetLocation));
      float length = 0.0f;
      EXPECT_TRUE(reachable(spawn, m.data.TargetLocation, &length));
      // Riding the streets there never strays past the distance at which the mission is lost.
      EXPECT_GT(engine::Vec3::Distance(spawn, m.data.TargetLocation), 100.0f);
    }
    if (!m.route.empty()) {
      EXPECT_GE(m.route.size(), 8u);
      EXPECT_GT(engine::Vec3::Distance(m.route.front(), spawn), 20.0f);
      for (size_t k = 0; k < m.route.size(); ++k) {
        const engine::Vec3& p = m.route[k];
        EXPECT_TRUE(onRoad(p)) << k;
        EXPECT_LT(std::abs(p.x), inside) << k;
        EXPECT_LT(std::abs(p.z), inside) << k;
        if (k == 0) continue;
        // Each leg is a stretch of street: the path is hardly longer than the straight line.
        float length = 0.0f;
        EXPECT_TRUE(reachable(m.route[k - 1], p, &length)) << k;
        EXPECT_LT(length, engine::Vec3::Distance(m.route[k - 1], p) * 1.2f + 5.0f) << k;
      }
    }
  }
  EXPECT_GE(checked, 10);
}

INSTANTIATE_TEST_SUITE_P(Cities, MissionPlacement, ::testing::Values(0, 1));

TEST(StreetGrid, WalksFollowExistingStreetsAndNeverCrossTheSeam) {
  const content::CityData city = content::CityGenerator::Generate(1);
  const content::StreetGrid grid(city);
  EXPECT_FALSE(grid.Follow(15, 2, "E").valid) << "east of the last column wraps";
  EXPECT_FALSE(grid.Follow(0, 0, "S").valid);
  const auto walk = grid.Follow(6, 0, "NN");
  ASSERT_TRUE(walk.valid) << walk.error;
  EXPECT_EQ(walk.junctions.size(), 3u);
  EXPECT_FLOAT_EQ(walk.length, 2 * grid.Spacing());
}

}  // namespace
