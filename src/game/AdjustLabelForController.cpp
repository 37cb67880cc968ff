#include "game/AdjustLabelForController.h"

void AdjustLabelForController::Awake() {}
void AdjustLabelForController::OnEnable() {}
