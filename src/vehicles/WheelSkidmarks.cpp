#include "vehicles/WheelSkidmarks.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "vehicles/Skidmarks.h"

void WheelSkidmarks::Start() {
  skidRigidbody = transform().Root()->gameObject().GetComponent<engine::RigidBody>();
  wheel_col = gameObject().GetComponent<engine::WheelCollider>();
  skidmarks = Skidmarks::Instance ? Skidmarks::Instance : world().FindObjectOfType<Skidmarks>();
  if (!skidmarks) engine::Log::Warning("No skidmarks object found. Skidmarks will not be drawn");
}

void WheelSkidmarks::FixedUpdate() {
  if (!wheel_col) return;
  engine::WheelHit hit;
  if (!wheel_col->GetGroundHit(hit)) return;
  const float s = hit.sidewaysSlip;
  if (std::fabs(s) <= startSlipValue) {
    lastSkidmark = -1;
    return;
  }
  if (!skidmarks) return;
  // Ahead of the contact by the distance the bike covers in five steps: the
  // mark appears under the tyre as it is drawn, not behind it.
  const engine::Vec3 velocity = skidRigidbody ? skidRigidbody->Velocity() : engine::Vec3::Zero();
  const engine::Vec3 pos = hit.point + velocity * 5.0f * time().fixedDeltaTime;
  lastSkidmark = skidmarks->AddSkidMark(pos, hit.normal, std::fabs(s) * 0.5f, lastSkidmark, 0.275f);
}
