#include "vehicles/UnfreezeOnCollision.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"

void UnfreezeOnCollision::Awake() {
  SelfRigidbody = gameObject().GetComponent<engine::RigidBody>();
  SelfRenderer = gameObject().GetComponentInChildren<engine::MeshRenderer>();
  SelfCollider = gameObject().GetComponent<engine::Collider>();
  SpawnPosition = transform().Position();
  SpawnRotation = transform().Rotation();
  Hide();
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
    SelfRigidbody->SetVelocity(engine::Vec3::Zero());
    SelfRigidbody->SetAngularVelocity(engine::Vec3::Zero());
    transform().SetPositionAndRotation(SpawnPosition, SpawnRotation);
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
  if (SelfRenderer) SelfRenderer->SetEnabled(false);
}

void UnfreezeOnCollision::Show() {
  if (SelfRenderer) SelfRenderer->SetEnabled(true);
}
