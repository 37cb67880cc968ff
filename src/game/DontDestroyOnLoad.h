// DontDestroyOnLoad: marks its own object to survive scene changes. Our
// scenes are only ever added, never swapped, so marking changes nothing
// today; the component keeps the authored scenes' vocabulary.
#pragma once

#include "engine/core/Component.h"

class DontDestroyOnLoad : public engine::Component {
 public:
  void Awake() override;
  unsigned Phases() const override { return 0; }
};
