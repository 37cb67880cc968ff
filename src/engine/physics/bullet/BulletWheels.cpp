// Wheels: the suspension and tyre model of WheelCollider.
//
// Each step SimulateWheel casts the wheel's ray and sets up its contact; then
// SimulateWheels settles all contacts together as sequential impulses (a few
// passes, each impulse clamped to its running total's limits). Notation:
//   r, D      wheel radius, suspension travel; x the extension below the
//             compressed position (negative: past the hard stop)
//   inertia   the wheel's spin inertia about its axle, kg·m²
//   P         contact point; Pside where the sideways force acts (raised
//             towards the centre of mass by 1 - kSideForceRollShare)
//   n, fwd, right   ground normal and the tyre's forward and sideways axes
//   gPred     the velocity gravity adds during the step (so a parked wheel
//             holds against the slope it is about to slide down)
//   kN, kLat, kLong  velocity change at the contact per unit impulse along
//             n, right and fwd (kLong includes the wheel's own spin)
//   acc*      impulses accumulated this step: N suspension, Stop hard stop,
//             Lat / Long tyre, Brake brake and Motor motor (angular
//             impulses, N·m·s)
//   motorLeft with the traction limit on, the motor's angular impulse for
//             the step (torque·dt), given within the solve up to the limit
//             slip; slipRef the slip's reference speed, max(|v|, 1 m/s)
//   gammaN, biasN   the implicit spring-damper as a soft constraint
//   gripLat / gripLong  friction coefficients from the curves at the step's
//             slip; times the normal impulse they give maxLat / maxLong
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/bullet/BulletHelpers.h"
#include "engine/physics/bullet/BulletWorld.h"

namespace engine::physics_detail {
namespace {

// Share of the lever between a tyre's contact and the centre of mass that the
// sideways tyre force keeps: less roll in hard turns and on kerbs.
constexpr float kSideForceRollShare = 0.3f;
// The hard stop at full compression holds from this close to it, so a body
// resting on its stops (a soft spring under a heavy load) stays there instead
// of dropping through the stop and being pushed back out every few steps.
constexpr float kStopSlop = 0.005f;

// Velocity of the ground under a wheel at `at`: a simulated body's own, a
// kinematic body's from the move it makes during this step (a traffic car
// carries what stands on it), none for static ground.
Vec3 GroundVelocity(const BodyState* g, const Vec3& at) {
  if (!g) return {};
  if (g->owner->IsKinematic()) return g->preVelocity;
  return FromBt(g->body->getVelocityInLocalPoint(ToBt(at) - g->body->getCenterOfMassPosition()));
}

}  // namespace

void BulletWorld::SimulateWheels(float dt) {
  wheelSolves_.assign(wheels_.size(), WheelSolve{});
  for (size_t i = 0; i < wheels_.size(); ++i) SimulateWheel(*wheels_[i], wheelSolves_[i], dt);
  constexpr int kPasses = 8;
  for (int pass = 0; pass < kPasses; ++pass) {
    for (size_t i = 0; i < wheels_.size(); ++i) {
      WheelCollider& w = *wheels_[i];
      WheelSolve& q = wheelSolves_[i];
      if (!q.active) continue;
      BodyState& s = *w.body_->state_;
      btRigidBody& b = *s.body;
      const btVector3 comW = b.getCenterOfMassPosition();
      BodyState* g = nullptr;
      if (w.hit_.collider) {
        RigidBody* grb = w.hit_.collider->AttachedRigidBody();
        g = grb ? grb->state_ : nullptr;
      }
      auto pointVel = [&](const Vec3& at) {
        return FromBt(b.getVelocityInLocalPoint(ToBt(at) - comW)) - GroundVelocity(g, at) + q.gPred;
      };
      auto push = [&](const Vec3& impulse, const Vec3& at) {
        b.applyImpulse(ToBt(impulse), ToBt(at) - comW);
        if (IsDynamic(g)) g->body->applyImpulse(ToBt(impulse * -1.0f), ToBt(at) - g->body->getCenterOfMassPosition());
      };
      const float r = w.radius_;
      const float inertia = w.SpinInertia();
      // suspension (soft) and the hard stop at full compression (rigid)
      {
        const float vn = -Vec3::Dot(pointVel(q.P), q.n);
        float dN = (vn + q.biasN - q.gammaN * q.accN) / (q.kN + q.gammaN);
        const float newN = std::max(0.0f, q.accN + dN);
        dN = newN - q.accN;
        q.accN = newN;
        push(q.n * dN, q.P);
        if (q.penetration > -kStopSlop) {
          const float vs = -Vec3::Dot(pointVel(q.P), q.n);
          // Short of the stop, the wheel may still close the gap within the step.
          const float bias =
              q.penetration > 0.0f ? std::min(0.2f * q.penetration / dt, 2.0f) : q.penetration / dt;
          float dS = (vs + bias) / q.kN;
          const float newS = std::max(0.0f, q.accStop + dS);
          dS = newS - q.accStop;
          q.accStop = newS;
          push(q.n * dS, q.P);
        }
      }
      const float normal = q.accN + q.accStop;
      q.maxLat = q.gripLat * normal;
      q.maxLong = q.gripLong * normal;
      // sideways: bring the contact's sideways speed to zero, within the grip
      const float vLat = Vec3::Dot(pointVel(q.P), q.right);
      float jLat = -vLat / q.kLat;
      const float newLat = Clamp(q.accLat + jLat, -q.maxLat, q.maxLat);

      jLat = newLat - q.accLat;
      q.accLat = newLat;
      push(q.right * jLat, q.Pside);
      // Brake and tyre along the wheel. First try the wheel held still by
      // the brake with the tyre sticking (a parked or slowly stopping car);
      // when either limit is passed, let the brake slow the spin and the
      // tyre couple spin and ground within their limits.
      const float cap = w.brakeTorque_ * dt;
      if (q.motorLeft != 0.0f) {
        // Traction limit: the motor gives what it has left of its impulse for
        // the step; what spins the tyre past the limit slip is taken back
        // below, once the tyre has taken its share.
        w.angularVelocity_ += (q.motorLeft - q.accMotor) / inertia;
        q.accMotor = q.motorLeft;
      }
      const float vLong = Vec3::Dot(pointVel(q.P), q.fwd);
      const float kBody = q.kLong - r * r / inertia;
      bool held = false;
      if (cap > 0.0f) {
        const float dJ = -vLong / kBody;
        const float dB = dJ * r - w.angularVelocity_ * inertia;
        if (std::fabs(q.accLong + dJ) <= q.maxLong && std::fabs(q.accBrake + dB) <= cap) {
          q.accLong += dJ;
          q.accBrake += dB;
          w.angularVelocity_ = 0.0f;
          push(q.fwd * dJ, q.P);
          held = true;
        }
      }
      if (!held) {
        const float want = -w.angularVelocity_ * inertia;
        const float newB = Clamp(q.accBrake + want, -cap, cap);
        w.angularVelocity_ += (newB - q.accBrake) / inertia;
        q.accBrake = newB;
        const float u = w.angularVelocity_ * r - vLong;
        float jLong = u / q.kLong;
        const float newLong = Clamp(q.accLong + jLong, -q.maxLong, q.maxLong);
        jLong = newLong - q.accLong;
        q.accLong = newLong;
        push(q.fwd * jLong, q.P);
        w.angularVelocity_ -= jLong * r / inertia;
      }
      if (q.motorLeft != 0.0f) {
        const float sign = Sign(q.motorLeft);
        const float edge = (Vec3::Dot(pointVel(q.P), q.fwd) + sign * w.maxSlipRatio_ * q.slipRef) / r;
        const float back = std::min(std::max(0.0f, sign * (w.angularVelocity_ - edge) * inertia), sign * q.accMotor);
        w.angularVelocity_ -= sign * back / inertia;
        q.accMotor -= sign * back;
      }
    }
  }
  for (size_t i = 0; i < wheels_.size(); ++i) {
    WheelCollider& w = *wheels_[i];
    const WheelSolve& q = wheelSolves_[i];
    if (!q.active) continue;
    w.hit_.force = (q.accN + q.accStop) / dt;
    w.spinDegrees_ = std::fmod(w.spinDegrees_ + w.angularVelocity_ * dt * kRad2Deg, 360.0f);
  }
}

void BulletWorld::SimulateWheel(WheelCollider& w, WheelSolve& q, float dt) {
  w.grounded_ = false;
  const float r = w.radius_, D = w.suspensionDistance_;
  const float inertia = w.SpinInertia();
  auto advanceSpin = [&] {
    w.spinDegrees_ = std::fmod(w.spinDegrees_ + w.angularVelocity_ * dt * kRad2Deg, 360.0f);
  };
  auto spinFree = [&] {
    w.angularVelocity_ += w.motorTorque_ / inertia * dt;
    const float db = w.brakeTorque_ / inertia * dt;
    w.angularVelocity_ = std::fabs(w.angularVelocity_) <= db ? 0.0f : w.angularVelocity_ - Sign(w.angularVelocity_) * db;
    w.angularVelocity_ *= 1.0f / (1.0f + 0.1f * dt);
    w.extension_ = D;
  };
  RigidBody* rb = w.body_;
  BodyState* s = rb ? rb->state_ : nullptr;
  if (!s || !s->inWorld) {
    spinFree();
    advanceSpin();
    return;
  }
  btRigidBody& b = *s->body;
  Transform& bt = rb->transform();
  Transform& wt = w.transform();
  const Quat bInv = Quat::Inverse(bt.Rotation());
  const Vec3 relP = bInv * (wt.TransformPoint(w.center_) - bt.Position());
  const Quat relR = bInv * wt.Rotation();
  const Quat physRot = ObjectRotOf(*s);
  const Vec3 physPos = ObjectPosOf(*s);
  const Vec3 origin = physPos + physRot * relP;
  const Quat wr = physRot * relR;
  const Vec3 up = (wr * Vec3::Up()).Normalized();
  const Vec3 heading = (Quat::AngleAxis(w.steerAngle_, up) * (wr * Vec3::Forward())).Normalized();

  RaycastHit hit;
  const int layer = w.gameObject().Layer();
  const LayerMask mask = layer >= 0 && layer < 32 ? matrix[static_cast<size_t>(layer)] : kAllLayers;
  const bool found = Raycast(origin + up * r, up * -1.0f, D + 2.0f * r, mask, false, hit, &b);
  if (!found) {
    spinFree();
    advanceSpin();
    return;
  }
  const float x = hit.distance - 2.0f * r;  // extension below the compressed position
  w.extension_ = Clamp(x, 0.0f, D);
  w.grounded_ = true;
  const Vec3 P = hit.point;
  // The ground pushes along its normal (a pitched body does not drive itself
  // along the road); an edge hit with a steep normal pushes along the strut.
  const Vec3 n = Vec3::Dot(hit.normal, up) > 0.7f ? hit.normal : up;
  Vec3 fwd = (heading - n * Vec3::Dot(heading, n)).Normalized();
  if (fwd.LengthSquared() == 0) fwd = heading;
  const Vec3 right = Vec3::Cross(n, fwd).Normalized();
  const btVector3 comW = b.getCenterOfMassPosition();
  BodyState* g = hit.rigidBody ? hit.rigidBody->state_ : nullptr;
  btRigidBody* gb = g && IsDynamic(g) ? g->body.get() : nullptr;
  const bool dynamic = !rb->IsKinematic();
  auto pointVel = [&](const Vec3& at) {
    return FromBt(b.getVelocityInLocalPoint(ToBt(at) - comW)) - GroundVelocity(g, at);
  };
  auto denom = [&](const Vec3& at, const Vec3& dir) {
    float d = b.computeImpulseDenominator(ToBt(at), ToBt(dir));
    if (gb) d += gb->computeImpulseDenominator(ToBt(at), ToBt(dir));
    return std::max(d, 1e-6f);
  };

  float load = 0.0f;
  float slipF = 0.0f, slipS = 0.0f;
  if (dynamic) {
    b.activate();
    const Vec3 gPred = rb->UseGravity() ? gravity * dt : Vec3{};
    const Vec3 lever = FromBt(comW) - P;
    const Vec3 Pside = P + n * (Vec3::Dot(lever, n) * (1.0f - kSideForceRollShare));
    // velocity change at `at` along dir per unit impulse applied at `from`
    auto mixed = [&](const Vec3& from, const Vec3& at, const Vec3& dir) {
      const btVector3 d = ToBt(dir);
      const btVector3 ra = ToBt(from) - comW, rm = ToBt(at) - comW;
      float k = b.getInvMass() + (b.getInvInertiaTensorWorld() * ra.cross(d) * b.getAngularFactor()).cross(rm).dot(d);
      if (gb) k += gb->computeImpulseDenominator(ToBt(at), d);
      return std::max(k, 1e-6f);
    };
    // Slips from the motion as it stands, before this step's tyre forces.
    {
      const Vec3 vp = pointVel(P) + gPred;
      const float vLong = Vec3::Dot(vp, fwd);
      const float ref = std::max(std::fabs(vLong), 1.0f);
      slipS = Vec3::Dot(vp, right) / ref;
      q.slipRef = ref;
      q.motorLeft = 0.0f;
      if (w.maxSlipRatio_ > 0.0f && w.motorTorque_ != 0.0f) {
        // Traction limit: the motor's impulse goes in within the solve, only
        // as far as the limit slip (see SimulateWheels).
        q.motorLeft = w.motorTorque_ * dt;
      } else {
        w.angularVelocity_ += w.motorTorque_ / inertia * dt;
      }
      slipF = (w.angularVelocity_ * r - vLong) / ref;
    }
    // Below the peak the tyre sticks (up to the peak grip); past it, it
    // slides with the grip the curve gives at that slip.
    auto grip = [](const WheelFrictionCurve& c, float slip) {
      return c.Evaluate(std::max(std::fabs(slip), c.extremumSlip));
    };
    q.gripLat = grip(w.sidewaysFriction_, slipS);
    q.gripLong = grip(w.forwardFriction_, slipF);
    q.accLat = q.accLong = q.accN = q.accStop = q.accBrake = 0.0f;
    q.P = P;
    q.Pside = Pside;
    q.n = n;
    q.fwd = fwd;
    q.right = right;
    q.gPred = gPred;
    q.kN = denom(P, n);
    q.kLat = mixed(Pside, P, right);
    q.kLong = mixed(P, P, fwd) + r * r / inertia;
    // Suspension as a soft constraint (implicit spring and damper): stable at
    // any step length, and never pulls the body towards the road.
    const float k = w.spring_, c = w.damper_;
    const float soft = c + dt * k;
    q.gammaN = soft > 0 ? 1.0f / (dt * soft) : 1e9f;
    q.biasN = soft > 0 ? k / soft * (std::min(D - x, D) - w.targetPosition_ * D) : 0.0f;
    q.penetration = -x;
    q.active = true;
  } else {
    // A kinematic body's wheels just roll along.
    const float vLong = Vec3::Dot(s->preVelocity, fwd);
    w.angularVelocity_ = vLong / r;
    advanceSpin();
  }
  w.hit_.point = P;
  w.hit_.normal = hit.normal;
  w.hit_.forwardDir = fwd;
  w.hit_.sidewaysDir = right;
  w.hit_.force = load;
  w.hit_.forwardSlip = slipF;
  w.hit_.sidewaysSlip = slipS;
  w.hit_.collider = hit.collider;
}

}  // namespace engine::physics_detail
