#include "traffic/NavAgentTest.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "missions/MissionManager.h"
#include "world/GameLayers.h"

namespace {

constexpr float kMphPerMetrePerSecond = 2.23694f;
constexpr float kNavSearchDistance = 50.0f;  // how far a waypoint or the body may be off the mesh
constexpr float kCastRadius = 1.0f;
constexpr float kCastLength = 15.0f;
constexpr float kWaterDamage = 10000.0f;
constexpr float kFollowMph = 30.0f;  // the speed it brakes to behind a car in its path
// Half the width of the strip ahead a side cast must see something in to
// steer away from it: half a car, the cast's radius and a margin.
constexpr float kPathHalfWidth = 2.5f;
// How far along its path ahead of itself the vehicle aims: pushed aside (by
// the cast fan, a knock) it steers back onto the path's line instead of
// running beside it, on the pavement, all the way to the next corner.
constexpr float kLookAhead = 20.0f;
// Following: the cast that looks for the vehicle ahead reaches at least as
// far as this, and no farther than the longest stop from top speed needs.
constexpr float kLeadCastMin = 20.0f;
constexpr float kLeadCastMax = 90.0f;
// Behind a vehicle that has stood this long it stops waiting: it is an
// obstacle, to be gone round (the fan) or reversed away from.
constexpr float kLeadGiveUpSeconds = 12.0f;
// A pass: the speed oncoming traffic is taken to drive at, the room kept to
// it, the longest pass tried, the way back in once this far past the car
// (centre to its back), and how fast it moves across (m/s).
constexpr float kOncomingSpeed = 17.0f;
constexpr float kPassMargin = 20.0f;
constexpr float kLongestPass = 9.0f;
constexpr float kPastBy = 11.0f;
constexpr float kShiftRate = 3.0f;
// The pass is only tried on a straight way: the path may bend this much.
constexpr float kStraightCos = 0.985f;  // about 10 degrees
constexpr float kKerbMargin = 0.3f;
constexpr float kCreepMph = 6.0f;
constexpr float kManoeuvreMph = 12.0f;
// How long a vehicle ahead that the following cast no longer sees is still
// taken to be there (seconds).
constexpr float kLeadMemory = 0.6f;
// Turns: the radius a right-angle turn through a junction takes, the
// sideways grip used in it (m/s^2), and how far before the corner the turn begins.
constexpr float kTurnRadius90 = 12.0f;
constexpr float kTurnGrip = 6.0f;
constexpr float kTurnLead = 8.0f;
// A pass goes at least this far beyond its half width to the side: clear of
// a car in the middle of its lane, or of a row of cones along its edge.
constexpr float kPassClearance = 2.2f;

bool InLayers(engine::LayerMask mask, const engine::GameObject& object) {
  return (mask & engine::Layers::Bit(object.Layer())) != 0;
}

engine::Vec3 Flat(engine::Vec3 v) {
  v.y = 0.0f;
  return v;
}

// The unit vector to the right of a flat direction (+Z forward, +X right).
engine::Vec3 RightOf(const engine::Vec3& along) { return {along.z, 0.0f, -along.x}; }

}  // namespace

// ---- creation ------------------------------------------------------------------

void NavAgentTest::Awake() {
  if (!SelfRigidbody) SelfRigidbody = GetComponent<engine::RigidBody>();
  if (SmokeParticles) SmokeParticles->emissionEnabled = false;
  VehicleInitialSetup();
}

void NavAgentTest::VehicleInitialSetup() {
  if (SelfRigidbody) SelfRigidbody->SetCenterOfMass(SelfRigidbody->CenterOfMass() + CenterOfMass);
  for (size_t i = 0; i < WheelTransforms.size() && i < InitialWheelRotations.size(); ++i) {
    if (!WheelTransforms[i]) continue;
    wheelRest_[i] = WheelTransforms[i]->LocalRotation();
    InitialWheelRotations[i] = WheelTransforms[i]->LocalEulerAngles();
  }
  if (MissionManager* missions = MissionManager::Instance)
    CachedMissionData = missions->GetMissionData(missions->ActiveModeId, missions->ActiveMissionId);
  MaxSpeed = LowMaxSpeed;
}

void NavAgentTest::SetVehicleColour(engine::Color NewColour) {
  if (VehicleParts.empty() || !VehicleParts.front()) {
    engine::Log::Warning("Could not set vehicle colour because no parts were assigned!");
    return;
  }
  engine::Material copy = VehicleParts.front()->sharedMaterial() ? *VehicleParts.front()->sharedMaterial()
                                                                  : engine::Material{};
  copy.baseColor = NewColour;
  auto shared = std::make_shared<engine::Material>(copy);
  for (engine::MeshRenderer* part : VehicleParts)
    if (part) part->SetSharedMaterial(shared);
}

void NavAgentTest::RestoreLastVelocities() {
  if (!SelfRigidbody) return;
  SelfRigidbody->SetVelocity(LastVelocity);
  SelfRigidbody->SetAngularVelocity(LastAngularVelocity);
}

void NavAgentTest::UpdateDestination() {
  Path.reset();
  CornerId = 0;
  ++CurPathId;
}

float NavAgentTest::FixDegrees(float Input) {
  if (!std::isfinite(Input)) return 0.0f;
  Input = std::fmod(Input, 360.0f);  // the loops below, without looping for ever on huge values
  while (Input < 0.0f) Input += 360.0f;
  while (Input > 360.0f) Input -= 360.0f;
  while (Input > 180.0f) Input -= 360.0f;
  return Input >= 0.0f ? Input - 180.0f : Input + 180.0f;
}

float NavAgentTest::HeadingError(const engine::Vec3& FromPos, const engine::Vec3& TargetPos, float yawDegrees) {
  const float dx = FromPos.x - TargetPos.x, dz = FromPos.z - TargetPos.z;
  return FixDegrees(std::atan2(dz, dx) * engine::kRad2Deg + (yawDegrees - 90.0f));
}

NavAgentTest::StateReport NavAgentTest::Report() const {
  StateReport r;
  r.position = transform().Position();
  r.speedMph = Speed;
  r.damage = DamageAmount;
  r.distanceDriven = DistanceDriven;
  r.reachedDestination = HasReachedDestination;
  return r;
}

// ---- per frame -----------------------------------------------------------------

void NavAgentTest::Update() {
  VehicleUpdate();
  UpdateRaycast();
  if (!Waiting()) UpdateLeadVehicle();
}

bool NavAgentTest::Waiting() const {
  // Outside a mission (a test drive, a demo) there is nobody to wait for.
  const MissionManager* missions = MissionManager::Instance;
  if (!missions || !CachedMissionData) return false;
  if (CachedMissionData->MissionType == MissionManager::MissionTypes::FollowFar) return false;
  return !missions->HasPlayerTouchedControlsInLevel;
}

float NavAgentTest::SafeMaxSpeed() const { return std::max(MaxSpeed, 1.0f); }

void NavAgentTest::StopInputs() {
  stopping_ = true;
  InputAcceleration = 0.0f;
  InputBrake = 1.0f;
  InputHorizontal = 0.0f;
  InputVertical = 0.0f;
  InputNitro = 0.0f;
}

void NavAgentTest::VehicleUpdate() {
  if (Waiting()) return;
  const float dt = time().deltaTime;
  stopping_ = false;

  // 1. The speed cap approaches HighMaxSpeed.
  if (MaxSpeed < HighMaxSpeed) {
    if (TimeToReachFullMaxSpeed > 0.0f)
      MaxSpeed = std::min(HighMaxSpeed, MaxSpeed + dt * (HighMaxSpeed - MaxSpeed) / TimeToReachFullMaxSpeed);
    else
      MaxSpeed = HighMaxSpeed;
  }

  // 2. Route and obstacles; a wrecked vehicle only brakes.
  if (Crashed)
    StopInputs();
  else
    CalculateAIInputs();

  // 3. A body that may not roll is kept upright.
  if (SelfRigidbody && SelfRigidbody->Constraints() == engine::kFreezeRotationZ) {
    engine::Vec3 e = transform().LocalEulerAngles();
    if (std::fabs(e.z) > 1e-4f) transform().SetLocalEulerAngles({e.x, e.y, 0.0f});
  }

  // 4. Speed along the vehicle's forward axis, in mph.
  if (SelfRigidbody) {
    const engine::Vec3 local = transform().InverseTransformDirection(SelfRigidbody->Velocity());
    Speed = engine::MoveTowards(Speed, local.z * kMphPerMetrePerSecond, 50.0f * dt);
  }

  // 5. Wheel meshes roll with the speed; the front ones steer.
  for (size_t i = 0; i < WheelTransforms.size() && i < wheelSpin_.size(); ++i) {
    engine::Transform* wheel = WheelTransforms[i];
    if (!wheel) continue;
    wheelSpin_[i] = std::fmod(wheelSpin_[i] + Speed * 70.0f * dt, 360.0f);
    const bool steered = i == 0 || (i == 1 && WheelTransforms.size() >= 4);
    if (steered) wheelSteer_[i] = engine::Lerp(wheelSteer_[i], InputHorizontal * MaxSteer, dt * 5.0f);
    wheel->SetLocalRotation(engine::Quat::Euler(0.0f, wheelSteer_[i], 0.0f) * wheelRest_[i] *
                            engine::Quat::AngleAxis(wheelSpin_[i], engine::Vec3::Right()));
  }

  // 6. Hard braking at speed.
  IsHandbrakeActive = Speed > 30.0f && InputAcceleration == -1.0f;
  InputBrake = IsHandbrakeActive ? 1.0f : 0.0f;

  // 7. Drive demand; a change of direction first drops it.
  if (InputAcceleration != 0.0f && (WantedRPM == 0.0f || (InputAcceleration > 0.0f) == (WantedRPM > 0.0f)))
    WantedRPM = InputAcceleration * ForceAmount * 0.1f + WantedRPM * 0.9f;
  else
    WantedRPM = 0.0f;

  // 8. Throttle against the motion brakes.
  if ((InputAcceleration < 0.0f && Speed > 1.0f) || (InputAcceleration > 0.0f && Speed < -1.0f)) {
    InputBrake = 1.0f;
    Slip = 0.35f;
  }
  if (stopping_) InputBrake = 1.0f;

  // 9. Percentages and drag.
  RPMPercent = ForceAmount > 0.0f ? engine::Clamp01(WantedRPM / ForceAmount) : 0.0f;
  SpeedPercent = engine::Clamp01(Speed / SafeMaxSpeed());
  if (SelfRigidbody) SelfRigidbody->SetDrag(Drag * RigidbodyDrag);
  Drag += (1.0f - Drag) * engine::Clamp01(dt);

  // 10. Cars lean less in corners.
  if (FrontWheels.size() >= 2 && RearWheels.size() >= 2) CalculateAntiRoll();
}

// ---- route following -------------------------------------------------------------

bool NavAgentTest::NextWaypointPath() {
  engine::NavigationSystem* nav = world().GetSystem<engine::NavigationSystem>();
  const engine::NavMesh* mesh = nav ? &nav->Active() : nullptr;
  const engine::Vec3 from = SelfRigidbody ? SelfRigidbody->Position() : transform().Position();
  engine::NavHit start, end;
  engine::NavPath path;
  if (!mesh || !mesh->FindNearestPoint(from, kNavSearchDistance, start) ||
      !mesh->FindNearestPoint(GeneratedPaths[static_cast<size_t>(CurPathId)], kNavSearchDistance, end) ||
      !mesh->CalculatePath(start.position, end.position, path))
    return false;
  Path = std::move(path);
  CornerId = 1;  // corner 0 is where it stands
  return true;
}

void NavAgentTest::LoseRoute() {
  if (!HasLostRoute)
    engine::Log::Warning(gameObject().Name() + ": no path to waypoint " + std::to_string(CurPathId) + "; stopping");
  HasLostRoute = true;
  StopInputs();
}

void NavAgentTest::CalculateAIInputs() {
  const int count = static_cast<int>(GeneratedPaths.size());
  // 1. At the destination: stop, or go round again. A loop needs two
  // waypoints; with fewer there is nothing to go round, so it stops too.
  if (HasLostRoute) {
    StopInputs();
    return;
  }
  if (HasReachedDestination) {
    if (IsWantedPathTypeAI || count < 2) {
      StopInputs();
      return;
    }
    CurPathId = 1;
    HasReachedDestination = false;
  }
  if (CurPathId < 0) CurPathId = 0;

  // 2. The last waypoint of a route that ends there is driven at directly.
  const bool direct = IsWantedPathTypeAI && count > 0 && CurPathId == count - 1;
  hasLeg_ = false;
  turnSpeed_ = 1e6f;
  if (const auto* nav = world().GetSystem<engine::NavigationSystem>())
    kerbAllowance_ = nav->Active().Info().agentRadius - HalfWidth;
  const engine::Vec3 from = SelfRigidbody ? SelfRigidbody->Position() : transform().Position();

  // 3. Following the corners of the path to the current waypoint.
  if (Path) {
    if (Path->status == engine::NavPathStatus::Invalid) {
      // Nothing to drive on: the vehicle stops here, with the brakes on. It
      // has not arrived, so a mission waiting for its arrival waits on.
      Path.reset();
      LoseRoute();
      return;
    }
    if (Path->corners.empty()) {
      Path.reset();
      return;
    }
    if (CornerId >= static_cast<int>(Path->corners.size())) {
      // A path of a single corner: already there.
      UpdateDestination();
      return;
    }
    float distance = 0.0f;
    const engine::Vec3 corner = Path->corners[static_cast<size_t>(CornerId)];
    hasLeg_ = CornerId > 0;
    if (hasLeg_) {
      legStart_ = Path->corners[static_cast<size_t>(CornerId - 1)];
      legEnd_ = corner;
    }
    const engine::Vec3 target = hasLeg_ ? PointAhead(from, legStart_, corner) : corner;
    const size_t next = static_cast<size_t>(CornerId) + 1;
    if (next < Path->corners.size())
      turnSpeed_ = TurnSpeed(from, Path->corners[next]);
    else if (CurPathId + 1 < count)
      turnSpeed_ = TurnSpeed(from, GeneratedPaths[static_cast<size_t>(CurPathId + 1)]);
    UpdateOvertaking(from);
    DoAIInputCalculations(from, Shifted(target), distance);
    distance = engine::Vec3::Distance(from, corner);  // the corner is reached, not the point aimed at
    if (distance < DistanceToReachWaypoint) {
      ++CornerId;
      // A complete path or a partial one (that ends as near the waypoint as
      // the mesh allows) is finished at its last corner: the next waypoint.
      if (CornerId >= static_cast<int>(Path->corners.size())) UpdateDestination();
    }
    return;
  }

  // 4. Direct drive at the last waypoint.
  if (direct) {
    float distance = 0.0f;
    hasLeg_ = CurPathId > 0;
    if (hasLeg_) {
      legStart_ = GeneratedPaths[static_cast<size_t>(CurPathId - 1)];
      legEnd_ = GeneratedPaths[static_cast<size_t>(CurPathId)];
    }
    UpdateOvertaking(from);
    DoAIInputCalculations(from, Shifted(GeneratedPaths[static_cast<size_t>(CurPathId)]), distance);
    distance = engine::Vec3::Distance(from, GeneratedPaths[static_cast<size_t>(CurPathId)]);
    if (distance < DistanceToReachWaypoint) {
      ++CurPathId;
      HasReachedDestination = true;
    }
    return;
  }

  // 5. A new path to the next waypoint; no inputs this frame.
  if (CurPathId < count) {
    if (!NextWaypointPath()) {
      // No path at all to the next waypoint: stopped, not arrived.
      LoseRoute();
    }
    return;
  }
  HasReachedDestination = true;
}

engine::Vec3 NavAgentTest::PointAhead(const engine::Vec3& FromPos, const engine::Vec3& SegmentStart,
                                      const engine::Vec3& SegmentEnd) {
  engine::Vec3 along = SegmentEnd - SegmentStart;
  along.y = 0.0f;
  const float length = along.Length();
  if (length < 1e-3f) return SegmentEnd;
  along = along / length;
  engine::Vec3 offset = FromPos - SegmentStart;
  offset.y = 0.0f;
  const float at = engine::Clamp(engine::Vec3::Dot(offset, along), 0.0f, length);
  if (at + kLookAhead >= length) return SegmentEnd;
  engine::Vec3 point = SegmentStart + along * (at + kLookAhead);
  point.y = SegmentEnd.y;
  return point;
}

void NavAgentTest::DoAIInputCalculations(engine::Vec3 FromPos, engine::Vec3 TargetPos, float& Distance) {
  const float dt = time().deltaTime;
  // 1. Where the target lies, and where it will lie at the present rate of turn.
  const float yaw = transform().LocalEulerAngles().y;
  const float yawRate = hasLastYaw_ && dt > 0.0f ? engine::DeltaAngle(lastYaw_, yaw) / dt : 0.0f;
  lastYaw_ = yaw;
  hasLastYaw_ = true;
  const float heading = HeadingError(FromPos, TargetPos, yaw) + yawRate * SteerLead;
  Distance = engine::Vec3::Distance(FromPos, TargetPos);
  const engine::Vec3 aim = Flat(TargetPos - FromPos);
  if (aim.Length() > 1e-3f) aimDirection_ = aim.Normalized();

  // The vehicle it follows, on the move, is no obstacle to swerve from; one
  // standing still is (the fan steers round it as the following brakes). Behind
  // either it waits a while before it counts itself stuck.
  const bool patient = leadCollider_ && LeadDistance >= 0.0f && leadStoppedSeconds_ < kLeadGiveUpSeconds;

  // 2-3. What the fan of casts sees.
  RaycastSpeedAdjustment = 1.0f;
  float push = 0.0f;
  bool close = false;
  for (size_t i = 0; i < RaycastHitDistance.size(); ++i) {
    const float hit = RaycastHitDistance[i];
    if (hit < 0.0f) continue;
    const bool leadRay = leadCollider_ && i < rayColliders_.size() && rayColliders_[i] == leadCollider_;
    if (leadRay && LeadSpeed >= 1.0f) continue;
    const float d = VisionAngle > 0.0f ? AngleInc * static_cast<float>(i) / VisionAngle * 2.0f - 1.0f : 0.0f;
    if (std::fabs(d) <= 1e-6f) {
      const float h = hit / 15.0f - 0.5f;
      if (h > 1.0f)
        RaycastSpeedAdjustment = 1.0f;
      else if (h > 0.0f)
        RaycastSpeedAdjustment = h;
      else
        RaycastSpeedAdjustment = h + 0.25f < 0.0f ? h + 0.25f : 0.0f;
      close = hit <= 10.0f && !(leadRay && patient);
      push += ((InputHorizontal > 0.0f ? 0.25f : -0.25f) - d) * (1.0f - hit / 30.0f);
    } else if (hit * std::sin(std::fabs(d) * VisionAngle * 0.5f * engine::kDeg2Rad) > kPathHalfWidth) {
      // Beside its path (an oncoming car in the next lane, one parked at the
      // kerb): no reason to swerve, and swerving from it runs into the kerb.
      continue;
    } else if (d > 0.0f) {
      push += engine::Clamp(d - 1.1f, -1.0f, 0.0f);
    } else {
      push += engine::Clamp(d + 1.1f, 0.0f, 1.0f);
    }
  }

  // The kerb: no push towards a side it has no more room on, and a vehicle
  // about to cross that edge is steered back.
  float kerb = 0.0f;
  if (hasLeg_ && SelfRigidbody) {
    engine::Vec3 along = Flat(legEnd_ - legStart_);
    if (along.Length() > 1e-3f) {
      along = along.Normalized();
      const engine::Vec3 right = RightOf(along);
      const engine::Vec3 onLeg =
          legStart_ + along * engine::Vec3::Dot(Flat(FromPos - legStart_), along);
      const float offset = engine::Vec3::Dot(Flat(FromPos - onLeg), right);
      const float drift = engine::Vec3::Dot(Flat(SelfRigidbody->Velocity()), right);
      const float predicted = offset + drift * 0.7f;
      for (float side : {1.0f, -1.0f}) {
        const float limit = RoomToSide(onLeg, along, side, 12.0f) + kerbAllowance_ - kKerbMargin;
        const float beyond = predicted * side - limit;
        if (beyond > -0.5f && push * side > 0.0f) push = 0.0f;
        if (beyond > 0.0f) kerb -= side * std::min(beyond * 0.5f, 1.0f);
      }
    }
  }

  // 4. Stuck: reverse out for a while. Waiting behind the vehicle it follows is not being stuck.
  const bool waitingBehind = patient && LeadDistance < FollowStandstillGap + 8.0f;
  // Given up on one standing right in front of it: stuck.
  const bool blockedAhead = leadCollider_ && !patient && LeadDistance >= 0.0f && LeadDistance <= FollowStandstillGap;
  if (RaycastSpeedAdjustment < 0.0f || close || blockedAhead ||
      (InputAcceleration >= 0.1f && std::fabs(Speed) < 5.0f && !waitingBehind)) {
    WantToReverseTimer += dt;
    if (WantToReverseTimer >= 2.0f) {
      WantToReverse = true;
      WantToReverseTimer = 5.0f;
    }
  } else if (WantToReverse) {
    WantToReverseTimer -= dt;
    if (WantToReverseTimer < 0.0f) {
      WantToReverse = false;
      WantToReverseTimer = -8.0f;
    }
  } else {
    WantToReverseTimer = engine::MoveTowards(WantToReverseTimer, 0.0f, dt);
  }

  // 5. Steering.
  RaycastHorizontalAdjustment = engine::Clamp(push, -1.0f, 1.0f);
  InputHorizontal = engine::Clamp(
      (WantToReverse ? 0.0f : RaycastHorizontalAdjustment + kerb) + heading / -45.0f, -1.0f, 1.0f);

  // 6. Throttle: slow in sharp turns at speed, never accelerate above the cap.
  if (WantToReverse) {
    InputAcceleration = Speed > -MaxReverseSpeed ? -1.0f : 0.0f;
    InputHorizontal = -InputHorizontal;
  } else {
    const bool following = RaycastSpeedAdjustment < 0.5f && Speed > kFollowMph;
    float cap = FollowingSpeed();
    // Giving up a pass: drop back behind the car it was passing.
    if (Overtaking && fallingBack_) cap = std::min(cap, std::max(0.0f, passedSpeed_ - 4.0f) * kMphPerMetrePerSecond);
    RaycastSpeedAdjustment = engine::Clamp(RaycastSpeedAdjustment, 0.1f, 1.0f);
    const float upper = Speed > MaxSpeed ? 0.0f : 1.0f;
    InputAcceleration = engine::Clamp(
        RaycastSpeedAdjustment * (1.0f - std::fabs(InputHorizontal * Speed / SafeMaxSpeed() * 2.0f)), -1.0f, upper);
    // Closing on an obstacle ahead in its path: brake down to a following
    // speed instead of coasting into it.
    if (following) InputAcceleration = -0.5f;
    // Behind a slower vehicle: no faster than keeps the gap, and no faster
    // than takes the coming turn. Short of -1, which at speed is the sliding handbrake.
    cap = std::min(cap, turnSpeed_);
    if (Speed > cap + 2.0f)
      InputAcceleration = -0.9f;
    else if (Speed > cap)
      InputAcceleration = std::min(InputAcceleration, 0.0f);
    else
      InputAcceleration = std::min(InputAcceleration, engine::Clamp01((cap - Speed) / 4.0f));
  }
}

// ---- following and passing ---------------------------------------------------------

engine::Vec3 NavAgentTest::Shifted(const engine::Vec3& target) const {
  if (!hasLeg_ || std::fabs(LaneShift) < 1e-3f) return target;
  engine::Vec3 along = Flat(legEnd_ - legStart_);
  if (along.Length() < 1e-3f) return target;
  return target - RightOf(along.Normalized()) * LaneShift;
}

float NavAgentTest::RoomToSide(const engine::Vec3& at, const engine::Vec3& along, float side, float reach) const {
  const engine::NavigationSystem* nav = world().GetSystem<engine::NavigationSystem>();
  if (!nav) return reach;
  engine::NavHit hit;
  const bool blocked = nav->Active().Raycast(at, at + RightOf(along) * (side * reach), hit);
  if (!hit.hit) return 0.0f;  // the leg itself off the mesh: no room either way
  return blocked ? hit.distance : reach;
}

float NavAgentTest::TurnSpeed(const engine::Vec3& from, const engine::Vec3& after) const {
  engine::Vec3 in = Flat(legEnd_ - legStart_), out = Flat(after - legEnd_);
  if (!hasLeg_ || in.Length() < 1e-3f || out.Length() < 1.0f) return 1e6f;
  const float angle = std::acos(engine::Clamp(engine::Vec3::Dot(in.Normalized(), out.Normalized()), -1.0f, 1.0f)) *
                      engine::kRad2Deg;
  if (angle < 15.0f) return 1e6f;
  // A turn of `angle` through a junction: the sharper, the tighter its
  // radius, at the grip it may use; braked for from where it still can.
  const float radius = kTurnRadius90 * 90.0f / angle;
  const float turn = std::sqrt(kTurnGrip * radius);
  const float toTurn = std::max(0.0f, Flat(legEnd_ - from).Length() - kTurnLead);
  return std::sqrt(turn * turn + 2.0f * std::max(FollowDeceleration, 0.5f) * toTurn) * kMphPerMetrePerSecond;
}

float NavAgentTest::FollowingSpeed() const {
  if (LeadDistance < 0.0f) return 1e6f;
  // Given up waiting behind it: it creeps up to it, so the fan can take it
  // round, and right behind it counts itself stuck and reverses away (held
  // at 0 it would wait for ever).
  if (leadStoppedSeconds_ >= kLeadGiveUpSeconds) return LeadDistance > FollowStandstillGap ? kCreepMph : 0.0f;
  // Road works are steered round by the fan: it slows for them, to a
  // speed it can steer round them at, but does not stop.
  if (!leadIsVehicle_) return LeadDistance > 3.0f ? kManoeuvreMph : 0.0f;
  const float gap = std::max(0.0f, LeadDistance - FollowStandstillGap);
  const float timeGap = std::max(FollowTimeGap, 0.1f);
  // The time gap's speed, and no faster than it can still stop behind the
  // vehicle ahead from, were that to stop.
  const float keep = gap / timeGap;
  const float stop = std::sqrt(LeadSpeed * LeadSpeed + 2.0f * std::max(FollowDeceleration, 0.5f) * gap);
  return std::min(keep, stop) * kMphPerMetrePerSecond;
}

void NavAgentTest::UpdateLeadVehicle() {
  engine::PhysicsSystem* physics = world().GetSystem<engine::PhysicsSystem>();
  if (!physics || aimDirection_.LengthSquared() < 0.5f) {
    LeadDistance = -1.0f;
    leadCollider_ = nullptr;
    return;
  }
  const float v = std::max(Speed, 0.0f) / kMphPerMetrePerSecond;
  const float reach = engine::Clamp(FollowStandstillGap + v * FollowTimeGap +
                                        v * v / (2.0f * std::max(FollowDeceleration, 0.5f)) + 5.0f,
                                    kLeadCastMin, kLeadCastMax);
  engine::RaycastHit hit;
  const engine::Collider* was = leadCollider_;
  if (physics->SphereCast(transform().Position(), kCastRadius, aimDirection_, hit, reach,
                          FollowHitLayers, engine::QueryTriggers::Ignore)) {
    LeadDistance = hit.distance;
    leadCollider_ = hit.collider;
    leadIsVehicle_ = hit.collider && InLayers(RayHitLayers, hit.collider->gameObject());
    const engine::RigidBody* body = hit.rigidBody ? hit.rigidBody : nullptr;
    leadAlong_ = body ? engine::Vec3::Dot(Flat(body->Velocity()), aimDirection_) : 0.0f;
    LeadSpeed = std::max(0.0f, leadAlong_);
    leadSeen_ = 0.0f;
  } else if (leadCollider_ && leadSeen_ < kLeadMemory) {
    // Lost from the cast for a moment (its line swings as the vehicle
    // steers): still there, by what it and this vehicle did since.
    leadSeen_ += time().deltaTime;
    LeadDistance = std::max(0.0f, LeadDistance - (v - leadAlong_) * time().deltaTime);
  } else {
    LeadDistance = -1.0f;
    leadCollider_ = nullptr;
    LeadSpeed = 0.0f;
    leadAlong_ = 0.0f;
  }
  if (leadCollider_ && leadCollider_ == was && LeadSpeed < 0.5f)
    leadStoppedSeconds_ += time().deltaTime;
  else
    leadStoppedSeconds_ = 0.0f;
}

bool NavAgentTest::OtherSideFree(const engine::Vec3& from, const engine::Vec3& along, float length,
                                 float seconds) const {
  const engine::PhysicsSystem* physics = world().GetSystem<engine::PhysicsSystem>();
  if (!physics) return false;
  const engine::Vec3 side = from - RightOf(along) * passOffset_;
  // Nothing beside it there now, and nothing ahead on that side for the whole pass.
  for (const engine::Collider* c : physics->OverlapSphere(side, kCastRadius + 1.5f, RayHitLayers,
                                                          engine::QueryTriggers::Ignore))
    if (!IsSelf(c)) return false;
  engine::RaycastHit hit;
  if (!physics->SphereCast(side, kCastRadius + 0.5f, along, hit, length + kOncomingSpeed * seconds, RayHitLayers,
                           engine::QueryTriggers::Ignore))
    return true;
  // What it sees there is clear of the pass if, at the speed it comes on
  // with (or stands at), it is still beyond the pass's end when that is done.
  const float coming = hit.rigidBody ? std::max(0.0f, -engine::Vec3::Dot(Flat(hit.rigidBody->Velocity()), along)) : 0.0f;
  return hit.distance > length + coming * seconds;
}

bool NavAgentTest::LaneBesideFree(const engine::Vec3& from, const engine::Vec3& along) const {
  const engine::PhysicsSystem* physics = world().GetSystem<engine::PhysicsSystem>();
  if (!physics) return true;
  // Its own lane, from a little behind it to well ahead of its nose...
  const engine::Vec3 home = from + RightOf(along) * LaneShift;
  const engine::Vec3 centre = home + along * 3.0f + engine::Vec3(0, 1, 0);
  for (const engine::Collider* c : physics->OverlapBox(centre, {HalfWidth + 0.6f, 1.0f, 7.0f},
                                                       engine::Quat::LookRotation(along), RayHitLayers,
                                                       engine::QueryTriggers::Ignore))
    if (!IsSelf(c)) return false;
  // ...and no slower vehicle ahead there nearer than it could stop behind.
  const float v = std::max(Speed, 0.0f) / kMphPerMetrePerSecond;
  engine::RaycastHit hit;
  if (!physics->SphereCast(home, kCastRadius, along, hit, kLeadCastMax, RayHitLayers, engine::QueryTriggers::Ignore))
    return true;
  const float ahead = hit.rigidBody ? std::max(0.0f, engine::Vec3::Dot(Flat(hit.rigidBody->Velocity()), along)) : 0.0f;
  const float closing = std::max(0.0f, v - ahead);
  return hit.distance > FollowStandstillGap + ahead * FollowTimeGap +
                            closing * closing / (2.0f * std::max(FollowDeceleration, 0.5f));
}

bool NavAgentTest::IsSelf(const engine::Collider* collider) const {
  return collider && SelfRigidbody && collider->AttachedRigidBody() == SelfRigidbody;
}

float NavAgentTest::StraightAhead(const engine::Vec3& from, const engine::Vec3& along) const {
  // The rest of this leg, then the route's waypoints on for as long as it runs straight on.
  float length = std::max(0.0f, engine::Vec3::Dot(Flat(legEnd_ - from), along));
  engine::Vec3 last = legEnd_;
  for (size_t k = static_cast<size_t>(std::max(CurPathId, 0)); k < GeneratedPaths.size() && length < 400.0f; ++k) {
    const engine::Vec3 step = Flat(GeneratedPaths[k] - last);
    const float l = step.Length();
    if (l < 1.0f) continue;
    if (engine::Vec3::Dot(step / l, along) < kStraightCos) break;
    length += l;
    last = GeneratedPaths[k];
  }
  return length;
}

void NavAgentTest::UpdateOvertaking(const engine::Vec3& from) {
  const float dt = time().deltaTime;
  engine::Vec3 along = hasLeg_ ? Flat(legEnd_ - legStart_) : engine::Vec3{};
  if (along.Length() < 1e-3f || OvertakeOffset <= 0.0f || WantToReverse) {
    Overtaking = false;
    LaneShift = engine::MoveTowards(LaneShift, 0.0f, kShiftRate * dt);
    return;
  }
  along = along.Normalized();
  const float v = std::max(Speed, 0.0f) / kMphPerMetrePerSecond;
  const float cruise = SafeMaxSpeed() / kMphPerMetrePerSecond;
  const engine::Vec3 onLeg = legStart_ + along * engine::Vec3::Dot(Flat(from - legStart_), along);

  if (!Overtaking) {
    LaneShift = engine::MoveTowards(LaneShift, 0.0f, kShiftRate * dt);
    const bool behindSlower = LeadDistance >= 0.0f && LeadSpeed < cruise - 3.0f &&
                              LeadDistance < FollowStandstillGap + LeadSpeed * FollowTimeGap + 15.0f;
    if (!behindSlower || WantToReverse || std::fabs(LaneShift) > 0.5f) return;
    // The pass: from behind it to its length past it, at the speed gained on it.
    const float gain = std::max(3.0f, (cruise - LeadSpeed) * 0.6f);
    const float seconds = (LeadDistance + kPastBy + 2.0f) / gain;
    if (seconds > kLongestPass) return;
    const float travel = (LeadSpeed + gain) * seconds;
    if (StraightAhead(from, along) < travel + 10.0f) return;
    // As far across as the street allows, up to the other lane's middle, and
    // no less than clears what it passes (a car in the lane, road works).
    float offset = OvertakeOffset;
    for (float ahead : {0.0f, travel * 0.5f, travel})
      offset = std::min(offset, RoomToSide(onLeg + along * ahead, along, -1.0f, OvertakeOffset + 1.0f) +
                                    kerbAllowance_ - kKerbMargin);
    if (offset < HalfWidth + kPassClearance) return;
    passOffset_ = offset;
    if (!OtherSideFree(from, along, travel + kPassMargin, seconds)) return;
    Overtaking = true;
    fallingBack_ = false;
    overtakeSeconds_ = 0.0f;
    passedSpeed_ = LeadSpeed;
    passedAt_ = from + along * LeadDistance;
    return;
  }

  // Passing: the passed vehicle's back moves on at the speed it had.
  overtakeSeconds_ += dt;
  passedAt_ += along * (passedSpeed_ * dt);
  // Something coming the other way on the side it passes on: give up and
  // drop back in behind a moving car. Passing one that stands (road works, a
  // car that waits), it carries on: what comes stops for it, as traffic does.
  const bool passingMover = passedSpeed_ > 1.0f;
  if (passingMover && !fallingBack_ && LeadDistance >= 0.0f && leadAlong_ < 2.0f &&
      LeadDistance < v * 3.0f + kPassMargin)
    fallingBack_ = true;
  if (passingMover && overtakeSeconds_ > kLongestPass * 1.5f) fallingBack_ = true;
  // Once across, something standing in the way on that side too: back into
  // its own lane as soon as it is clear, whatever it was passing.
  const float across = -engine::Vec3::Dot(Flat(from - onLeg), RightOf(along));
  if (across > passOffset_ - 1.0f && LeadDistance >= 0.0f && std::fabs(leadAlong_) < 0.5f &&
      LeadDistance < FollowStandstillGap + 10.0f)
    fallingBack_ = true;
  const bool past = engine::Vec3::Dot(Flat(from - passedAt_), along) > kPastBy;
  const float room =
      RoomToSide(onLeg, along, -1.0f, OvertakeOffset + std::fabs(kerbAllowance_) + 1.0f) + kerbAllowance_ - kKerbMargin;
  LaneShift = engine::MoveTowards(LaneShift, fallingBack_ ? LaneShift : std::min(passOffset_, room),
                                  kShiftRate * dt);
  if ((past || fallingBack_) && LaneBesideFree(from, along)) Overtaking = false;  // back in, at the shift rate
}

void NavAgentTest::UpdateRaycast() {
  const int n = AngleInc > 0.0f ? std::max(1, engine::CeilToInt(VisionAngle / AngleInc)) : 1;
  if (static_cast<int>(RaycastHitDistance.size()) != n) RaycastHitDistance.assign(static_cast<size_t>(n), -1.0f);
  if (CurRaycastId < 0 || CurRaycastId >= n) CurRaycastId = 0;
  engine::PhysicsSystem* physics = world().GetSystem<engine::PhysicsSystem>();
  if (physics) {
    const float angle = AngleInc * static_cast<float>(CurRaycastId) - VisionAngle / 2.0f;
    const engine::Vec3 direction = engine::Quat::AngleAxis(angle, engine::Vec3::Up()) * transform().Forward();
    engine::RaycastHit hit;
    const bool found = physics->SphereCast(transform().Position(), kCastRadius, direction, hit, kCastLength,
                                           RayHitLayers | FollowHitLayers, engine::QueryTriggers::Ignore);
    RaycastHitDistance[static_cast<size_t>(CurRaycastId)] = found ? hit.distance : -1.0f;
    if (rayColliders_.size() != RaycastHitDistance.size()) rayColliders_.assign(RaycastHitDistance.size(), nullptr);
    rayColliders_[static_cast<size_t>(CurRaycastId)] = found ? hit.collider : nullptr;
  }
  CurRaycastId = CurRaycastId + 1 >= n ? 0 : CurRaycastId + 1;
}

void NavAgentTest::CalculateAntiRoll() {
  // The travel values carry over from one axle to the next for a wheel in the air.
  float travel[2] = {0.0f, 0.0f};
  const std::vector<engine::WheelCollider*>* axles[2] = {&FrontWheels, &RearWheels};
  const engine::Vec3 up = transform().Up();
  for (const auto* axle : axles) {
    engine::WheelCollider* pair[2] = {(*axle)[0], (*axle)[1]};
    bool grounded[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
      engine::WheelHit hit;
      if (!pair[k] || !pair[k]->GetGroundHit(hit)) continue;
      grounded[k] = true;
      const float reach = pair[k]->SuspensionDistance();
      const float local = -pair[k]->transform().InverseTransformPoint(hit.point).y - pair[k]->Radius();
      travel[k] = reach > 0.0f ? local / reach : 0.0f;
    }
    const float force = (travel[0] - travel[1]) * 100.0f;
    if (!SelfRigidbody) continue;
    if (grounded[0]) SelfRigidbody->AddForceAtPosition(up * -force, pair[0]->transform().Position());
    if (grounded[1]) SelfRigidbody->AddForceAtPosition(up * force, pair[1]->transform().Position());
  }
}

// ---- per physics step -----------------------------------------------------------

namespace {

void SetStiffness(engine::WheelCollider& wheel, float forward, float sideways) {
  engine::WheelFrictionCurve f = wheel.ForwardFriction();
  f.stiffness = forward;
  wheel.SetForwardFriction(f);
  engine::WheelFrictionCurve s = wheel.SidewaysFriction();
  s.stiffness = sideways;
  wheel.SetSidewaysFriction(s);
}

}  // namespace

void NavAgentTest::FixedUpdate() {
  const float dt = time().fixedDeltaTime;
  Grounded = false;
  if (Slip <= 0.0f) Slip = 0.01f;
  for (engine::WheelCollider* wheel : FrontWheels) {
    if (!wheel) continue;
    wheel->SetMotorTorque(WantedRPM * 0.5f);
    wheel->SetBrakeTorque(IsHandbrakeActive ? 0.0f : InputBrake * ForceAmount);
    const float limit = SpeedPercentLimitSteer < 1.0f ? SpeedPercentLimitSteer : 0.0f;
    const float k = engine::Clamp((SpeedPercent - limit) / (1.0f - limit) - 1.0f, MaxSteerLimit, 1.0f);
    const float target = InputHorizontal * MaxSteer * k;
    wheel->SetSteerAngle(engine::MoveTowardsAngle(wheel->SteerAngle(), target, 50.0f * dt));
    SetStiffness(*wheel, ForwardStiffness / Slip, SidewaysStuffness / Slip);
  }
  for (engine::WheelCollider* wheel : RearWheels) {
    if (!wheel) continue;
    wheel->SetMotorTorque(WantedRPM);
    WantedRPM *= 1.0f - InputBrake;
    wheel->SetBrakeTorque(InputBrake * ForceAmount);
    if (IsHandbrakeActive)
      Slip += (3.0f - Slip) * engine::Clamp01(InputAcceleration * 0.9f);
    else
      Slip += (1.0f - Slip) * (Speed > 1.0f ? 0.002f : 0.02f);
    SetStiffness(*wheel, ForwardStiffness / Slip, SidewaysStuffness / Slip);
  }
  for (const auto* axle : {&FrontWheels, &RearWheels})
    for (engine::WheelCollider* wheel : *axle)
      if (wheel && wheel->IsGrounded()) Grounded = true;
  if (SelfRigidbody) {
    LastVelocity = SelfRigidbody->Velocity();
    LastAngularVelocity = SelfRigidbody->AngularVelocity();
    const engine::Vec3 p = SelfRigidbody->Position();
    if (hasLastPosition_) {
      const float dx = p.x - lastPosition_.x, dz = p.z - lastPosition_.z;
      DistanceDriven += std::sqrt(dx * dx + dz * dz);
    }
    lastPosition_ = p;
    hasLastPosition_ = true;
  }
}

// ---- contacts and damage ---------------------------------------------------------

void NavAgentTest::OnCollisionEnter(const engine::Collision& collision) {
  if (collision.gameObject && collision.gameObject->CompareTag(world::kWaterTag)) DamageAmount += kWaterDamage;
  // Every new contact counts, whatever else the vehicle is touching.
  OnCrash(collision);
  ++TotalWorldCollisions;
}

void NavAgentTest::OnCollisionExit(const engine::Collision& collision) {
  if (TotalWorldCollisions > 0) --TotalWorldCollisions;
}

void NavAgentTest::OnTriggerEnter(engine::Collider& other) {
  // Water is a trigger volume, not a surface: it is felt on entering it.
  if (other.gameObject().CompareTag(world::kWaterTag)) DamageAmount += kWaterDamage;
}

void NavAgentTest::OnCrash(const engine::Collision& collision) {
  if (!collision.gameObject || !InLayers(RayHitLayers, *collision.gameObject)) return;
  // A burst of contacts with one thing (a rammed car, a bike and its rider)
  // is one crash: only the first within the repeat time counts.
  const engine::Transform* root = collision.gameObject->transform().Root();
  const float now = world().time().time;
  std::erase_if(recentCrashes_, [&](const RecentCrash& c) { return now - c.time >= kCrashRepeatTime; });
  const bool repeat = std::any_of(recentCrashes_.begin(), recentCrashes_.end(),
                                  [&](const RecentCrash& c) { return c.root == root; });
  if (repeat) return;
  recentCrashes_.push_back({root, now});
  DamageAmount += engine::Clamp(collision.relativeVelocity.Length(), 30.0f, 75.0f);
  const float target = CachedMissionData ? CachedMissionData->TargetDamage : 0.0f;
  if (target > 0.0f && !smokeOn_ && DamageAmount / target > 0.8f) {
    smokeOn_ = true;
    if (SmokeParticles) {
      SmokeParticles->emissionEnabled = true;
      SmokeParticles->Play();
    }
  }
}
