#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <atomic>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/RenderLists.h"

namespace engine {
namespace {
float gMaxDelta = 0.1f;
constexpr float kTeleportDistance = 50.0f;  // metres in one step
std::atomic<uint64_t> gSeed{0x9A27};
}  // namespace

void ParticleSystem::SetMaximumDeltaTime(float seconds) { gMaxDelta = std::max(seconds, 0.001f); }
float ParticleSystem::MaximumDeltaTime() { return gMaxDelta; }

void ParticleSystem::Awake() {
  // Each system has its own stream, so effects never disturb the game's seeded randomness.
  random_.Seed(gSeed.fetch_add(0x9E3779B97F4A7C15ull));
  awoken_ = true;
  if (playOnAwake && !toldBeforeAwake_) Play(false);
}

void ParticleSystem::Play(bool withChildren) {
  if (!awoken_) toldBeforeAwake_ = true;
  if (!playing_) {
    playing_ = true;
    hasLastPosition_ = false;  // a spark moved to a new spot must not trail from the old one
    cycleTime_ = 0.0f;
    nextBurst_ = 0;
    emitAccumulator_ = 0.0f;
  }
  if (!withChildren) return;
  for (ParticleSystem* child : gameObject().GetComponentsInChildren<ParticleSystem>(true))
    if (child != this) child->Play(false);
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  if (!awoken_) toldBeforeAwake_ = true;
  playing_ = false;
  if (clear) particles_.clear();
  if (!withChildren) return;
  for (ParticleSystem* child : gameObject().GetComponentsInChildren<ParticleSystem>(true))
    if (child != this) child->Stop(false, clear);
}

void ParticleSystem::Clear(bool withChildren) {
  particles_.clear();
  if (!withChildren) return;
  for (ParticleSystem* child : gameObject().GetComponentsInChildren<ParticleSystem>(true))
    if (child != this) child->Clear(false);
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

Particle& ParticleSystem::Spawn() {
  if (static_cast<int>(particles_.size()) < std::max(maxParticles, 1)) return particles_.emplace_back();
  // Full: the oldest gives way.
  auto oldest = std::max_element(particles_.begin(), particles_.end(),
                                 [](const Particle& a, const Particle& b) { return a.age < b.age; });
  return *oldest;
}

void ParticleSystem::EmitOne(float trail) {
  Vec3 dir = Vec3::Forward();
  Vec3 offset = Vec3::Zero();
  switch (shape) {
    case ParticleShape::Point:
      dir = Vec3::Forward();
      break;
    case ParticleShape::Sphere: {
      // Uniform direction from a rejection sample of the unit ball.
      Vec3 v;
      do {
        v = {random_.Range(-1.0f, 1.0f), random_.Range(-1.0f, 1.0f), random_.Range(-1.0f, 1.0f)};
      } while (v.LengthSquared() > 1.0f || v.LengthSquared() < 1e-6f);
      dir = v.Normalized();
      offset = dir * (shapeRadius * random_.Value());
      break;
    }
    case ParticleShape::Cone: {
      const float angle = Clamp(coneAngle, 0.0f, 90.0f) * kDeg2Rad;
      const float cosA = std::cos(angle);
      const float z = cosA + (1.0f - cosA) * random_.Value();
      const float phi = random_.Range(0.0f, 2.0f * kPi);
      const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
      dir = {s * std::cos(phi), s * std::sin(phi), z};
      const float r = shapeRadius * std::sqrt(random_.Value());
      offset = {r * std::cos(phi), r * std::sin(phi), 0.0f};
      break;
    }
  }
  Particle& p = Spawn();
  const float speed = random_.Range(startSpeedMin, startSpeedMax);
  p.position = offset;
  p.velocity = dir * speed;
  if (simulationSpace == ParticleSpace::World) {
    const Transform& t = transform();
    p.position = t.TransformPoint(offset);
    if (trail > 0.0f && hasLastPosition_) p.position += (lastEmitterPosition_ - t.Position()) * trail;
    p.velocity = t.TransformDirection(dir) * speed;
  }
  p.color = startColor;
  p.size = random_.Range(startSizeMin, startSizeMax);
  p.age = 0.0f;
  p.lifetime = std::max(random_.Range(startLifetimeMin, startLifetimeMax), 1e-3f);
}

void ParticleSystem::Update() { Simulate(time().deltaTime); }

void ParticleSystem::Simulate(float seconds) {
  const float dt = Clamp(seconds, 0.0f, gMaxDelta);
  if (dt <= 0.0f) return;

  // Age and move what is alive.
  Vec3 gravity{0, -9.81f * gravityModifier, 0};
  if (simulationSpace == ParticleSpace::Local) gravity = transform().InverseTransformDirection(gravity);
  const float keep = Clamp01(1.0f - drag * dt);
  size_t alive = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
    particles_[alive++] = p;
  }
  particles_.resize(alive);

  const Vec3 here = transform().Position();
  // A jump this long in one step is a teleport (the map wrapping round, a
  // respawn), not motion: nothing is strewn along the way.
  if (hasLastPosition_ && (here - lastEmitterPosition_).LengthSquared() > kTeleportDistance * kTeleportDistance)
    hasLastPosition_ = false;
  struct Remember {  // the emitter position for the next step's trail, on every way out
    ParticleSystem& ps;
    Vec3 at;
    ~Remember() {
      ps.lastEmitterPosition_ = at;
      ps.hasLastPosition_ = true;
    }
  } remember{*this, here};
  if (!playing_) return;
  // Emission by rate; the accumulator keeps fractions across frames so a
  // low rate still emits on average.
  if (emissionEnabled && emissionRate > 0.0f) {
    emitAccumulator_ += emissionRate * dt;
    const int n = static_cast<int>(emitAccumulator_);
    emitAccumulator_ -= static_cast<float>(n);
    for (int i = 0; i < n; ++i) EmitOne(static_cast<float>(n - 1 - i) / static_cast<float>(n));
  } else {
    emitAccumulator_ = 0.0f;
  }
  // Bursts at their times in the cycle.
  const float previous = cycleTime_;
  cycleTime_ += dt;
  if (emissionEnabled)
    for (const ParticleBurst& b : bursts)
      if (b.time >= previous && b.time < cycleTime_) Emit(b.count);
  if (cycleTime_ >= std::max(duration, 1e-3f)) {
    if (loop) {
      cycleTime_ = 0.0f;  // bursts at time 0 fire on the next step
    } else {
      playing_ = false;
    }
  }
}

void ParticleSystem::OnEnable() { JoinRenderList(*this, listed_, &RenderLists::particles); }

void ParticleSystem::OnDisable() { listed_.Leave(); }

}  // namespace engine
