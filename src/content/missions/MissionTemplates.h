// MissionTemplates: the objects a mission spawns — the pickup of collect
// runs (model, beam and trigger with its CollectableHandler), the marker of
// a destination, and the suspect vehicle placed at the start of its route
// with the route handed to its driver. The suspect's vehicle itself (body,
// wheels, driver set-up) comes from the pursuit templates, which register one
// per kind; until they do, the suspect is its model with a driver.
#pragma once

#include <vector>

#include "content/missions/MissionBook.h"
#include "engine/core/World.h"

namespace content {

class MissionTemplates {
 public:
  static engine::Template Pickup();
  static engine::Template DestinationMarker();
  static engine::Template Suspect(SuspectKind kind, std::vector<engine::Vec3> route);
  // The vehicle of a kind: a template whose tree holds a NavAgentTest.
  static void SetSuspectVehicle(SuspectKind kind, engine::Template vehicle);
};

}  // namespace content
