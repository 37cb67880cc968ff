#include "vehicles/BikeAnimation.h"

void BikeAnimation::Start() {}
void BikeAnimation::FixedUpdate() {}
void BikeAnimation::LateUpdate() {}
void BikeAnimation::OnAnimatorIK(int layerIndex) {}
void BikeAnimation::OnBikeCrash(bool TerrainCollision, engine::Collider* CollisionData, bool HigherSenstivity) {}
void BikeAnimation::DoCrash() {}
void BikeAnimation::Respawn() {}
void BikeAnimation::PlayPainSound() {}
void BikeAnimation::DisableRagdoll(bool Active) {}
