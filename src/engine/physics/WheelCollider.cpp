/*
 * Turns the wheel state the physics world writes into friction, speed, ground contact and a
 * drawable pose. Enabling joins the physics system and disabling leaves it; the hit and extension
 * count only while grounded_ is set.
 */
#include "engine/physics/WheelCollider.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/bullet/BulletWorld.h"

namespace engine {

// With the default curve, slip 0.2 gives t = 0.5 and 0.75 on the rise; slip 0.6 gives s = 0.5 and
// 0.75 on the way down.
float WheelFrictionCurve::Evaluate(float slip) const {
  slip = std::fabs(slip);
  float v;
  if (extremumSlip <= 0) {
    v = slip <= 0 ? 0.0f : extremumValue;
  } else if (slip <= extremumSlip) {
    const float t = slip / extremumSlip;
    v = extremumValue * t * (2.0f - t);  // steepest at zero, flat at the peak
  } else if (slip < asymptoteSlip) {
    const float t = (slip - extremumSlip) / (asymptoteSlip - extremumSlip);
    const float s = t * t * (3.0f - 2.0f * t);
    v = extremumValue + (asymptoteValue - extremumValue) * s;
  } else {
    v = asymptoteValue;
  }
  return std::max(0.0f, v * stiffness);
}

WheelCollider::WheelCollider() {
  sidewaysFriction_.extremumSlip = 0.2f;
  sidewaysFriction_.asymptoteSlip = 0.5f;
  sidewaysFriction_.asymptoteValue = 0.75f;
  extension_ = suspensionDistance_;
}

WheelCollider::~WheelCollider() { joined_.Leave(); }

void WheelCollider::OnEnable() { system_ = JoinPhysics(*this, joined_); }

void WheelCollider::OnDisable() {
  joined_.Leave();
  system_ = nullptr;
  grounded_ = false;
}

float WheelCollider::Rpm() const { return angularVelocity_ * 60.0f / (2.0f * kPi); }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

// In the air the wheel hangs at full suspensionDistance_, whatever extension_ last held. Spin is
// applied first, about the axle, then steer, so steering turns the axle too.
void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
  const Transform& t = transform();
  const Quat r = t.Rotation();
  const float ext = grounded_ ? extension_ : suspensionDistance_;
  position = t.TransformPoint(center_) - (r * Vec3::Up()) * ext;
  rotation = r * Quat::AngleAxis(steerAngle_, Vec3::Up()) * Quat::AngleAxis(spinDegrees_, Vec3::Right());
}

}  // namespace engine
