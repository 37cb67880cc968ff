/*
 * Writes the HUD's speed and siren texts from the active vehicle's state. While a level is being
 * played, Update refreshes the labels not marked manual by calling UpdateLabel with an empty text;
 * other callers can use the same method at any time, with a text of their own. The static helpers
 * turn a raw speed or siren value into what is shown.
 */
#include "game/IngameLabelManager.h"

#include <cmath>

#include "engine/core/Math.h"
#include "engine/ui/Label.h"
#include "game/FlowCalls.h"
#include "vehicles/BikeControl.h"
#include "vehicles/VehicleHandler.h"
#include "vehicles/VehicleManager.h"

IngameLabelManager* IngameLabelManager::Instance = nullptr;

void IngameLabelManager::Awake() {
  if (!Instance) Instance = this;
}

void IngameLabelManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void IngameLabelManager::Update() {
  if (!flow::IsIngame()) return;
  if (!SpeedLabelManualUpdate && SpeedLabel) UpdateLabel(LabelType::Speed, "");
  if (!SirenLabelManualUpdate && SirenLabel) UpdateLabel(LabelType::Siren, "");
}

std::string IngameLabelManager::SpeedText(float mph) {
  // Halves go to the even neighbour (30.5 shows 30, 31.5 shows 32).
  const double rounded = std::nearbyint(static_cast<double>(mph));
  // A speed of -0.4 rounds to -0.0, which equals 0.0 and is replaced by plain zero, so no minus
  // sign reaches the text.
  return "[b]Speed:[/b] " + engine::FormatNumber(rounded == 0.0 ? 0.0 : rounded, "F0") + " mph";
}

const char* IngameLabelManager::SirenName(int type) {
  switch (type) {
    case 1: return "Stinger";
    case 2: return "Wail";
    case 3: return "Yelp";
    default: return "None";
  }
}

void IngameLabelManager::UpdateLabel(LabelType Label, const std::string& ForceLabel) {
  VehicleManager* vehicles = VehicleManager::Instance;
  VehicleData* vehicle = vehicles ? vehicles->GetActiveVehicle() : nullptr;
  switch (Label) {
    case LabelType::Siren: {
      if (!SirenLabel) return;
      if (!ForceLabel.empty()) {
        SirenLabel->SetText(ForceLabel);
      } else {
        SirenLabel->SetText(SirenName(vehicle ? static_cast<int>(vehicle->ActiveSirenType) : 0));
      }
      return;
    }
    case LabelType::Speed: {
      // Without a car or bike script the label keeps its last text, and even a forced text is
      // dropped.
      if (!vehicle || (!vehicle->CarScript && !vehicle->BikeScript)) return;
      if (!SpeedLabel) return;
      if (!ForceLabel.empty()) {
        SpeedLabel->SetText(ForceLabel);
        return;
      }
      // The car script wins if both are set; the check above ensures the other one exists.
      const float mph = vehicle->CarScript ? vehicle->CarScript->CurrentSpeed : vehicle->BikeScript->Speed;
      SpeedLabel->SetText(SpeedText(mph));
      return;
    }
  }
}
