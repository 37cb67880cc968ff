/*
 * Keeps a count of world colliders inside the trigger and copies "more than zero" to the bike each
 * frame, while each entry may also be reported to the rider as a crash.
 */
#include "vehicles/CrashCollisionHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "vehicles/BikeAnimation.h"
#include "vehicles/BikeControl.h"

namespace {
// The bike's own parts and its rider never count as the world.
bool IsOwnSide(const engine::Collider& c) {
  const std::string layer = engine::Layers::LayerToName(c.gameObject().Layer());
  return layer == "Player" || layer == "Bike";
}
}  // namespace

void CrashCollisionHandler::OnTriggerEnter(engine::Collider& other) {
  if (IsOwnSide(other)) return;
  const engine::GameObject& o = other.gameObject();
  // The tag only spares the rider; the collider is still counted as touching.
  if (!o.CompareTag("PlayerWontFallOff") && SelfBikeAnimation)
    SelfBikeAnimation->OnBikeCrash(o.CompareTag("Street"), &other, o.CompareTag("PlayerEasierFallOff"));
  ++TotalWorldCollisions;
}

void CrashCollisionHandler::OnTriggerExit(engine::Collider& other) {
  if (IsOwnSide(other)) return;
  // An exit whose entry was wiped by a reset must not push the count below zero.
  if (TotalWorldCollisions > 0) --TotalWorldCollisions;
}

void CrashCollisionHandler::Update() {
  if (SelfBikeControl) SelfBikeControl->BikeTouchingGround = TotalWorldCollisions > 0;
}

void CrashCollisionHandler::OnEnable() { TotalWorldCollisions = 0; }

void CrashCollisionHandler::OnDisable() {
  TotalWorldCollisions = 0;
  // Update no longer runs once disabled, so the flag is cleared here.
  if (SelfBikeControl) SelfBikeControl->BikeTouchingGround = false;
}
