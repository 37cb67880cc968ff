// WheelCollider: a suspended, driven, braked and steered wheel of the nearest
// RigidBody above it. It is not a collision shape: each fixed step it casts a
// ray down its object's -Y axis and, while that finds ground within reach,
// pushes the body with spring and damper forces and with tyre friction.
//
// Geometry. The object's origin (plus Center()) is the wheel centre with the
// suspension fully compressed; fully extended it hangs SuspensionDistance()
// lower. TargetPosition() is where the spring rests: 0 fully extended, 1 fully
// compressed. Load beyond the travel is taken by a hard stop, so a soft spring
// bottoms out instead of sinking into the road.
//
// Slip, as read from GetGroundHit() (measured before the step's tyre forces):
//   forward slip  = (wheel surface speed - ground speed along the wheel's forward)
//                   / max(|ground speed along forward|, 1 m/s)
//     0 rolling freely, -1 locked by the brake, > 0 spinning under power.
//   sideways slip = (ground speed along the wheel's right) / max(|speed along forward|, 1 m/s)
//     the tangent of the slip angle above 1 m/s; positive when the tyre slides to its right.
//     About 0 while the tyre holds; it grows once the tyre slides, and above 0.4-0.6
//     (22-31 degrees) the slide is plain to see.
// Friction. Each curve maps |slip| to a friction coefficient: rising from 0 to
// (extremumSlip, extremumValue), easing down to (asymptoteSlip, asymptoteValue)
// and flat after it; times stiffness times the suspension load it is the most
// force the tyre can give. Below the extremum slip the tyre grips (up to the
// peak value) and brings its contact to rest relative to the ground within the
// step; past it the tyre slides with the grip the curve gives at that slip. So
// a parked vehicle stays put without creep or jitter at any step length, and
// a lower stiffness means an earlier, longer slide. Brake torque holds the wheel; motor torque spins it.
//
// Suspension. Spring and damper act as one implicit spring-damper along the
// ground normal (never pulling the body down), stable at any step length; the
// hard stop at full compression is rigid.
//
// Spin. The wheel turns as a solid disc of its mass and radius: inertia
// ½·m·r² about the axle (SpinInertia()). Motor torque spins it up against
// that inertia and the tyre's grip, so a heavy wheel (hundreds of kg) takes
// seconds to spin up and a light one spins up within a step; a light driven
// wheel under a strong motor overspins past the grip peak and slides.
// Traction limit (off by default): with MaxSlipRatio() > 0 the motor torque
// is cut, each step, to what keeps the forward slip at most that value on the
// ground (the tyre surface at most 1 + limit times the ground speed above
// 1 m/s; a limit of 0.4 is "no drive past 1.4x the ground speed"), in either
// direction of the torque; the brake is never cut, nor is the spin in the
// air. The tyre then pulls with its grip at that slip. The forward slip read
// from GetGroundHit() is then the wheel's before the step's motor impulse.
// Set it at or below the forward curve's extremum slip (0.2-0.5) for a
// driven wheel that pulls at its best grip instead of spinning.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

class Collider;
class RigidBody;
class PhysicsSystem;
namespace physics_detail {
class BulletWorld;
}

struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1.0f;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1.0f;
  // Friction coefficient at |slip| (stiffness included).
  float Evaluate(float slip) const;
};

struct WheelHit {
  Vec3 point;
  Vec3 normal;
  Vec3 forwardDir;
  Vec3 sidewaysDir;
  float force = 0.0f;  // suspension load, N
  float forwardSlip = 0.0f;
  float sidewaysSlip = 0.0f;
  Collider* collider = nullptr;
};

class WheelCollider : public Component {
 public:
  WheelCollider();
  ~WheelCollider() override;

  float Radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r > 0.01f ? r : 0.01f; }
  float Mass() const { return mass_; }
  void SetMass(float kg) { mass_ = kg > 0.01f ? kg : 0.01f; }
  float SuspensionDistance() const { return suspensionDistance_; }
  void SetSuspensionDistance(float d) { suspensionDistance_ = d < 0 ? 0 : d; }
  float Spring() const { return spring_; }
  void SetSpring(float s) { spring_ = s < 0 ? 0 : s; }
  float Damper() const { return damper_; }
  void SetDamper(float d) { damper_ = d < 0 ? 0 : d; }
  float TargetPosition() const { return targetPosition_; }
  void SetTargetPosition(float t) { targetPosition_ = Clamp01(t); }
  const Vec3& Center() const { return center_; }
  void SetCenter(const Vec3& c) { center_ = c; }
  const WheelFrictionCurve& ForwardFriction() const { return forwardFriction_; }
  void SetForwardFriction(const WheelFrictionCurve& c) { forwardFriction_ = c; }
  const WheelFrictionCurve& SidewaysFriction() const { return sidewaysFriction_; }
  void SetSidewaysFriction(const WheelFrictionCurve& c) { sidewaysFriction_ = c; }

  // Inputs, read at every fixed step. Torques in N·m; steer in degrees,
  // positive turns right (about the object's up axis).
  float MotorTorque() const { return motorTorque_; }
  void SetMotorTorque(float t) { motorTorque_ = t; }
  float BrakeTorque() const { return brakeTorque_; }
  void SetBrakeTorque(float t) { brakeTorque_ = t < 0 ? 0 : t; }
  float SteerAngle() const { return steerAngle_; }
  void SetSteerAngle(float degrees) { steerAngle_ = degrees; }
  // The traction limit on the motor torque (see above); 0 is off.
  float MaxSlipRatio() const { return maxSlipRatio_; }
  void SetMaxSlipRatio(float slip) { maxSlipRatio_ = slip > 0 ? slip : 0; }
  // ½·m·r², kg·m².
  float SpinInertia() const { return 0.5f * mass_ * radius_ * radius_; }

  // Outputs of the last step.
  float Rpm() const;  // revolutions per minute, positive rolling forward
  bool IsGrounded() const { return grounded_; }
  // False (and `hit` untouched) while in the air.
  bool GetGroundHit(WheelHit& hit) const;
  // Where the wheel is drawn: the centre at the current suspension travel,
  // turned by the steer angle and spun by the roll.
  void GetWorldPose(Vec3& position, Quat& rotation) const;
  // The body this wheel pushes, as of the last step.
  RigidBody* AttachedRigidBody() const { return body_; }

  unsigned Phases() const override { return 0; }
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  friend class physics_detail::BulletWorld;
  PhysicsSystem* system_ = nullptr;  // the one it last joined
  RigidBody* body_ = nullptr;
  float radius_ = 0.5f;
  float mass_ = 20.0f;
  float suspensionDistance_ = 0.3f;
  float spring_ = 35000.0f;
  float damper_ = 4500.0f;
  float targetPosition_ = 0.5f;
  Vec3 center_{0, 0, 0};
  WheelFrictionCurve forwardFriction_;
  WheelFrictionCurve sidewaysFriction_;
  float motorTorque_ = 0.0f;
  float brakeTorque_ = 0.0f;
  float steerAngle_ = 0.0f;
  float maxSlipRatio_ = 0.0f;
  // simulation state
  float angularVelocity_ = 0.0f;  // rad/s
  float spinDegrees_ = 0.0f;
  float extension_ = 0.0f;  // metres below the compressed position
  bool grounded_ = false;
  WheelHit hit_;
  PhysicsMembership<WheelCollider> joined_;  // last: leaves before the rest goes
};

}  // namespace engine
