/*
 * Runs a bike through scripted rides in a world of its own and measures how it performs. The
 * constructor installs input and physics, builds the road and bike and lets it settle. Control
 * methods then write scripted input, Frames ticks the world, and the measuring methods combine the
 * two. Nothing moves between calls, as time passes only through Frames.
 */
#include "content/vehicles/RideCourse.h"

#include <cmath>

#include "content/vehicles/VehicleCatalogue.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "vehicles/BikeControl.h"
#include "world/GameLayers.h"

namespace content {

using engine::Vec3;

RideCourse::RideCourse(int bikeIndex, double frameSeconds, bool street, const Vec3& start,
                       const BikeTuning* tuning, const std::function<void(engine::World&)>& setUp)
    : world_(std::make_unique<engine::World>()), frame_(frameSeconds), start_(start) {
  world::GameLayers::NameAll();
  // The engine's axes and the virtual ones the on-screen controls write.
  std::vector<engine::AxisBinding> axes = engine::DefaultAxisBindings();
  // These axes have no keys; they exist so that values can be written to them, as Lean does.
  for (const char* name : {"Vertical_TouchInput", "Horizontal_TouchInput", "Lean_TouchInput", "Acceleration"})
    axes.push_back(engine::AxisBinding::Keys(name, {}, {}));
  input_ = &engine::InputSystem::Install(*world_, {std::move(axes)});
  physics_ = &engine::PhysicsSystem::Install(*world_);
  world_->time().fixedDeltaTime = 0.02f;
  if (setUp) setUp(*world_);
  if (street) {
    engine::GameObject* road = world_->CreateObject("Street");
    road->SetTag(world::kStreetTag);
    road->SetLayer(world::GameLayers::kRoad);
    // The box is 1 high, so a centre at -0.5 puts the road surface at height 0.
    road->transform().SetPosition({0, -0.5f, 0});
    road->AddComponent<engine::BoxCollider>(Vec3{6000, 1, 6000});
  }
  rig_ = VehicleCatalogue::BuildBike(*world_, bikeIndex, start, tuning);
  Seconds(0.5);  // settle on the suspension
}

RideCourse::~RideCourse() = default;

void RideCourse::Throttle(float v) { input_->SetScriptedAxis("Vertical", v); }
void RideCourse::Steer(float v) { input_->SetScriptedAxis("Horizontal", v); }
void RideCourse::Lean(float v) { input_->SetScriptedAxis("Lean_TouchInput", v); }
void RideCourse::Handbrake(bool on) {
  if (on)
    input_->PressKey(engine::KeyCode::LeftShift);
  else
    input_->ReleaseKey(engine::KeyCode::LeftShift);
}
void RideCourse::Release() {
  Throttle(0);
  Steer(0);
  Lean(0);
  Handbrake(false);
}

void RideCourse::Frames(int n) {
  for (int i = 0; i < n; ++i) world_->Tick(frame_);
}
void RideCourse::Seconds(double s) {
  // Rounds to whole frames: 0.5 seconds at 0.02 a frame is 25 ticks.
  const int n = static_cast<int>(std::lround(s / frame_));
  Frames(n);
}

float RideCourse::Mph() const { return rig_.body->Velocity().Length() * 2.23694f; }
Vec3 RideCourse::Position() const { return rig_.root->transform().Position(); }

void RideCourse::Cruise(float mph, double seconds, float steer) {
  Steer(steer);
  for (double t = 0; t < seconds; t += frame_) {
    const float error = mph - Mph();
    // Throttle follows the speed error: full from 4 mph too slow, and at most 0.3 of reverse input
    // from 1.2 mph too fast.
    Throttle(engine::Clamp(error * 0.25f, -0.3f, 1.0f));
    Frames(1);
  }
}

void RideCourse::Reset(const Vec3& position) {
  // Inputs are cleared first so that the bike settles without them.
  Release();
  rig_.root->transform().SetPosition(position);
  rig_.control->StandUpright();
  rig_.control->CurrentGear = 0;
  Seconds(0.5);
}

float RideCourse::ZeroToSixty(double maxSeconds) {
  Reset(start_);
  Throttle(1);
  double t = 0;
  // The time counts whole frames; on a timeout the result is about maxSeconds.
  while (Mph() < 60 && t < maxSeconds) {
    Frames(1);
    t += frame_;
  }
  Release();
  return static_cast<float>(t);
}

float RideCourse::TopSpeed(double seconds) {
  Reset(start_);
  Throttle(1);
  float top = 0;
  for (double t = 0; t < seconds; t += frame_) {
    Frames(1);
    top = std::max(top, Mph());
  }
  Release();
  return top;
}

float RideCourse::BrakingDistance(float fromMph) {
  Reset(start_);
  Throttle(1);
  // The huge distance marks a run that never reached the starting speed.
  if (!Until([&] { return Mph() >= fromMph; }, 30)) return 1e9f;
  const Vec3 from = Position();
  Throttle(-1);
  Until([&] { return Mph() < 0.5f; }, 30);
  Release();
  const Vec3 d = Position() - from;
  return std::sqrt(d.x * d.x + d.z * d.z);
}

float RideCourse::TurnRadius(float mph) {
  Reset(start_);
  Cruise(mph, 6);
  // Full lock; the turn settles, then its radius is the speed over the yaw rate.
  Cruise(mph, 2, 1);
  const Vec3 f0 = rig_.root->transform().Forward();
  const Vec3 p0 = Position();
  float distance = 0;
  Vec3 last = p0;
  const double window = 1.5;
  for (double t = 0; t < window; t += frame_) {
    // A duration of one frame makes Cruise tick once, so speed and lock are held between samples.
    Cruise(mph, frame_, 1);
    const Vec3 p = Position();
    distance += std::sqrt((p.x - last.x) * (p.x - last.x) + (p.z - last.z) * (p.z - last.z));
    last = p;
  }
  const Vec3 f1 = rig_.root->transform().Forward();
  // The signed angle between the flat headings lies within half a turn, so the window must stay
  // shorter than that. Radius is arc over angle: 12 units over 1.5 radians gives 8.
  const float turned = std::fabs(std::atan2(f0.x * f1.z - f0.z * f1.x, f0.x * f1.x + f0.z * f1.z));
  Release();
  return turned > 1e-4f ? distance / turned : 1e9f;
}

RideCourse::Table RideCourse::Measure() {
  Table t;
  // Each test begins with its own Reset.
  t.zeroTo60 = ZeroToSixty();
  t.topSpeed = TopSpeed();
  t.brakeFrom60 = BrakingDistance();
  t.turnRadius20 = TurnRadius();
  return t;
}

}  // namespace content
