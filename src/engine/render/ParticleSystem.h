// ParticleSystem: CPU-simulated camera-facing particles — sparks, tyre
// smoke, boost flames, light beams, splashes. Emits at a rate per second
// (changeable while running) and in timed bursts, from a point, sphere or
// cone, with a start colour (alpha included), size, speed and lifetime
// (each a min..max range), gravity and drag, fading to an end colour. Play
// and Stop reach the particle systems of child objects too. Simulation in
// world space leaves particles behind as the emitter moves; local space
// carries them along.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Membership.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"

namespace engine {

enum class ParticleSpace { World, Local };
enum class ParticleShape { Point, Sphere, Cone };

struct ParticleBurst {
  float time = 0.0f;  // seconds into each cycle
  int count = 10;
};

struct Particle {
  Vec3 position;  // in the simulation space
  Vec3 velocity;
  Color color;
  float size = 1.0f;
  float age = 0.0f;
  float lifetime = 1.0f;
};

class ParticleSystem : public Component {
 public:
  // ---- main ----
  float duration = 1.0f;  // length of a cycle (bursts repeat each cycle when looping)
  bool loop = true;
  bool playOnAwake = true;
  float startLifetimeMin = 1.0f, startLifetimeMax = 1.0f;
  float startSpeedMin = 2.0f, startSpeedMax = 2.0f;
  float startSizeMin = 0.2f, startSizeMax = 0.2f;
  Color startColor = Color::White();  // alpha is the start alpha
  // Multiplies the start colour at the end of a particle's life (fade out by default).
  Color endColor = Color{1, 1, 1, 0};
  float endSizeScale = 1.0f;
  float gravityModifier = 0.0f;  // times 9.81 m/s² downwards
  float drag = 0.0f;             // velocity lost per second, as a fraction
  ParticleSpace simulationSpace = ParticleSpace::World;
  int maxParticles = 500;
  // Stretch along the velocity (0 = round billboards; sparks and beams use ~0.05 s).
  float velocityStretch = 0.0f;

  // ---- emission ----
  bool emissionEnabled = true;
  float emissionRate = 10.0f;  // particles per second
  std::vector<ParticleBurst> bursts;

  // ---- shape ----
  ParticleShape shape = ParticleShape::Cone;
  float shapeRadius = 0.0f;
  float coneAngle = 25.0f;  // degrees off the object's +Z

  // Additive soft dots unless set.
  MaterialPtr material;

  void Play(bool withChildren = true);
  // Stops emitting; live particles finish unless `clear`.
  void Stop(bool withChildren = true, bool clear = false);
  void Clear(bool withChildren = true);
  // Emits `count` particles at once, playing or not.
  void Emit(int count);
  bool IsPlaying() const { return playing_; }
  // Playing or still showing particles.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  // Playing and emitting by rate (what "still emits" means to game code).
  bool IsEmitting() const { return playing_ && emissionEnabled && emissionRate > 0.0f; }
  size_t ParticleCount() const { return particles_.size(); }
  const std::vector<Particle>& Particles() const { return particles_; }
  // Advances the simulation (the frame's Update does this with the frame time).
  void Simulate(float seconds);

  // Caps the time one simulation step may take, for slow frames.
  static void SetMaximumDeltaTime(float seconds);
  static float MaximumDeltaTime();

  void Awake() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  friend class RenderSystem;
  // `trail` in [0, 1]: how far back towards last step's emitter position
  // (world space), so a fast emitter leaves an even trail instead of clumps.
  // A jump of more than 50 m in one step is a teleport and leaves none.
  void EmitOne(float trail = 0.0f);
  Particle& Spawn();

  std::vector<Particle> particles_;
  Random random_;
  bool playing_ = false;
  bool awoken_ = false;
  bool toldBeforeAwake_ = false;  // Play/Stop before Awake overrides playOnAwake
  float cycleTime_ = 0.0f;
  float emitAccumulator_ = 0.0f;
  size_t nextBurst_ = 0;
  Vec3 lastEmitterPosition_;
  bool hasLastPosition_ = false;
  ListMembership<ParticleSystem> listed_;
};

}  // namespace engine
