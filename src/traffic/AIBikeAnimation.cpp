#include "traffic/AIBikeAnimation.h"

void AIBikeAnimation::Start() {}
void AIBikeAnimation::LateUpdate() {}
void AIBikeAnimation::OnAnimatorIK(int layerIndex) {}
