/*
 * Formats the local time on each update for the label that Awake finds on its own object.
 */
#include "controls/DisplayCameraTimeInfo.h"

#include <ctime>

#include "engine/core/GameObject.h"
#include "engine/ui/Label.h"

void DisplayCameraTimeInfo::Awake() { SelfLabel = gameObject().GetComponent<engine::Label>(); }

void DisplayCameraTimeInfo::Update() {
  if (!SelfLabel) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The date as dd/MM/yyyy, then the long time pattern (HH:mm:ss).
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y\n%H:%M:%S", &local);
  // Seconds are the finest unit, so further frames within one second leave the label untouched.
  if (SelfLabel->Text() != text) SelfLabel->SetText(text);
}
