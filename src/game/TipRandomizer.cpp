#include "game/TipRandomizer.h"

void TipRandomizer::Awake() {}
void TipRandomizer::OnEnable() {}
