// BikeControl: the component on every player motorbike. It turns the input
// manager's virtual inputs into a ridable bike on two wheel colliders: each
// frame steering and lean of the visible bike, wheelies and air pitch,
// throttle and brake decisions, the automatic gearbox, crash detection by
// attitude, the engine sound mix and the wrap-around of the map; each physics
// step the speed, drivetrain, brakes, tyre slip, boost, suspension, wheel
// visuals and ground effects. The rider (BikeAnimation) is the only one that
// sets Crashed; the crash trigger writes BikeTouchingGround. A bike with no
// rider attached marks itself crashed when it falls over.
//
// Two rules differ from a literal reading of the drivetrain: the back tyre's
// slip factor moves once per physics step (not once per wheel), and the grip
// it divides never divides by less than the slip of one ordinary step, so a
// first step of hard braking at speed with the throttle shut cannot divide by
// zero. The catalogue's bikes also hold their steering lock to what the
// front tyre can grip (SteerGrip), so a full lock at speed never spins them,
// and hold a power slide's swing to SlideAngle, so the slide is one a rider
// can hold through a bend and recover from.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace engine {
class AudioSource;
class GameObject;
class ParticleSystem;
class RigidBody;
class Transform;
class WheelCollider;
struct Collision;
struct WheelHit;
}  // namespace engine
class BikeAnimation;
class WheelSkidmarks;

class BikeControl : public engine::Component {
 public:
  struct ConnectWheel {
    engine::Transform* WheelFront = nullptr;
    engine::Transform* WheelBack = nullptr;
    engine::Transform* AxleFront = nullptr;
    engine::Transform* AxleBack = nullptr;
  };
  struct WheelSetting {
    float Radius = 0.3f;
    float Weight = 1000.0f;  // wheel mass
    float Distance = 0.2f;   // suspension travel
  };
  struct BikeWheel {
    ConnectWheel Wheels;
    WheelSetting Setting;
  };
  struct BikeSound {
    engine::AudioSource* IdleEngine = nullptr;
    engine::AudioSource* LowEngine = nullptr;
    engine::AudioSource* HighEngine = nullptr;
    engine::AudioSource* LowCrash = nullptr;
    engine::AudioSource* Nitro = nullptr;
    engine::AudioSource* SwitchGear = nullptr;
    engine::AudioSource* StingerSiren = nullptr;  // none: the bike has no siren
    engine::AudioSource* WailSiren = nullptr;
    engine::AudioSource* YelpSiren = nullptr;
  };
  struct BikeParticle {
    // Built once per wheel on first ground contact (an object with a particle system).
    engine::Template BrakeParticlePrefab;
    engine::ParticleSystem* ShiftParticle1 = nullptr;
    engine::ParticleSystem* ShiftParticle2 = nullptr;  // optional
  };
  // One ground kind, matched by the tag of the ground collider.
  struct HitGround {
    std::string Tag = "street";
    bool Grounded = false;
    engine::AudioClipPtr BrakeSound;
    engine::AudioClipPtr GroundSound;
    engine::Color BrakeColor;
  };
  struct BikeSetting {
    std::vector<HitGround> HitGroundData;
    engine::Transform* MainBody = nullptr;
    engine::Transform* BikeSteer = nullptr;
    float MaxWheelie = 0.4f;
    float SpeedWheelie = 30.0f;
    float SlipBrake = 3.0f;
    float Springs = 3500.0f;
    float Dampers = 4000.0f;
    float BikePower = 120.0f;
    float ShiftPower = 150.0f;
    float BrakePower = 8000.0f;
    engine::Vec3 ShiftCenter{0.0f, -0.6f, 0.0f};
    float MaxSteerAngle = 30.0f;
    float MaxTurn = 1.5f;
    float ShiftDownRPM = 1500.0f;
    float ShiftUpRPM = 4000.0f;
    float IdleRPM = 700.0f;
    float Stiffness = 1.0f;
    bool AutomaticGear = true;
    std::vector<float> Gears{-10.0f, 9.0f, 6.0f, 4.5f, 3.0f, 2.5f};  // index 0 is reverse
    float LimitBackwardSpeed = 60.0f;
    float LimitForwardSpeed = 220.0f;
    // The drive wheel's traction limit (most forward slip the motor may
    // drive it to; 0 lets it spin freely), see WheelCollider.
    float TractionSlip = 0.0f;
    // The share of the front tyre's grip the steering may ask for: above
    // walking pace the lock is also held to what turns the bike at that many
    // times the tyre's peak sideways grip, so a full lock at speed runs the
    // bike round a bend instead of spinning it (0 leaves the lock alone).
    float SteerGrip = 0.0f;
    // The deepest power slide, degrees between where the bike points and
    // where it goes: the back wheel's swing slows as the slide deepens and
    // stops here, so a brake-and-steer at speed is a slide a rider can hold
    // through a bend, not a spin (0 leaves the swing to the tyres alone).
    float SlideAngle = 0.0f;
    // The engine's voice: a factor on the pitch of its three loops (a big
    // twin sounds lower than a small single).
    float EnginePitch = 1.0f;
  };
  // One wheel as built at set-up (index 0 front, 1 back).
  struct WheelComponent {
    engine::Transform* Wheel = nullptr;
    engine::Transform* Axle = nullptr;
    engine::WheelCollider* Collider = nullptr;
    WheelSkidmarks* SelfWheelSkidmarks = nullptr;  // drive wheel only
    engine::Vec3 StartPos;
    float Rotation = 0.0f;
    float MaxSteer = 0.0f;
    bool Drive = false;
  };

  // ---- configuration ----
  BikeWheel BikeWheels;
  BikeSound BikeSounds;
  BikeParticle BikeParticles;
  BikeSetting BikeSettings;

  // ---- state ----
  std::array<engine::GameObject*, 4> ActiveParticles{};
  engine::Quat SteerRotation;
  bool Grounded = false;
  bool BikeTouchingGround = false;
  bool Crashed = false;
  float Steer = 0.0f;
  float Steer2 = 0.0f;
  float MotorRotation = 0.0f;
  bool Braking = false;
  float Slip = 0.0f;
  bool Backwards = false;
  float Acceleration = 0.0f;
  bool ShiftMotor = false;
  float CurTorque = 0.0f;
  float PowerShift = 0.0f;
  bool UsingNitro = false;
  float Speed = 0.0f;  // mph
  std::array<float, 21> EfficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f, 1.0f, 0.95f, 0.8f,
                                        0.7f, 0.6f,  0.5f, 0.45f, 0.4f, 0.35f, 0.3f, 0.2f, 0.1f,  0.05f};
  float EfficiencyTableStep = 250.0f;
  float ShiftDelay = 0.0f;
  float Pitch = 0.0f;
  float PitchDelay = 0.0f;
  float ShiftTime = 0.0f;
  int CurrentGear = 0;
  bool NeutralGear = false;
  float MotorRPM = 0.0f;
  float WantedRPM = 0.0f;
  float WheelRotation = 0.0f;
  engine::RigidBody* SelfRigidbody = nullptr;
  float Wheelie = 0.0f;
  float BikeTiltControl = 0.0f;
  float ActiveBikeTiltControl = 0.0f;
  engine::Quat DeltaRotation1;
  BikeAnimation* SelfBikeAnimation = nullptr;
  float MapSize = 4496.0f;  // <= 0 switches the wrap-around off
  std::vector<WheelComponent> Wheels;
  float TimeOffGround = 0.0f;
  float InputAcceleration = 0.0f;
  float InputHandbrake = 0.0f;
  float InputHorizontal = 0.0f;
  float InputVertical = 0.0f;
  float InputNitro = 0.0f;

  // The smallest slip factor the back tyre's grip is divided by.
  static constexpr float kMinSlip = 0.02f;
  // Degrees between where the bike points and where it goes that ordinary
  // cornering makes; past them the bike slides.
  static constexpr float kCorneringSlip = 8.0f;

  void ShiftUp();
  void ShiftDown();
  // Wraps an angle into (-180, 180].
  static float FixDegrees(float Input);
  WheelComponent SetWheelComponent(engine::Transform* Wheel, engine::Transform* Axle, bool Drive, float MaxSteer,
                                   float PosY);
  // The lean (roll, degrees in (-180, 180]) and pitch of the bike as it stands.
  float RollDegrees() const;
  float PitchDegrees() const;
  // Puts the bike back on its wheels where it stands: upright, the same
  // heading, no motion, in gear 1 (or neutral) with the tyre slip of a
  // rolling bike. For respawns and resets.
  void StandUpright();
  // A bike lower than this has fallen out of the city (through a gap, or a
  // collider it tunnelled through): it is put back on the nearest street.
  // Lifts the bike so that no wheel reaches below the ground under it (a
  // bike stood up where it lay may have its wheels in the road, where the
  // wheels' rays start under the surface and find nothing). Returns the lift.
  float SettleOnGround();
  static constexpr float kBelowWorld = -50.0f;
  // Puts a fallen-out bike back on the street nearest above it; false when
  // it is not below the world or no street is found.
  bool ReturnFromBelowWorld();

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  unsigned Phases() const override { return kUpdate | kFixedUpdate; }

 private:
  void ReadInputs();
  // Moves the bike by `shift`, through the game's world shift (the camera
  // comes along) when there is one.
  void MoveBy(const engine::Vec3& shift);
  void WrapAroundMap();
  void AttitudeCrash();
  void AutomaticGearbox();
  void EngineSound(float dt);
  void GroundEffects(size_t i, WheelComponent& w, const engine::WheelHit& hit, float t10);
  void Boost(float dt, float t10);
  float HoldSlide(bool onGround);
  float Now() const;

  // The back tyre's slip factor for its sideways grip, which after a slide
  // comes back faster than Slip (share of the gap closed per step).
  static constexpr float kSideGripReturn = 0.1f;
  // How fast a slide past SlideAngle is swung back (degrees per second for
  // each degree too deep).
  static constexpr float kSlideReturn = 5.0f;
  float sideSlip_ = 0.0f;
};
