#include "vehicles/UnfreezeOnCollision.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "vehicles/UnfreezeManager.h"

void UnfreezeOnCollision::Awake() {
  SelfRigidbody = gameObject().GetComponent<engine::RigidBody>();
  SelfRenderers = gameObject().GetComponentsInChildren<engine::MeshRenderer>(true);
  SelfRenderer = SelfRenderers.empty() ? nullptr : SelfRenderers.front();
  SelfCollider = gameObject().GetComponent<engine::Collider>();
  SpawnPosition = transform().Position();
  SpawnRotation = transform().Rotation();
  // Hidden until the game shows it; a scene with no unfreeze manager to do
  // that (the map viewer, the ride scene, model shots) leaves it in sight.
  if (UnfreezeManager::Instance) Hide();
  // The bike's touch lets the body go inside the physics step that finds it,
  // so the bike meets a light prop and not a frozen wall; the rest of the
  // hit (gravity, interpolation, triggered) follows in OnCollisionEnter.
  if (SelfRigidbody)
    SelfRigidbody->SetReleaseOnContact([](const engine::Collider& other) { return other.gameObject().CompareTag("Player"); });
  ResetObj(true);
}

void UnfreezeOnCollision::OnEnable() { ResetObj(false); }

void UnfreezeOnCollision::ResetObj(bool InitCall) {
  if (!HasTriggered && !InitCall) return;
  HasTriggered = false;
  if (!SelfRigidbody) return;
  SelfRigidbody->SetUseGravity(false);
  SelfRigidbody->SetConstraints(engine::kFreezeAll);
  if (InitCall) {
    SelfRigidbody->SetSolverIterations(1);
    SelfRigidbody->SetSolverVelocityIterations(1);
  } else {
    // A frozen prop is drawn where it stands: with interpolation off the
    // body's teleport moves the transform too, and nothing of the drawn
    // pose between the last two steps is carried over.
    SelfRigidbody->SetInterpolate(false);
    SelfRigidbody->SetPosition(SpawnPosition);
    SelfRigidbody->SetRotation(SpawnRotation);
    SelfRigidbody->SetVelocity(engine::Vec3::Zero());
    SelfRigidbody->SetAngularVelocity(engine::Vec3::Zero());
  }
  SelfRigidbody->Sleep();
}

void UnfreezeOnCollision::OnCollisionEnter(const engine::Collision& collision) {
  if (HasTriggered || !collision.gameObject || !collision.gameObject->CompareTag("Player") || !SelfRigidbody) return;
  SelfRigidbody->SetConstraints(engine::kConstraintsNone);
  SelfRigidbody->SetInterpolate(true);
  SelfRigidbody->SetUseGravity(true);
  SelfRigidbody->WakeUp();
  HasTriggered = true;
}

void UnfreezeOnCollision::OnBecameVisible() {
  if (!SelfRigidbody) return;
  if (HasTriggered) {
    SelfRigidbody->SetInterpolate(true);
    return;
  }
  SelfRigidbody->SetDetectCollisions(true);
  if (SelfCollider) SelfCollider->SetEnabled(true);
  SelfRigidbody->SetKinematic(false);
}

void UnfreezeOnCollision::OnBecameInvisible() {
  if (!SelfRigidbody) return;
  if (HasTriggered) {
    SelfRigidbody->SetInterpolate(false);
    return;
  }
  SelfRigidbody->SetDetectCollisions(false);
  if (SelfCollider) SelfCollider->SetEnabled(false);
  SelfRigidbody->SetKinematic(true);
}

void UnfreezeOnCollision::Hide() {
  for (engine::MeshRenderer* r : SelfRenderers) r->SetEnabled(false);
}

void UnfreezeOnCollision::Show() {
  for (engine::MeshRenderer* r : SelfRenderers) r->SetEnabled(true);
}
