// NavAgentTest: the driver of a mission's AI vehicle (the suspect the player
// follows, rams or escorts). It follows a fixed list of waypoints over the
// navigation mesh, turns the route into steering, throttle and brake, avoids
// obstacles with a fan of sphere casts (one cast per frame), reverses out
// when stuck, and drives its wheel colliders with those inputs. The mission
// reads HasReachedDestination and DamageAmount from it every frame.
//
// Where this driver differs from a literal reading of its design, on purpose:
// - water is a trigger volume, so entering a trigger tagged "Water" wrecks it;
// - every new damaging contact counts, also while it scrapes a wall or the
//   road, so a suspect that keeps touching something can still be wrecked;
// - a partial path is driven to its end (then the next waypoint is taken)
//   instead of being dropped and recomputed every other frame, and a path
//   that cannot be used ends the route with the brakes on instead of leaving
//   the last inputs in force;
// - a looping route of fewer than two waypoints has nothing to loop over and
//   stays at its destination;
// - a speed cap of 0 (or no time to reach full speed) never divides by zero;
// - a wrecked vehicle (Crashed, its rider thrown) brakes to a stop;
// - reversing out stops pushing back at MaxReverseSpeed;
// - a side cast that sees something beside its path (an oncoming car in the
//   next lane) does not steer it away, into the kerb;
// - closing fast on a car straight ahead it brakes to a following speed
//   instead of only easing off the throttle;
// - it aims a little way along its path's leg rather than at the leg's far
//   end, so once pushed aside it comes back onto the line it was following.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/nav/NavPath.h"

namespace engine {
class Collider;
class MeshRenderer;
class ParticleSystem;
class RigidBody;
class Transform;
class WheelCollider;
}  // namespace engine
struct MissionData;

class NavAgentTest : public engine::Component {
 public:
  // What the driver reports of itself (the game's state report, tests).
  struct StateReport {
    engine::Vec3 position;
    float speedMph = 0.0f;
    float damage = 0.0f;
    float distanceDriven = 0.0f;  // metres, along the ground
    bool reachedDestination = false;
  };

  engine::RigidBody* SelfRigidbody = nullptr;
  engine::Vec3 WantedLocation;  // not used
  float Timer = 0.0f;           // not used
  int CurPathId = 0;
  std::vector<engine::Vec3> GeneratedPaths;  // the route in world space
  bool Crashed = false;
  bool Grounded = false;
  float AngleInc = 5.0f;
  int PointsToGenerate = 100;  // not used at run time
  bool DrawDebugMarkers = false;
  std::vector<engine::Transform*> WheelTransforms;  // 0 and 1 are the steered front wheels; at most 4
  std::vector<engine::WheelCollider*> FrontWheels;
  std::vector<engine::WheelCollider*> RearWheels;
  engine::Vec3 CenterOfMass;
  float ForwardStiffness = 1.0f;
  float SidewaysStuffness = 1.0f;
  float RigidbodyDrag = 0.05f;
  float DamageAmount = 0.0f;
  bool HasReachedDestination = false;
  // The route could not be driven (no path to the next waypoint): the vehicle
  // stops where it is. That is not an arrival, so a mission never counts it as one.
  bool HasLostRoute = false;
  float InputAcceleration = 0.0f;
  float InputBrake = 0.0f;
  float InputHorizontal = 0.0f;
  float InputVertical = 0.0f;
  float InputNitro = 0.0f;
  float Speed = 0.0f;  // mph, signed
  float WantedRPM = 0.0f;
  float RaycastHorizontalAdjustment = 0.0f;
  float RaycastSpeedAdjustment = 0.0f;
  bool WantToReverse = false;
  float WantToReverseTimer = 0.0f;
  float MaxSteer = 20.0f;
  float MaxSpeed = 0.0f;
  float LowMaxSpeed = 20.0f;
  float HighMaxSpeed = 100.0f;
  float TimeToReachFullMaxSpeed = 10.0f;
  float MaxReverseSpeed = 15.0f;  // mph: reversing out is not a race
  float SpeedPercentLimitSteer = 0.7f;
  float MaxSteerLimit = 0.9f;
  float DistanceToReachWaypoint = 15.0f;
  float Slip = 1.0f;
  float Drag = 1.0f;
  float ForceAmount = 5500.0f;
  std::optional<engine::NavPath> Path;  // none = no path
  int CornerId = 0;
  engine::ParticleSystem* SmokeParticles = nullptr;
  std::vector<engine::MeshRenderer*> VehicleParts;
  engine::Vec3 LastVelocity;
  engine::Vec3 LastAngularVelocity;
  int TotalWorldCollisions = 0;
  bool IsWantedPathTypeAI = false;
  const MissionData* CachedMissionData = nullptr;
  std::vector<float> RaycastHitDistance;  // per ray: hit distance, or -1
  int CurRaycastId = 0;
  engine::LayerMask RayHitLayers = 0;
  float VisionAngle = 65.0f;
  std::array<engine::Vec3, 4> InitialWheelRotations{};
  bool IsHandbrakeActive = false;
  float RPMPercent = 0.0f;
  float SpeedPercent = 0.0f;
  float DistanceDriven = 0.0f;  // metres driven since creation

  void SetVehicleColour(engine::Color NewColour);
  void RestoreLastVelocities();
  void UpdateDestination();
  // Wraps into -180..180, then shifts by 180 towards zero (0 = straight ahead).
  static float FixDegrees(float Input);

  void VehicleInitialSetup();
  void VehicleUpdate();
  void UpdateRaycast();
  void CalculateAIInputs();
  void DoAIInputCalculations(engine::Vec3 FromPos, engine::Vec3 TargetPos, float& Distance);
  void CalculateAntiRoll();
  // A damaging contact: adds its relative speed (clamped) to the damage.
  void OnCrash(const engine::Collision& collision);
  StateReport Report() const;

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnCollisionExit(const engine::Collision& collision) override;
  void OnTriggerEnter(engine::Collider& other) override;
  unsigned Phases() const override { return kUpdate | kFixedUpdate; }

  // Where on the path's leg from `SegmentStart` to `SegmentEnd` the vehicle
  // at `FromPos` aims: a look-ahead distance past the point of the leg
  // nearest it, or the leg's end when that is nearer.
  static engine::Vec3 PointAhead(const engine::Vec3& FromPos, const engine::Vec3& SegmentStart,
                                 const engine::Vec3& SegmentEnd);
  // Heading error (FixDegrees convention) of `TargetPos` seen from `FromPos`
  // by a vehicle of yaw `yawDegrees`: 0 straight ahead, -90 to the right.
  static float HeadingError(const engine::Vec3& FromPos, const engine::Vec3& TargetPos, float yawDegrees);

 private:
  bool Waiting() const;
  void StopInputs();
  // Stops for good where no path leads on (not an arrival).
  void LoseRoute();
  float SafeMaxSpeed() const;
  bool NextWaypointPath();

  std::array<float, 4> wheelSpin_{};  // degrees each wheel mesh has rolled
  std::array<float, 4> wheelSteer_{};
  std::array<engine::Quat, 4> wheelRest_{};
  engine::Vec3 lastPosition_;
  bool hasLastPosition_ = false;
  bool smokeOn_ = false;
  bool stopping_ = false;  // the route says stop: keep the brakes on
};
