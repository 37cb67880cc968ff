// A small grid city for the navigation tests: 5 x 5 roads 10 m wide, 60 m
// apart, around 4 x 4 blocks of 50 m with solid buildings on them, plus a
// separate road patch to the east that no road reaches.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavGeometry.h"

namespace nav_test {

struct Rect {
  float minX, minZ, maxX, maxZ;
  bool Contains(float x, float z, float margin = 0.0f) const {
    return x > minX + margin && x < maxX - margin && z > minZ + margin && z < maxZ - margin;
  }
};

inline constexpr float kSpacing = 60.0f;
inline constexpr float kHalfRoad = 5.0f;
inline constexpr int kRoads = 5;
inline constexpr float kCityEnd = kSpacing * (kRoads - 1);  // 240 m
inline constexpr Rect kIsland{300.0f, 0.0f, 340.0f, 40.0f};

inline std::vector<Rect> Blocks() {
  std::vector<Rect> blocks;
  for (int i = 0; i + 1 < kRoads; ++i)
    for (int j = 0; j + 1 < kRoads; ++j)
      blocks.push_back({i * kSpacing + kHalfRoad, j * kSpacing + kHalfRoad, (i + 1) * kSpacing - kHalfRoad,
                        (j + 1) * kSpacing - kHalfRoad});
  return blocks;
}

inline engine::NavGeometry MakeGridCity() {
  engine::NavGeometry g;
  for (int i = 0; i < kRoads; ++i) {
    const float c = i * kSpacing;
    g.AddRectangle(c - kHalfRoad, -kHalfRoad, c + kHalfRoad, kCityEnd + kHalfRoad, 0.0f);  // along z
    g.AddRectangle(-kHalfRoad, c - kHalfRoad, kCityEnd + kHalfRoad, c + kHalfRoad, 0.0f);  // along x
  }
  for (const Rect& b : Blocks()) g.AddBox({b.minX, 0.0f, b.minZ}, {b.maxX, 8.0f, b.maxZ});
  g.AddRectangle(kIsland.minX, kIsland.minZ, kIsland.maxX, kIsland.maxZ, 0.0f);
  return g;
}

}  // namespace nav_test
