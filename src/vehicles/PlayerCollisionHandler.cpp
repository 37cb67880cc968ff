#include "vehicles/PlayerCollisionHandler.h"

#include "vehicles/BikeAnimation.h"

void PlayerCollisionHandler::OnCollisionEnter(const engine::Collision& collision) {
  // One cry per impact: the animation does nothing while a cry still plays.
  if (SelfBikeAnimation) SelfBikeAnimation->PlayPainSound();
}
