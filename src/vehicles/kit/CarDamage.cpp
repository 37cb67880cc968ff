/*
 * Keeps two lists parallel to the panels: the pose each had at Awake and how far it has been
 * pushed in. A collision becomes a dent through its first contact, dents add up per panel until
 * the limit, and a repair restores the poses and zeroes the depths.
 */
#include "vehicles/kit/CarDamage.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Collision.h"

void CarDamage::Awake() {
  rest_.clear();
  // A null panel still gets an entry, so that index i means the same panel in all three lists.
  for (engine::Transform* p : Panels) rest_.push_back({p ? p->LocalPosition() : engine::Vec3{}, p ? p->LocalRotation() : engine::Quat::Identity()});
  dent_.assign(Panels.size(), 0.0f);
}

float CarDamage::Damage() const {
  if (dent_.empty() || MaxDent <= 0) return 0.0f;
  float sum = 0;
  for (float d : dent_) sum += d;
  // With four panels and one at the full 0.18, this is 0.18 / 0.72 = 0.25.
  return engine::Clamp01(sum / (MaxDent * static_cast<float>(dent_.size())));
}

void CarDamage::Dent(const engine::Vec3& worldPoint, const engine::Vec3& worldDirection, float impactSpeed) {
  if (impactSpeed < MinImpactSpeed || rest_.size() != Panels.size()) return;
  const engine::Vec3 dir = worldDirection.Normalized();
  for (size_t i = 0; i < Panels.size(); ++i) {
    engine::Transform* p = Panels[i];
    if (!p) continue;
    const float distance = (p->Position() - worldPoint).Length();
    if (distance > Radius) continue;
    const float share = 1.0f - distance / Radius;
    // At 10 m/s, a panel 0.8 m away has share 0.5 and moves 10 * 0.012 * 0.5 = 0.06 m; if already
    // 0.15 deep, it moves the remaining 0.03.
    const float add = std::min(impactSpeed * DentPerMetrePerSecond * share, MaxDent - dent_[i]);
    if (add <= 0) continue;
    dent_[i] += add;
    engine::Transform* parent = p->Parent();
    const engine::Vec3 local = parent ? parent->InverseTransformDirection(dir) : dir;
    p->SetLocalPosition(p->LocalPosition() + local * add);
    // A crumple: the panel tilts a little about the axis across the push.
    const engine::Vec3 axis = engine::Vec3::Cross(local, engine::Vec3::Up());
    // A push straight up or down gives no usable axis, so the panel moves without tilting.
    if (axis.LengthSquared() > 1e-6f)
      p->SetLocalRotation(engine::Quat::AngleAxis(add * 60.0f, axis.Normalized()) * p->LocalRotation());
  }
}

void CarDamage::Repair() {
  for (size_t i = 0; i < Panels.size() && i < rest_.size(); ++i)
    if (Panels[i]) Panels[i]->SetLocalPositionAndRotation(rest_[i].position, rest_[i].rotation);
  std::fill(dent_.begin(), dent_.end(), 0.0f);
}

void CarDamage::OnCollisionEnter(const engine::Collision& collision) {
  const float speed = collision.relativeVelocity.Length();
  if (speed < MinImpactSpeed || collision.contacts.empty()) return;
  // Pushed in along the contact normal (which points from the other side towards us).
  const engine::ContactPoint& c = collision.contacts.front();
  Dent(c.point, c.normal, speed);
}
