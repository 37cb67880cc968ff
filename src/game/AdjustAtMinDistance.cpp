#include "game/AdjustAtMinDistance.h"

void AdjustAtMinDistance::UpdateDistance() {}
void AdjustAtMinDistance::Awake() {}
void AdjustAtMinDistance::Start() {}
void AdjustAtMinDistance::OnEnable() {}
void AdjustAtMinDistance::Update() {}
