// The baked grid city shared by the navigation tests (baked once per process).
#pragma once

#include "GridCity.h"
#include "engine/nav/NavBakeSettings.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"

namespace nav_test {

inline engine::NavBakeSettings TestSettings() {
  engine::NavBakeSettings s;
  s.tileSize = 64.0f;  // several tiles, so paths cross tile seams
  s.threads = 2;
  return s;
}

inline const engine::NavMesh& City() {
  static const std::unique_ptr<engine::NavMesh> mesh = engine::NavMeshBuilder::Bake(MakeGridCity(), TestSettings());
  return *mesh;
}

}  // namespace nav_test
