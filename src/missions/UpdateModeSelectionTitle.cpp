/*
 * Names the active mode in a label whenever the component is enabled. Awake must find the label
 * first, and LastModeId lets OnEnable skip rewriting an unchanged mode.
 */
#include "missions/UpdateModeSelectionTitle.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Label.h"
#include "missions/MissionManager.h"

void UpdateModeSelectionTitle::Awake() { SelfLabel = gameObject().GetComponent<engine::Label>(); }

void UpdateModeSelectionTitle::OnEnable() {
  const MissionManager* missions = MissionManager::Instance;
  if (!missions || !SelfLabel || missions->ActiveModeId == LastModeId) return;
  const int mode = missions->ActiveModeId;
  if (mode < 0 || mode >= static_cast<int>(missions->Modes.size())) return;
  SelfLabel->SetText("[FFEE00][b]Tap[/b] a [b]" + missions->Modes[static_cast<size_t>(mode)].ModeName +
                     "[/b] mission to play![-]");
  // Stored only after the text is set, so an out-of-range mode is tried again next time.
  LastModeId = mode;
}
