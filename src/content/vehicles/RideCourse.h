// RideCourse: a catalogue bike ridden by a scripted rider through the game's
// input axes, in a world of its own (physics, input, a long flat street
// tagged "Street"), for the ride tests and the ride table of the benchmarks.
// The measurements are the ones a rider feels: 0-60 mph from a standstill,
// the top speed on the straight, the distance to stop from 60 mph with both
// brakes, and the radius of the tightest turn at 20 mph.
#pragma once

#include <functional>
#include <memory>

#include "content/models/PoliceBikeModels.h"
#include "engine/core/World.h"

namespace engine {
class InputSystem;
class PhysicsSystem;
}  // namespace engine

namespace content {

class RideCourse {
 public:
  // `street` false leaves the world empty of ground (for a map the caller loads).
  // `setUp` runs once the engine systems are in, before anything is built
  // (to add a renderer, say).
  explicit RideCourse(int bikeIndex, double frameSeconds = 1.0 / 60.0, bool street = true,
                      const engine::Vec3& start = {0, 0, -2000}, const struct BikeTuning* tuning = nullptr,
                      const std::function<void(engine::World&)>& setUp = {});
  ~RideCourse();

  engine::World& world() { return *world_; }
  engine::InputSystem& input() { return *input_; }
  BikeControl& bike() { return *rig_.control; }
  const BikeRig& rig() const { return rig_; }
  double frameSeconds() const { return frame_; }
  void SetFrameSeconds(double s) { frame_ = s; }

  // The rider's hands: the axes the game's controls write.
  void Throttle(float v);  // + throttle, - brake (both wheels) / reverse
  void Steer(float v);     // + right
  void Lean(float v);      // + wheelie
  void Handbrake(bool on);
  void Release();          // every control let go

  void Frames(int n);
  void Seconds(double s);
  // Rides until `done` or `maxSeconds`; true if done.
  template <class F>
  bool Until(F done, double maxSeconds) {
    for (double t = 0; t < maxSeconds; t += frame_) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  float Mph() const;
  engine::Vec3 Position() const;
  // Rides at about `mph` with small throttle corrections, for `seconds`.
  void Cruise(float mph, double seconds, float steer = 0);

  struct Table {
    float zeroTo60 = 0;     // s (large when never reached)
    float topSpeed = 0;     // mph
    float brakeFrom60 = 0;  // m
    float turnRadius20 = 0; // m
  };
  // Each measurement starts from a standstill on a fresh stretch of street.
  float ZeroToSixty(double maxSeconds = 15);
  float TopSpeed(double seconds = 40);
  float BrakingDistance(float fromMph = 60);
  float TurnRadius(float mph = 20);
  Table Measure();
  // Puts the bike back, standing, at `position` facing +Z.
  void Reset(const engine::Vec3& position);

 private:
  std::unique_ptr<engine::World> world_;
  engine::InputSystem* input_ = nullptr;
  engine::PhysicsSystem* physics_ = nullptr;
  BikeRig rig_;
  double frame_;
  engine::Vec3 start_;
};

}  // namespace content
