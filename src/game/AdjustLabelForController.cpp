/*
 * Picks the label's text on enable only, so a change of input shows at the next enable.
 */
#include "game/AdjustLabelForController.h"

#include "controls/InputManager.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Label.h"

void AdjustLabelForController::Awake() { selfLabel = gameObject().GetComponent<engine::Label>(); }

void AdjustLabelForController::OnEnable() {
  if (!selfLabel) return;
  const bool controller = InputManager::Instance && InputManager::Instance->IsControllerActive;
  std::string text = controller ? controllerLabelString : touchLabelString;
  // Turns a typed backslash and n into one real line break.
  for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) text.replace(at, 2, "\n");
  selfLabel->SetText(text);
}
