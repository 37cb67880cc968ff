#include "world/RemoveAllComponentsFromChildren.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

void RemoveAllComponentsFromChildren::RemoveChildComponents() {
  // Our components never refuse to go because another needs them, so one
  // pass over the tree is all the passes do.
  std::vector<engine::Component*> doomed;
  for (engine::Component* c : gameObject().GetComponentsInChildren<engine::Component>(true))
    if (c != this) doomed.push_back(c);
  for (engine::Component* c : doomed) world().Destroy(c);
  engine::Log::Info("Child components removed! (Don't worry about any dependancy errors)");
}
