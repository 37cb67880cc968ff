/*
 * Writes the total and session mileage into one label whenever the component is enabled; the text
 * stays as it was until UpdateScreen runs again.
 */
#include "vehicles/BikeSelectUpdater.h"

#include "engine/core/Math.h"
#include "engine/ui/Label.h"
#include "game/GameManager.h"
#include "vehicles/VehicleManager.h"

void BikeSelectUpdater::OnEnable() { UpdateScreen(); }

void BikeSelectUpdater::UpdateScreen() {
  // Comes before the early return, so the flash is cleared even without a label.
  if (GameManager::Instance) GameManager::Instance->SetIngameBikeSelectFlashState(false);
  const VehicleManager* vm = VehicleManager::Instance;
  if (!MilesDrivenLabel || !vm) return;
  MilesDrivenLabel->SetText("[FFEE00][b]" + engine::FormatNumber(vm->TotalDriveDistance, "F2") +
                            "[/b][-] total miles driven\n[sup][FFBB00]" +
                            engine::FormatNumber(vm->TotalDriveDistanceSession, "F2") + "[-] this session[/sup]");
}
