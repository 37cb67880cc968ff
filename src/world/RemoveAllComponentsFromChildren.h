// RemoveAllComponentsFromChildren: an authoring tool that strips every
// component but transforms (and itself) from an object tree, in a few passes
// so that components others depend on go last. The game never runs it.
#pragma once

#include "engine/core/Component.h"

class RemoveAllComponentsFromChildren : public engine::Component {
 public:
  void RemoveChildComponents();
  unsigned Phases() const override { return 0; }
};
