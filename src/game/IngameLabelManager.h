// IngameLabelManager: the HUD's speed and siren labels. A label marked for
// manual update is only written when someone calls UpdateLabel (the siren
// label when the siren tone changes); the others follow the active vehicle
// every frame.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
class Label;
}

class IngameLabelManager : public engine::Component {
 public:
  enum class LabelType { Speed = 0, Siren = 1 };

  static IngameLabelManager* Instance;

  engine::Label* SpeedLabel = nullptr;  // either label may be absent
  engine::Label* SirenLabel = nullptr;
  bool SpeedLabelManualUpdate = false;
  bool SirenLabelManualUpdate = true;

  // An empty ForceLabel asks for the computed text.
  void UpdateLabel(LabelType Label, const std::string& ForceLabel);
  // "[b]Speed:[/b] 30 mph": the speed to the nearest whole mph, halves to even.
  static std::string SpeedText(float mph);
  // The name of a siren tone by its value ("None", "Stinger", "Wail", "Yelp").
  static const char* SirenName(int type);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kUpdate; }
};
