/*
 * Prints the street grid of both cities as character maps, then lists the patrol missions with
 * their error text and walk length. Nothing is asserted, so the output is there to be read.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "content/maps/CityGenerator.h"
#include "content/missions/StreetGrid.h"
TEST(GridDump, Print) {
  for (int map : {0, 1}) {
    auto city = content::CityGenerator::Generate(map);
    content::StreetGrid g(city);
    printf("map %d grid %d spacing %.1f\n", map, g.Size(), g.Spacing());
    // Rows run from the highest j down because the S streets printed beneath a row lead to j - 1.
    // Each junction takes three characters in both strings, which keeps the columns aligned.
    for (int j = g.Size() - 1; j >= 0; --j) {
      std::string row, between;
      for (int i = 0; i < g.Size(); ++i) {
        bool w = g.IsWater(g.Junction(i, j));
        row += w ? "~" : "+";
        row += g.HasStreet(i, j, 'E') ? "--" : "  ";
        between += g.HasStreet(i, j, 'S') ? "|  " : "   ";
      }
      printf("%2d %s\n   %s\n", j, row.c_str(), between.c_str());
    }
    for (auto& r : city.roads) if (r.intersectionId >= 0 && r.intersectionId == 38) printf("road %s int %d\n", r.name.c_str(), r.intersectionId);
  }
}
#include "content/missions/MissionBook.h"
TEST(GridDump, Errors) {
  int n = 0;
  for (auto& m : content::MissionBook::PatrolMissions()) { printf("%2d %-22s %s len %.0f\n", n++, m.data.MissionName.c_str(), m.error.c_str(), m.walkLength); }
}
