#include "vehicles/PlayerCollisionHandler.h"

#include "engine/physics/Collision.h"
#include "vehicles/BikeAnimation.h"

void PlayerCollisionHandler::OnCollisionEnter(const engine::Collision& collision) {
  if (collision.relativeVelocity.LengthSquared() < MinImpactSpeed * MinImpactSpeed) return;
  // One cry per impact: the animation does nothing while a cry still plays.
  if (SelfBikeAnimation) SelfBikeAnimation->PlayPainSound();
}
