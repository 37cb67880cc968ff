// PursuitTemplates: the suspects of the following, chasing and escort
// missions — a getaway car on four wheel colliders and a motorbike on two
// with its rider, each a dynamic body driven by NavAgentTest — and the
// routes they drive: waypoints along the city's traffic lanes, through a
// chosen number of junctions and at least a chosen length, kept inside one
// map square (the navigation mesh has no joins across the map's edges) and
// snapped onto the navigation mesh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/maps/CityData.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace engine {
class NavMesh;
}

namespace content {

class PursuitTemplates {
 public:
  // Both stand on y = 0 at their origin, nose along +Z, driver unconfigured
  // as to route (GeneratedPaths empty).
  static engine::GameObject* BuildSuspectCar(engine::World& world);
  // The bike's rider is the child "Rider" (thrown off as a ragdoll when the
  // bike is wrecked), animated by the bike's AIBikeAnimation.
  static engine::GameObject* BuildSuspectBike(engine::World& world);
  static engine::Template SuspectCar();
  static engine::Template SuspectBike();
  // A suspect standing at the route's first waypoint, facing the second,
  // that drives the route and stops at its end (or loops it when `loop`).
  static engine::Template OnRoute(engine::Template vehicle, std::vector<engine::Vec3> route, bool loop = false);

  // What the suspects' cast fan sees and what damages them when hit.
  static engine::LayerMask ObstacleLayers();
};

struct RouteRequest {
  int junctions = 4;           // at least this many junctions crossed
  float minLength = 800.0f;    // and at least this many metres
  float spacing = 40.0f;       // metres between waypoints along a lane
  uint64_t seed = 1;           // picks the turns (the same seed, the same route)
};

struct PursuitRoute {
  bool ok = false;
  std::string error;                   // why not, when not ok
  std::vector<engine::Vec3> waypoints;  // the first is the start
  float length = 0.0f;                 // metres along the waypoints
  int junctions = 0;
};

class PursuitRoutes {
 public:
  // From the lane point nearest `start`, along the lanes in their direction
  // of travel, taking a seeded choice at each junction among the turns that
  // stay inside the map square. Each waypoint is snapped onto `mesh` (when
  // given; a waypoint more than 5 m from it fails the route).
  static PursuitRoute Build(const CityData& city, const engine::NavMesh* mesh, const engine::Vec3& start,
                            const RouteRequest& request);
  // Every waypoint inside the map square and no step between two that
  // jumps (as one crossing an edge of the map would).
  static bool InsideOneSquare(const CityData& city, const std::vector<engine::Vec3>& waypoints,
                              float maxStep = 200.0f);
};

}  // namespace content
