#include "vehicles/BikeControl.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "controls/InputManager.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleSystem.h"
#include "game/GameManager.h"
#include "missions/MissionManager.h"
#include "vehicles/BikeAnimation.h"
#include "vehicles/WheelSkidmarks.h"
#include "world/GameLayers.h"

using engine::Clamp01;
using engine::MoveTowards;
using engine::Quat;
using engine::Vec3;

namespace {

constexpr float kMph = 2.23694f;

// The five game inputs read straight off the engine's named axes, for a
// world without an input manager (the ride scene, the ride tests): throttle
// (+) and brake or reverse (-) on "Vertical", steering on "Horizontal", each
// hidden by its touch axis when that is not 0, lean on the touch axis, the
// handbrake on Shift.
struct BikeInputs {
  float acceleration = 0, handbrake = 0, horizontal = 0, vertical = 0, nitro = 0;
};

float AxisPlusTouch(const engine::InputSystem& in, const char* axis, const char* touch) {
  const float t = in.GetAxis(touch);
  return engine::Clamp(t != 0.0f ? t : in.GetAxis(axis), -1.0f, 1.0f);
}

BikeInputs ReadEngineAxes(engine::World& world) {
  BikeInputs in;
  const auto* input = world.GetSystem<engine::InputSystem>();
  if (!input) return in;
  in.acceleration = AxisPlusTouch(*input, "Vertical", "Vertical_TouchInput");
  in.horizontal = AxisPlusTouch(*input, "Horizontal", "Horizontal_TouchInput");
  in.vertical = engine::Clamp(input->GetAxis("Lean_TouchInput"), -1.0f, 1.0f);
  in.handbrake = input->GetKey(engine::KeyCode::LeftShift) || input->GetKey(engine::KeyCode::RightShift) ? 1.0f : 0.0f;
  return in;
}

// Fades a source's volume towards `goal` by the fraction t.
void Fade(engine::AudioSource* s, float goal, float t, bool paused) {
  if (!s) return;
  s->SetVolume(paused ? 0.0f : s->Volume() + t * (goal - s->Volume()));
}

bool GamePaused(const engine::World& world) {
  return GameManager::Instance ? GameManager::Instance->IsPaused : world.time().timeScale == 0.0f;
}

}  // namespace

float BikeControl::FixDegrees(float Input) {
  while (Input < 0.0f) Input += 360.0f;
  while (Input > 360.0f) Input -= 360.0f;
  if (Input > 180.0f) Input -= 360.0f;
  return Input;
}

float BikeControl::Now() const { return static_cast<float>(time().timeSinceLevelLoad); }

float BikeControl::RollDegrees() const { return FixDegrees(transform().LocalEulerAngles().z); }
float BikeControl::PitchDegrees() const { return FixDegrees(transform().LocalEulerAngles().x); }

BikeControl::WheelComponent BikeControl::SetWheelComponent(engine::Transform* Wheel, engine::Transform* Axle,
                                                           bool Drive, float MaxSteer, float PosY) {
  WheelComponent wheel;
  engine::GameObject* holder = world().CreateObject(Wheel->gameObject().Name() + " WheelCollider", &transform());
  holder->SetLayer(world::GameLayers::kWheel);
  holder->transform().SetPosition(Wheel->Position());
  holder->transform().SetRotation(Quat::Euler(transform().EulerAngles()));
  wheel.Collider = holder->AddComponent<engine::WheelCollider>();
  if (Drive) wheel.SelfWheelSkidmarks = holder->AddComponent<WheelSkidmarks>();
  wheel.Wheel = Wheel;
  wheel.Axle = Axle;
  wheel.Drive = Drive;
  wheel.MaxSteer = MaxSteer;
  wheel.StartPos = Axle ? Axle->LocalPosition() : Vec3{};
  (void)PosY;
  return wheel;
}

void BikeControl::Awake() {
  NeutralGear = !BikeSettings.AutomaticGear;
  SelfRigidbody = GetComponent<engine::RigidBody>();
  if (BikeSettings.BikeSteer) SteerRotation = BikeSettings.BikeSteer->LocalRotation();
  Wheels.clear();
  if (BikeWheels.Wheels.WheelFront)
    Wheels.push_back(SetWheelComponent(BikeWheels.Wheels.WheelFront, BikeWheels.Wheels.AxleFront, false,
                                       BikeSettings.MaxSteerAngle, 0));
  if (BikeWheels.Wheels.WheelBack)
    Wheels.push_back(
        SetWheelComponent(BikeWheels.Wheels.WheelBack, BikeWheels.Wheels.AxleBack, true, 0, 0));
  if (BikeSounds.IdleEngine) BikeSounds.IdleEngine->SetPitch(BikeSettings.EnginePitch);
  for (WheelComponent& w : Wheels) {
    engine::Transform& t = w.Collider->transform();
    Vec3 p = t.LocalPosition();
    p.x = 0;
    t.SetLocalPosition(p);
    engine::WheelCollider& c = *w.Collider;
    c.SetSuspensionDistance(BikeWheels.Setting.Distance);
    c.SetSpring(BikeSettings.Springs);
    c.SetDamper(BikeSettings.Dampers);
    c.SetRadius(BikeWheels.Setting.Radius);
    c.SetMass(BikeWheels.Setting.Weight);
    if (w.Drive) c.SetMaxSlipRatio(BikeSettings.TractionSlip);
    // The tyre curves; their extremum values stay the wheel's own.
    auto curve = [&](engine::WheelFrictionCurve k, float asymptoteValue, float extremumSlip, float asymptoteSlip) {
      k.asymptoteValue = asymptoteValue;
      k.extremumSlip = extremumSlip;
      k.asymptoteSlip = asymptoteSlip;
      k.stiffness = BikeSettings.Stiffness;
      return k;
    };
    c.SetForwardFriction(curve(c.ForwardFriction(), 0.5f, 0.4f, 0.8f));
    c.SetSidewaysFriction(curve(c.SidewaysFriction(), 0.75f, 0.2f, 0.5f));
  }
}

void BikeControl::StandUpright() {
  const Vec3 f = transform().Forward();
  transform().SetRotation(Quat::Euler(0, std::atan2(f.x, f.z) * engine::kRad2Deg, 0));
  if (SelfRigidbody) {
    SelfRigidbody->SetVelocity({});
    SelfRigidbody->SetAngularVelocity({});
  }
  MotorRotation = Steer = Steer2 = Wheelie = BikeTiltControl = ActiveBikeTiltControl = 0;
  WantedRPM = MotorRPM = 0;
  Slip = sideSlip_ = 1;
  for (WheelComponent& w : Wheels) {
    w.Collider->SetMotorTorque(0);
    w.Collider->SetBrakeTorque(0);
  }
}

// ---------------------------------------------------------------------------
// Each frame

void BikeControl::ReadInputs() {
  // The game's inputs come from its input manager, which reads the keyboard,
  // pads and touch axes through its button table. Only a world without one
  // reads the engine's axes itself; the manager's instance may belong to
  // another world (a showroom or a test running beside the game).
  InputManager* im = InputManager::Instance;
  if (im && &im->world() == &world()) {
    InputAcceleration = im->GetAcceleration();
    InputHandbrake = im->GetHandbrake();
    InputHorizontal = im->GetHorizontalTurn();
    InputVertical = im->GetWheelie();
    InputNitro = im->GetNitro();
    return;
  }
  const BikeInputs in = ReadEngineAxes(world());
  InputAcceleration = in.acceleration;
  InputHandbrake = in.handbrake;
  InputHorizontal = in.horizontal;
  InputVertical = in.vertical;
  InputNitro = in.nitro;
}

void BikeControl::WrapAroundMap() {
  if (MapSize <= 0) return;
  const float half = MapSize / 2;
  const Vec3 p = transform().Position();
  if (!(p.x >= half || p.x <= -half || p.z >= half || p.z <= -half)) return;
  Vec3 shift{p.x > half ? -MapSize : (p.x < -half ? MapSize : 0.0f), 0,
             p.z > half ? -MapSize : (p.z < -half ? MapSize : 0.0f)};
  MoveBy(shift);
}

void BikeControl::MoveBy(const Vec3& shift) {
  // The game's world shift moves the active vehicle (its body keeps its
  // velocity) and the camera with it; a bike the shift did not move (ridden
  // outside a game, or not the player's) moves itself.
  const Vec3 p = transform().Position();
  if (GameManager::Instance) GameManager::Instance->SeamlessTeleport(shift);
  if (shift.LengthSquared() > 0 && (transform().Position() - p).LengthSquared() < 1e-6f)
    transform().SetPosition(p + shift);
}

float BikeControl::SettleOnGround() {
  auto* physics = world().GetSystem<engine::PhysicsSystem>();
  if (!physics || Wheels.empty()) return 0.0f;
  float lift = 0.0f;
  for (const WheelComponent& w : Wheels) {
    if (!w.Collider) continue;
    const Vec3 centre = w.Collider->transform().TransformPoint(w.Collider->Center());
    const float bottom = centre.y - w.Collider->Radius();
    // The ground under the wheel: the highest solid surface below its centre
    // that is not part of this bike (nor a body riding on it).
    float ground = -1e30f;
    for (const engine::RaycastHit& hit : physics->RaycastAll(centre, {0, -1, 0}, 3.0f * w.Collider->Radius() + 1.0f))
      if (!hit.rigidBody && hit.collider && !hit.collider->IsTrigger()) ground = std::max(ground, hit.point.y);
    if (ground > -1e29f) lift = std::max(lift, ground - bottom);
  }
  if (lift > 0.0f) transform().SetPosition(transform().Position() + Vec3(0, lift + 0.05f, 0));
  return lift;
}

bool BikeControl::ReturnFromBelowWorld() {
  const Vec3 p = transform().Position();
  if (!(p.y < kBelowWorld)) return false;
  // The street nearest the spot it fell from: the search box is tall enough
  // to reach the ground from wherever the bike has fallen to.
  engine::NavigationSystem* nav = world().GetSystem<engine::NavigationSystem>();
  engine::NavHit street;
  Vec3 to;
  if (nav && !nav->Active().IsEmpty() && nav->Active().FindNearestPoint({p.x, 0.0f, p.z}, 200.0f, street)) {
    to = street.position;
  } else {
    // No streets to go by: the top of whatever lies above the spot.
    engine::RaycastHit top;
    auto* physics = world().GetSystem<engine::PhysicsSystem>();
    to = physics && physics->Raycast({p.x, 500.0f, p.z}, {0, -1, 0}, top, 1000.0f) ? top.point : Vec3(p.x, 0.0f, p.z);
  }
  engine::Log::Warning("A bike fell out of the world; it is back on the street.");
  MoveBy(to + Vec3(0, 0.5f, 0) - p);
  StandUpright();
  return true;
}

void BikeControl::Update() {
  const float dt = time().deltaTime;
  WrapAroundMap();
  Steer2 = engine::LerpAngle(Steer2, -Steer * BikeSettings.MaxSteerAngle, dt * 10);
  MotorRotation = engine::LerpAngle(MotorRotation, Clamp01(Speed / 100) * BikeSettings.MaxTurn * Steer2, dt * 5);
  if (BikeSettings.BikeSteer && !Wheels.empty())
    BikeSettings.BikeSteer->SetLocalRotation(SteerRotation * Quat::Euler(0, Wheels[0].Collider->SteerAngle(), 0));

  UsingNitro = false;
  Braking = false;
  ReadInputs();

  if (Crashed) {
    if (BikeSettings.MainBody) BikeSettings.MainBody->SetLocalRotation(Quat::Identity());
    Wheelie = BikeTiltControl = Steer = 0;
  } else {
    if (MissionManager* missions = MissionManager::Instance) {
      if (!missions->HasPlayerTouchedControlsInLevel && InputAcceleration != 0) {
        missions->HasPlayerTouchedControlsInLevel = true;
        if (missions->IsMovementTutorialActive) {
          if (missions->MovementTutorialMessage) missions->MovementTutorialMessage->SetActive(false);
          missions->IsMovementTutorialActive = false;
        }
      }
    }
    engine::Transform& t = transform();
    const Vec3 e = t.LocalEulerAngles();
    const float z = FixDegrees(e.z);
    DeltaRotation1 = Quat::Euler(0, 0, dt * (MotorRotation - z));
    const bool touching = Grounded || BikeTouchingGround;
    if (touching) {
      t.SetLocalRotation(t.LocalRotation() * DeltaRotation1);
      TimeOffGround = 0;
    } else {
      TimeOffGround += dt;
    }
    ActiveBikeTiltControl = MoveTowards(ActiveBikeTiltControl, BikeTiltControl, dt * 5);
    if (touching)
      t.SetLocalRotation(t.LocalRotation() * Quat::Euler(0, 0, -dt * z));
    else
      t.SetLocalRotation(t.LocalRotation() * Quat::Euler(-ActiveBikeTiltControl, 0, 0));
    if (BikeSettings.MainBody) BikeSettings.MainBody->SetLocalRotation(Quat::Euler(-Wheelie, 0, 0));
    Steer = MoveTowards(Steer, InputHorizontal, dt * 10);

    if (InputAcceleration < 0 && InputHorizontal != 0 && Speed >= 35) {
      Acceleration = 1;
      Braking = InputHandbrake > 0 || InputAcceleration == -1;
    } else {
      Acceleration = InputAcceleration;
      Braking = InputHandbrake > 0;
    }
    UsingNitro = Speed >= 130 || InputNitro > 0;

    const float sw = BikeSettings.SpeedWheelie;
    if (InputVertical != 0 && Speed >= 10 && touching) {
      Wheelie = engine::Clamp(Wheelie + (Speed / 50) * dt * InputVertical * sw, 0.0f, BikeSettings.MaxWheelie);
    } else if (InputVertical != 0 && Wheelie != 0) {
      Wheelie = MoveTowards(Wheelie, 0, dt * sw * 2 * 1.3f);
      BikeTiltControl = ActiveBikeTiltControl = 0;
    } else if (InputVertical != 0) {
      BikeTiltControl = dt * InputVertical * engine::Clamp(TimeOffGround * 50, 0.0f, 300.0f);
    } else if (touching) {
      Wheelie = MoveTowards(Wheelie, 0, dt * sw);
      BikeTiltControl = ActiveBikeTiltControl = 0;
    }
    if (Grounded) {
      const float x = e.x, zr = e.z;
      if ((x >= 80 && x <= 90) || (zr >= 90 && zr <= 275)) AttitudeCrash();
    }
  }
  AutomaticGearbox();

  if (Speed < 1) Backwards = true;
  if (CurrentGear != 0)
    Backwards = false;
  else if (Backwards && !BikeSettings.Gears.empty() && Speed < -10 * BikeSettings.Gears[0])
    Acceleration = -Acceleration;

  if (time().frameCount % 3 == 0) EngineSound(dt);
}

void BikeControl::AttitudeCrash() {
  // The rider falls off; a bike ridden by nobody just lies where it fell.
  if (SelfBikeAnimation)
    SelfBikeAnimation->DoCrash();
  else
    Crashed = true;
}

void BikeControl::AutomaticGearbox() {
  if (!BikeSettings.AutomaticGear) return;
  if (CurrentGear == 0 && Acceleration > 0) {
    if (Speed < 5) ShiftUp();
  } else if (CurrentGear == 1 && Acceleration < 0) {
    if (Speed < 1) ShiftDown();
  } else if (MotorRPM > BikeSettings.ShiftUpRPM && Acceleration > 0 && Speed > 10 && !Braking) {
    ShiftUp();
  } else if (CurrentGear >= 2 && MotorRPM < BikeSettings.ShiftDownRPM) {
    ShiftDown();
  }
}

void BikeControl::EngineSound(float dt) {
  const BikeSetting& s = BikeSettings;
  const float span = s.ShiftUpRPM - s.IdleRPM;
  Pitch = engine::Clamp((MotorRPM - s.IdleRPM) / (span != 0 ? span : 1.0f) + 1.2f, 1.0f, 10.0f);
  ShiftTime = MoveTowards(ShiftTime, 0, dt);
  const float t5 = Clamp01(dt * 5), t10 = Clamp01(dt * 10);
  const bool paused = GamePaused(world());
  BikeSound& b = BikeSounds;
  if (Pitch != 1 && CurrentGear != 0) {
    Fade(b.IdleEngine, 1.8f - Pitch, t5, paused);
    if ((Pitch > PitchDelay || Acceleration > 0) && ShiftTime == 0) {
      Fade(b.LowEngine, 0, t10, paused);
      Fade(b.HighEngine, 1, t10, paused);
    } else {
      Fade(b.LowEngine, 1, t10, paused);
      Fade(b.HighEngine, 0, t10, paused);
    }
    if (b.HighEngine) b.HighEngine->SetPitch(Pitch * s.EnginePitch);
    if (b.LowEngine) b.LowEngine->SetPitch(Pitch * s.EnginePitch);
    PitchDelay = Pitch;
  } else {
    Fade(b.IdleEngine, 1, t5, paused);
    Fade(b.LowEngine, 0.5f, t5, paused);
    Fade(b.HighEngine, 0, t5, paused);
  }
}

void BikeControl::ShiftUp() {
  const float now = Now();
  const int last = static_cast<int>(BikeSettings.Gears.size()) - 1;
  if (now < ShiftDelay || CurrentGear >= last) return;
  if (BikeSounds.SwitchGear) BikeSounds.SwitchGear->Play();
  if (BikeSettings.AutomaticGear || CurrentGear != 0) {
    ++CurrentGear;
  } else {
    if (NeutralGear) CurrentGear = 1;
    NeutralGear = !NeutralGear;
  }
  ShiftDelay = now + 1;
  ShiftTime = 1;
}

void BikeControl::ShiftDown() {
  const float now = Now();
  if (now < ShiftDelay || (CurrentGear < 1 && !NeutralGear)) return;
  if (BikeSounds.SwitchGear) BikeSounds.SwitchGear->Play();
  if (BikeSettings.AutomaticGear) {
    --CurrentGear;
  } else if (CurrentGear == 0) {
    NeutralGear = false;
  } else if (CurrentGear == 1) {
    if (!NeutralGear) CurrentGear = 0;
    NeutralGear = true;
  } else {
    --CurrentGear;
  }
  ShiftTime = 2;
  ShiftDelay = now + 0.1f;
}

void BikeControl::OnCollisionEnter(const engine::Collision& collision) {
  if (collision.gameObject && collision.gameObject->Layer() == world::GameLayers::kPlayer) return;
  if (BikeSounds.LowCrash) BikeSounds.LowCrash->Play();
}

// ---------------------------------------------------------------------------
// Each physics step

void BikeControl::Boost(float dt, float t10) {
  const bool paused = GamePaused(world());
  engine::AudioSource* nitro = BikeSounds.Nitro;
  auto emit = [&](float goal) {
    for (engine::ParticleSystem* p : {BikeParticles.ShiftParticle1, BikeParticles.ShiftParticle2})
      if (p) p->emissionRate = MoveTowards(p->emissionRate, goal, dt * 10);
  };
  if (UsingNitro && CurrentGear >= 2 && Speed > 50 && ShiftMotor) {
    if (PowerShift == 0) ShiftMotor = false;
    PowerShift = MoveTowards(PowerShift, 0, dt * 10);
    if (nitro) {
      nitro->SetVolume(paused ? 0.0f : nitro->Volume() + t10 * (1 - nitro->Volume()));
      if (!nitro->IsPlaying()) nitro->Play();
    }
    CurTorque = PowerShift > 0 ? BikeSettings.ShiftPower : BikeSettings.BikePower;
    emit(PowerShift > 0 ? 50.0f : 0.0f);
  } else {
    UsingNitro = false;
    if (PowerShift > 20) ShiftMotor = true;
    if (nitro) {
      nitro->SetVolume(paused ? 0.0f : MoveTowards(nitro->Volume(), 0, dt * 2));
      if (nitro->Volume() == 0 && nitro->IsPlaying()) nitro->Stop();
    }
    PowerShift = MoveTowards(PowerShift, 100, dt * 5);
    CurTorque = BikeSettings.BikePower;
    if (BikeParticles.ShiftParticle1 && BikeParticles.ShiftParticle1->emissionRate > 0) emit(0);
  }
}

void BikeControl::GroundEffects(size_t i, WheelComponent& w, const engine::WheelHit& hit, float t10) {
  if (!BikeParticles.BrakeParticlePrefab || i >= ActiveParticles.size()) return;
  if (!ActiveParticles[i]) {
    engine::GameObject* clone =
        world().Instantiate(BikeParticles.BrakeParticlePrefab, w.Wheel->Position(), Quat::Identity(), &transform());
    clone->SetName("WheelParticle");
    auto* audio = clone->GetComponent<engine::AudioSource>();
    if (!audio) audio = clone->AddComponent<engine::AudioSource>();
    audio->SetLoop(true);
    audio->SetSpatialBlend(1.0f);
    if (SoundManager* sound = SoundManager::Instance)
      if (!sound->AudioMixers.empty() && sound->AudioMixers[0])
        audio->SetOutputGroup(sound->AudioMixers[0]->FindGroup("Master"));
    ActiveParticles[i] = clone;
  }
  auto* particles = ActiveParticles[i]->GetComponentInChildren<engine::ParticleSystem>();
  auto* audio = ActiveParticles[i]->GetComponent<engine::AudioSource>();
  if (!particles || !audio) return;
  const bool paused = GamePaused(world());
  const float side = std::fabs(hit.sidewaysSlip);
  bool groundKind = false;
  const std::string& tag = hit.collider ? hit.collider->gameObject().Tag() : std::string();
  for (const HitGround& g : BikeSettings.HitGroundData) {
    if (g.Tag != tag) continue;
    groundKind = g.Grounded;
    if ((Braking || side > 0.5f) && Speed > 1) {
      if (audio->Clip() != g.BrakeSound) audio->SetClip(g.BrakeSound);
    } else if (audio->Clip() != g.GroundSound && !audio->IsPlaying()) {
      audio->SetClip(g.GroundSound);
    }
    particles->startColor = g.BrakeColor;
  }
  auto play = [&](float volume) {
    particles->emissionEnabled = true;
    if (!particles->IsPlaying()) particles->Play();
    audio->SetVolume(paused ? 0.0f : volume);
    if (!audio->IsPlaying() && audio->Clip()) audio->Play();
  };
  if (groundKind && Speed > 5 && !Braking) {
    play(0.5f);
    return;
  }
  const bool back = w.Drive;
  const float s = (Braking || side > 0.6f) ? Speed : 0.0f;
  if (s <= 1) {
    particles->emissionEnabled = false;
    audio->SetVolume(paused ? 0.0f : audio->Volume() + t10 * (0 - audio->Volume()));
  } else if (Acceleration < 0 || (back && (Braking || side > 0.6f))) {
    play(Clamp01(Speed / 60));
  }
}

float BikeControl::HoldSlide(bool onGround) {
  // A power slide brakes the back wheel hard with the throttle open. Its tyre
  // lets go sideways while the front still grips, which on its own swings the
  // bike round and round, and the back tyre takes a while to find its grip
  // once the brake is let go. So for as long as the bike slides: past a few
  // degrees of ordinary cornering slip, its swing away from where it is
  // going is damped the more the deeper the slide and stopped at SlideAngle.
  // Swinging back towards the line is left alone. This holds while either
  // wheel is down (a slide can lift the back one). Returns the slide past
  // ordinary cornering (degrees, signed like a yaw; 0 when not sliding).
  const float most = BikeSettings.SlideAngle;
  if (most <= kCorneringSlip || !onGround || Crashed || Speed < 10) return 0;
  engine::RigidBody& body = *SelfRigidbody;
  Vec3 v = body.Velocity(), f = transform().Forward();
  v.y = f.y = 0;
  if (v.LengthSquared() < 1 || f.LengthSquared() < 1e-6f) return 0;
  const float slide = Vec3::SignedAngle(v, f, Vec3::Up());
  if (std::fabs(slide) <= kCorneringSlip) return 0;
  Vec3 w = body.AngularVelocity();
  const float past = std::fabs(slide) - most;
  if (past > 0) {
    // The tyres swung it past the deepest slide within the last step: back.
    w.y = -std::copysign(past * kSlideReturn, slide);
  } else if (w.y * slide > 0) {
    w.y *= 1 - Clamp01((std::fabs(slide) - kCorneringSlip) / (most - kCorneringSlip));
  }
  body.SetAngularVelocity(w);
  return slide;
}

void BikeControl::FixedUpdate() {
  if (!SelfRigidbody || Wheels.empty()) return;
  const float dt = time().fixedDeltaTime;
  if (ReturnFromBelowWorld()) return;
  engine::RigidBody& body = *SelfRigidbody;
  Speed = body.Velocity().Length() * kMph;

  if (Crashed) {
    if (body.CenterOfMass().LengthSquared() >= 1e-10f) {
      body.SetConstraints(engine::kConstraintsNone);
      body.SetCenterOfMass({0, 0, 0});
    }
  } else if ((body.CenterOfMass() - BikeSettings.ShiftCenter).LengthSquared() >= 1e-10f) {
    body.SetConstraints(engine::kFreezeRotationZ);
    body.SetCenterOfMass(BikeSettings.ShiftCenter);
  }

  WantedRPM = Acceleration * 5500 * 0.1f + WantedRPM * 0.9f;
  const float t10 = Clamp01(dt * 10);
  float driveSum = 0;
  int driveCount = 0;

  // The back tyre's slip factor, once per step: relaxing towards 1 while
  // riding, slowly while braking, and towards SlipBrake in a power slide.
  const bool coastingOrDriving = !Braking && Acceleration >= 0;
  if (coastingOrDriving)
    Slip += (1 - Slip) * 0.02f;
  else if (Braking && Speed >= 35)
    Slip += (BikeSettings.SlipBrake - Slip) * Clamp01(Acceleration * 0.9f);
  else
    Slip += (1 - Slip) * (Speed > 1 ? 0.002f : 0.02f);

  Boost(dt, t10);
  bool anyContact = false, frontDown = false;
  for (size_t i = 0; i < Wheels.size(); ++i) {
    WheelComponent& w = Wheels[i];
    engine::WheelCollider& c = *w.Collider;
    engine::Transform& ct = c.transform();
    ct.SetRotation(Quat::FromToRotation(ct.Up(), Vec3::Up()) * ct.Rotation());

    if (w.Drive) {
      float rpm = c.Rpm();
      if (NeutralGear)
        rpm = BikeSettings.IdleRPM * 2 * Acceleration;
      else if (Braking && CurrentGear <= 1)
        rpm = BikeSettings.IdleRPM * Acceleration;
      driveSum += rpm;
      ++driveCount;
    }
    if (c.Enabled() == Crashed) {
      c.SetEnabled(!Crashed);
      // A crash ends the back wheel's trail: the bike is stood up again where
      // it lies, and a trail joined across the tumble would draw a wedge.
      if (Crashed && w.SelfWheelSkidmarks) w.SelfWheelSkidmarks->lastSkidmark = -1;
    }

    if (coastingOrDriving) {
      c.SetBrakeTorque(Acceleration == 0 ? 3000.0f : 0.0f);
      WheelRotation = w.Rotation;
    } else if (Acceleration < 0 || w.Drive) {
      WantedRPM = 0;
      c.SetBrakeTorque(BikeSettings.BrakePower);
      w.Rotation = WheelRotation;
    }

    if (w.Drive) {
      const float stiffness = BikeSettings.Stiffness / std::max(Slip, kMinSlip);
      engine::WheelFrictionCurve f = c.ForwardFriction(), s = c.SidewaysFriction();
      f.stiffness = s.stiffness = stiffness;
      // A slide's loose back tyre finds its sideways grip again quickly once
      // the brake lets its wheel roll (its grip along the road comes back
      // at the slip's own slow pace), so the rider can catch the slide; all
      // at once, it would throw the bike.
      if (BikeSettings.SlideAngle > 0) {
        sideSlip_ = Braking ? Slip : std::min(Slip, sideSlip_ + (1 - sideSlip_) * kSideGripReturn);
        s.stiffness = BikeSettings.Stiffness / std::max(sideSlip_, kMinSlip);
      }
      c.SetForwardFriction(f);
      c.SetSidewaysFriction(s);
    }

    w.Rotation = std::fmod(w.Rotation + dt * c.Rpm() * 260 / 60, 360.0f);
    if (w.Rotation < 0) w.Rotation += 360.0f;
    if (w.Wheel) w.Wheel->SetLocalRotation(Quat::Euler(w.Rotation, 0, 0));

    Vec3 axle = w.Axle ? w.Axle->LocalPosition() : Vec3{};
    float height = axle.y;
    engine::WheelHit hit;
    const bool touching = c.GetGroundHit(hit);
    if (touching) anyContact = true;
    if (touching && !w.Drive) frontDown = true;
    const bool contact = touching && (w.Drive || Wheelie == 0);
    const float travel = BikeWheels.Setting.Distance;
    if (contact) {
      GroundEffects(i, w, hit, t10);
      if (w.Wheel) {
        const Vec3 p = w.Wheel->Position();
        const Vec3 u = transform().Up();
        height = axle.y - (Vec3::Dot(p - hit.point, u) - c.Radius());
        height = engine::Clamp(height, w.StartPos.y - travel, w.StartPos.y + travel);
      }
      body.SetAngularDrag(Crashed ? 0.0f : 10.0f);
      Grounded = true;
      if (w.SelfWheelSkidmarks && !w.SelfWheelSkidmarks->Enabled()) w.SelfWheelSkidmarks->SetEnabled(true);
    } else {
      Grounded = false;
      if (w.SelfWheelSkidmarks && w.SelfWheelSkidmarks->Enabled()) w.SelfWheelSkidmarks->SetEnabled(false);
      if (ActiveParticles[i])
        if (auto* p = ActiveParticles[i]->GetComponentInChildren<engine::ParticleSystem>()) p->emissionEnabled = false;
      height = w.StartPos.y - travel;
    }
    if (w.Axle) w.Axle->SetLocalPosition({axle.x, height, axle.z});
  }
  const float slide = HoldSlide(anyContact);
  if (frontDown && !Grounded && !Crashed) {
    // The back wheel is off the road with the front still on it: hard
    // braking, the front tyre scrubbing sideways out of a slide, a kerb. The
    // bike may stand on its nose a little but not go over the bars: its
    // pitch over the front wheel is not let grow.
    engine::RigidBody& b = *SelfRigidbody;
    const Vec3 right = transform().Right();
    Vec3 w = b.AngularVelocity();
    const float over = Vec3::Dot(w, right);
    if (over > 0) b.SetAngularVelocity(w - right * over);
  }
  if (!anyContact) {
    body.SetCenterOfMass({0, 0.2f, 0});
    body.SetAngularDrag(1);
    body.AddForce({0, -10000, 0});
  }
  // Grounded is the back wheel's, as written last in the loop.

  const float average = driveCount >= 2 ? driveSum / driveCount : driveSum;
  const float r = CurrentGear >= 0 && CurrentGear < static_cast<int>(BikeSettings.Gears.size())
                      ? BikeSettings.Gears[static_cast<size_t>(CurrentGear)]
                      : 0.0f;
  MotorRPM = MotorRPM * 0.95f + std::fabs(average * r) * 0.05f;
  if (MotorRPM > 5500) MotorRPM = 5200;
  const int index =
      std::clamp(static_cast<int>(std::nearbyint(MotorRPM / EfficiencyTableStep)), 0,
                 static_cast<int>(EfficiencyTable.size()) - 1);
  const float torque = CurTorque * r * EfficiencyTable[static_cast<size_t>(index)];

  const float wheelbase =
      Wheels.size() >= 2 ? std::fabs(Wheels[0].Collider->transform().LocalPosition().z -
                                     Wheels[1].Collider->transform().LocalPosition().z)
                         : 0.0f;
  for (WheelComponent& w : Wheels) {
    engine::WheelCollider& c = *w.Collider;
    if (w.Drive) {
      if (std::fabs(c.Rpm()) > std::fabs(WantedRPM) || Braking || Acceleration == 0 || NeutralGear) {
        c.SetMotorTorque(0);
      } else if ((Speed < BikeSettings.LimitForwardSpeed && CurrentGear > 0) ||
                 (Speed < BikeSettings.LimitBackwardSpeed && CurrentGear == 0)) {
        c.SetMotorTorque(torque + c.MotorTorque() * 0.9f);
      } else {
        c.SetMotorTorque(0);
        c.SetBrakeTorque(2000);
      }
    }
    const float limit = BikeSettings.MaxSteerAngle;
    float angle = Steer * (w.MaxSteer / engine::Clamp(Speed / limit, 1.0f, std::max(limit, 1.0f)));
    if (w.MaxSteer > 0 && BikeSettings.SteerGrip > 0 && wheelbase > 0) {
      // Cornering at v on lock d pulls v^2 tan(d) / wheelbase sideways.
      const float v = Speed / kMph;
      const float grip = BikeSettings.SteerGrip * c.SidewaysFriction().Evaluate(c.SidewaysFriction().extremumSlip) * 9.81f;
      if (v > 1.0f) {
        const float most = std::atan(grip * wheelbase / (v * v)) * engine::kRad2Deg;
        angle = engine::Clamp(angle, -most, most);
      }
    }
    if (w.MaxSteer > 0 && slide != 0 && !Braking) {
      // Out of a slide the rider catches it: the front wheel turns towards
      // where the bike is going, and the back tyre, finding its grip again,
      // swings the bike back in line.
      angle = engine::Clamp(angle - slide, -w.MaxSteer, w.MaxSteer);
    }
    c.SetSteerAngle(angle);
  }
}
