#include "missions/UpdateModeSelectionTitle.h"

void UpdateModeSelectionTitle::Awake() {}
void UpdateModeSelectionTitle::OnEnable() {}
