// Lanes for the autopilot tests: one lane object with its curve, as the map
// builder makes them (start object, end and control points as children).
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "traffic/LaneBezierHandler.h"

namespace autopilot_test {

// One lane from `start` to `end`, with an optional control point.
inline LaneBezierHandler* MakeLane(engine::World& world, const engine::Vec3& start, const engine::Vec3& end,
                                   const engine::Vec3* control = nullptr) {
  engine::GameObject* obj = world.CreateObject("Lane");
  obj->transform().SetPosition(start);
  auto* lane = obj->AddComponent<LaneBezierHandler>();
  engine::GameObject* endObj = world.CreateObject("End", &obj->transform());
  endObj->transform().SetPosition(end);
  lane->EndPoint = &endObj->transform();
  if (control) {
    engine::GameObject* c = world.CreateObject("Bezier", &obj->transform());
    c->transform().SetPosition(*control);
    lane->BezierPoints.push_back(&c->transform());
  }
  lane->IsStartPoint = true;
  lane->UpdateCachedPoints();
  return lane;
}

}  // namespace autopilot_test
