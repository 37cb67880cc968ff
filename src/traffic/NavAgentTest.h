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
// - it aims a little way along its path's leg rather than at the leg's far
//   end, so once pushed aside it comes back onto the line it was following;
// - it follows the vehicle ahead in its lane (one more cast a frame, along
//   where it is heading): it matches that vehicle's speed at a safe gap (a
//   time gap plus a standstill distance) instead of running into it or
//   swerving round it, and overtakes on the other side of the street only
//   when that side is clear for as far as the pass takes (road works in its
//   lane it slows for and goes round); the fan does not steer it away from
//   the vehicle it follows while that moves; the player it does not follow;
// - closing fast on an obstacle straight ahead it brakes to a following
//   speed instead of only easing off the throttle;
// - the fan never steers it over the kerb: a push towards a side is dropped
//   where the navigation mesh leaves no more room on that side;
// - it brakes before a turn of its path to a speed it can take it at,
//   rather than only once it steers into it (at top speed it ran wide);
// - steering may lead its rate of turn (the bike swung past its heading).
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
  // Following and overtaking (set on the template).
  float FollowTimeGap = 1.0f;        // seconds behind the vehicle ahead, at its speed
  float FollowStandstillGap = 6.0f;  // metres from this vehicle's centre to the one ahead, stopped behind it
  float FollowDeceleration = 5.0f;   // m/s^2 it plans to brake with behind a slower vehicle
  float HalfWidth = 1.0f;            // metres, for the room it needs to the kerb and to pass
  float OvertakeOffset = 5.0f;       // metres to the side a pass is driven at (the other lane)
  // Steering aims at the heading error it will have this long from now
  // (seconds) at its present rate of turn: without it a short vehicle (the
  // bike) at low speed turns past its heading, swings back and ends up
  // circling on the spot.
  float SteerLead = 0.0f;
  // What the following cast sees: the traffic it follows and passes, and
  // what stands in a lane (road works), which the fan then sees too. Not the
  // player, who chases it: it does not queue behind the police.
  engine::LayerMask FollowHitLayers = 0;
  // What the following cast saw (read by tests and the state report).
  float LeadDistance = -1.0f;  // cast distance to the vehicle ahead, or -1
  float LeadSpeed = 0.0f;      // its speed along this vehicle's way, m/s (never below 0)
  bool Overtaking = false;     // passing on the other side of the street
  float LaneShift = 0.0f;      // metres to the left of its path it drives at now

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
  // The following cast: the vehicle ahead on the way the driver steers.
  void UpdateLeadVehicle();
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
  // Room (metres) from the leg's line at `at` to the mesh's edge on the
  // side `side` (+1 right, -1 left), at most `reach`.
  float RoomToSide(const engine::Vec3& at, const engine::Vec3& along, float side, float reach) const;
  // The speed (mph) it may drive at now to take the turn at the end of its
  // leg onto the way to `after` (braking for it in time); very high when straight on.
  float TurnSpeed(const engine::Vec3& from, const engine::Vec3& after) const;
  // The speed (mph) it may drive at behind the vehicle ahead; MaxSpeed when none.
  float FollowingSpeed() const;
  // Starts, holds or ends a pass of the vehicle ahead.
  void UpdateOvertaking(const engine::Vec3& from);
  // Nothing beside it on the side it would pass on, and nothing ahead there
  // that is nearer than `length` once a pass of `seconds` is over.
  bool OtherSideFree(const engine::Vec3& from, const engine::Vec3& along, float length, float seconds) const;
  // Its own lane beside it clear to come back into.
  bool LaneBesideFree(const engine::Vec3& from, const engine::Vec3& along) const;
  // How far the way runs straight on from `from` along `along` (this leg, then the route).
  float StraightAhead(const engine::Vec3& from, const engine::Vec3& along) const;
  // A point moved left of the leg by the lane shift.
  engine::Vec3 Shifted(const engine::Vec3& target) const;
  // Whether a collider is one of this vehicle's own.
  bool IsSelf(const engine::Collider* collider) const;

  std::array<float, 4> wheelSpin_{};  // degrees each wheel mesh has rolled
  std::array<float, 4> wheelSteer_{};
  std::array<engine::Quat, 4> wheelRest_{};
  engine::Vec3 lastPosition_;
  bool hasLastPosition_ = false;
  bool smokeOn_ = false;
  // The last crashes by what was hit (its root object) and when: one knock
  // makes a burst of contacts (the bike, then every limb of its thrown rider,
  // a body bouncing on its springs), and counts once.
  struct RecentCrash {
    const engine::Transform* root;
    float time;
  };
  std::vector<RecentCrash> recentCrashes_;
  static constexpr float kCrashRepeatTime = 1.0f;
  bool stopping_ = false;  // the route says stop: keep the brakes on
  // The leg of the path being driven (for the lane shift and the kerb).
  bool hasLeg_ = false;
  engine::Vec3 legStart_, legEnd_;
  engine::Vec3 aimDirection_;  // flat, where it steers to; the following cast looks along it
  // Per fan ray, what it hit (compared, never followed: it may be gone).
  std::vector<const engine::Collider*> rayColliders_;
  const engine::Collider* leadCollider_ = nullptr;
  float leadStoppedSeconds_ = 0.0f;
  // The pass: the passed vehicle's progress along the leg, estimated on.
  engine::Vec3 passedAt_;
  float passedSpeed_ = 0.0f;
  float overtakeSeconds_ = 0.0f;
  float passOffset_ = 0.0f;  // how far across this pass goes (the street may be narrow)
  bool fallingBack_ = false;
  float turnSpeed_ = 1e6f;  // mph, for the coming turn
  float leadSeen_ = 0.0f;   // seconds since the following cast last saw the vehicle ahead
  bool leadIsVehicle_ = true;  // else something standing in the lane (road works)
  float leadAlong_ = 0.0f;  // the lead's velocity along its way, signed (m/s)
  float lastYaw_ = 0.0f;
  bool hasLastYaw_ = false;
  // How much further than the mesh's edge its centre may go before its side
  // is over the kerb (the mesh keeps its agent radius from the kerb).
  float kerbAllowance_ = 0.0f;
};
