#include "game/autopilot/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "controls/ControlBindings.h"
#include "controls/InputManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavPath.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "traffic/NavAgentTest.h"
#include "vehicles/BikeControl.h"
#include "vehicles/VehicleManager.h"
#include "world/GameLayers.h"

using autopilot::MissionKind;
using engine::Vec3;

Autopilot* Autopilot::Instance = nullptr;

namespace {
// A free ride plans this far ahead and extends the tour when less is left.
constexpr float kTourLength = 800.0f;
constexpr float kTourRenew = 80.0f;
// A suspect that drove this far from the route's end gets a new route.
constexpr float kSuspectDrift = 15.0f;
constexpr float kSuspectDriftClose = 3.0f;
constexpr float kCloseIn = 35.0f;
// Seconds ahead of the suspect a ram aims.
constexpr float kRamLead = 0.4f;
// Side casts turn this far off the nose, degrees.
constexpr float kSideCastAngle = 20.0f;
// Game seconds between the siren's tone changes while it is on; in free ride
// it sounds for the last kFreeRideSirenOn seconds of every cycle; the camera
// angle changes this often in free ride.
constexpr float kSirenToneChange = 25.0f;
constexpr float kFreeRideSirenCycle = 120.0f;
constexpr float kFreeRideSirenOn = 40.0f;
constexpr float kCameraChange = 45.0f;
// The ahead casts either side of the centre one, metres.
constexpr float kCastSpread = 0.45f;
// Room kept between the route and a prop on the road (beyond the prop's own
// size), metres: half the bike's width and what its line wanders.
constexpr float kPropClearance = 1.1f;
// Props are looked for this far either side of the route, sampled this often.
constexpr float kPropSearch = 4.0f;
// A rider or goal this far from every lane is ridden to on the navigation mesh.
constexpr float kOffLanes = 30.0f;

const TrafficLaneManager::MapTrafficData kNoLanes;

// The kinds that keep a gap to the suspect along its trail.
bool Tails(MissionKind kind) {
  return kind == MissionKind::FollowFar || kind == MissionKind::FollowNear || kind == MissionKind::Escort;
}
// The trail route is renewed this often, seconds.
constexpr float kTailRefresh = 0.2f;
// Above the suspect's speed the bike may ride to close the gap, m/s, and its
// top speed whatever the suspect does (100 mph).
constexpr float kTailTopMargin = 8.0f;
constexpr float kTailTopSpeed = 44.0f;
// Something this near ahead, metres, for this long, seconds, with the bike
// standing: ride round it, this far to one side, metres, for this long.
constexpr float kBlockedAhead = 8.0f;
constexpr float kBlockedFor = 0.6f;
constexpr float kSidestep = 3.5f;
constexpr float kSidestepTime = 5.0f;
// Seconds of riding the sidestep eases out over, and back in over, at least
// these metres (standing, a car's length).
constexpr float kSidestepEase = 1.0f;
constexpr float kSidestepBack = 1.2f;
constexpr float kSidestepEaseMin = 4.0f;
constexpr float kSidestepBackMin = 14.0f;
// A vehicle this near ahead, metres, between the bike and the suspect,
// holding the bike this far below the speed the gap wants, m/s, for this
// long, seconds: the suspect went past it, and so does the bike.
constexpr float kPassAhead = 25.0f;
constexpr float kPassMargin = 3.0f;
constexpr float kPassAfter = 0.3f;
// A wall seen beyond this, metres, farther than this from the trail, metres,
// is none of a tail's concern yet.
constexpr float kWallBeyond = 25.0f;
constexpr float kWallOffTrail = 4.0f;
// The suspect this far to one side of the bike's line, metres, shows the side to pass on.
constexpr float kSuspectAside = 2.0f;
// More top speed per metre the bike is behind its gap, m/s.
constexpr float kTailCatchUp = 0.15f;
// Cars this near, metres, are watched for crossing the bike's way.
constexpr float kTrafficWatch = 150.0f;
// A car coming at the bike faster than this, m/s, this many seconds from
// meeting it, is stepped aside from.
constexpr float kOncoming = 3.0f;
constexpr float kOncomingTime = 3.0f;
// A car standing (below this, m/s) this far or more from the trail, metres,
// is ridden past; nearer than the squeeze room, slowly (m/s). The part of the
// trail measured against it runs this far past where the cast meets it.
constexpr float kStanding = 1.0f;
constexpr float kCarOffTrail = 1.2f;
constexpr float kSqueezeRoom = 3.0f;
constexpr float kSqueezeSpeed = 8.0f;
constexpr float kCarLength = 6.0f;
// A car farther than this, metres, from where it was a frame ago was placed afresh.
constexpr float kCarJump = 5.0f;

// Where the suspect's driver is heading from here: the corners left of its
// path to the current waypoint, then the waypoints after it.
std::vector<Vec3> SuspectWayAhead(const NavAgentTest& suspect) {
  std::vector<Vec3> ahead;
  if (suspect.HasReachedDestination || suspect.HasLostRoute) return ahead;
  if (suspect.Path)
    for (size_t k = static_cast<size_t>(std::max(0, suspect.CornerId)); k < suspect.Path->corners.size(); ++k)
      ahead.push_back(suspect.Path->corners[k]);
  for (size_t k = static_cast<size_t>(std::max(0, suspect.CurPathId + (suspect.Path ? 1 : 0)));
       k < suspect.GeneratedPaths.size(); ++k)
    ahead.push_back(suspect.GeneratedPaths[k]);
  return ahead;
}

// A line of the ride every half second when SR_AUTOPILOT_TRACE is set.
bool TraceOn() {
  static const bool on = std::getenv("SR_AUTOPILOT_TRACE") != nullptr;
  return on;
}

// Goals nearer than this are ridden to straight.
constexpr float kDirectRide = 35.0f;
// How far off the navigation mesh the rider or a goal may be (a pavement, a
// car park's edge) and still be snapped to it.
constexpr float kStreetSnap = 30.0f;
// A lane route detours when it takes the rider farther from the goal than
// this many times (plus the margin) the goal's distance now, or is this many
// times as long as the streets' path.
constexpr float kDetourReach = 1.2f;
constexpr float kDetourReachMargin = 10.0f;
constexpr float kDetourLength = 1.8f;

float PathLength(const std::vector<Vec3>& points) {
  float length = 0.0f;
  for (size_t i = 1; i < points.size(); ++i) length += autopilot::FlatDistance(points[i - 1], points[i]);
  return length;
}

// The path over the streets from `from` to `to` on the navigation mesh,
// from the rider's own position to the goal itself; false when either is
// off the mesh or no path joins them.
bool StreetPath(const engine::NavMesh& mesh, const Vec3& from, const Vec3& to, std::vector<Vec3>& points) {
  engine::NavHit start, end;
  engine::NavPath path;
  if (!mesh.FindNearestPoint(from, kStreetSnap, start) || !mesh.FindNearestPoint(to, kStreetSnap, end) ||
      !mesh.CalculatePath(start.position, end.position, path) || path.status == engine::NavPathStatus::Invalid ||
      path.corners.size() < 2)
    return false;
  points.clear();
  points.push_back(from);
  for (const Vec3& corner : path.corners)
    if (autopilot::FlatDistance(points.back(), corner) > 0.5f) points.push_back(corner);
  if (autopilot::FlatDistance(points.back(), to) > 0.5f) points.push_back(to);
  return points.size() >= 2;
}

bool LaneRouteDetours(const std::vector<Vec3>& lanes, const std::vector<Vec3>& street, const Vec3& from,
                      const Vec3& to) {
  const float gap = autopilot::FlatDistance(from, to);
  float farthest = 0.0f;
  for (const Vec3& p : lanes) farthest = std::max(farthest, autopilot::FlatDistance(p, to));
  return farthest > gap * kDetourReach + kDetourReachMargin || PathLength(lanes) > PathLength(street) * kDetourLength;
}
}  // namespace

namespace {
// m/s on a clear straight, boosting when this far below the speed wanted:
// against the clock to pickups and destinations about 72 mph; otherwise (a
// chase to ram, where the bike keeps the line it needs to hit; following;
// touring) about 63 mph.
constexpr float kRacingTopSpeed = 32.0f;
constexpr float kRacingBoostMargin = 4.0f;
constexpr float kTopSpeed = 28.0f;
constexpr float kBoostMargin = 6.0f;
// The police bikes: full lock fades above 30 mph (their steer angle's
// divisor), and a leaning bike follows the bars' arc only loosely.
autopilot::DriverTuning BikeTuning() {
  autopilot::DriverTuning t;
  t.steerFadeMph = 30.0f;
  t.steerGain = 2.0f;
  t.maxSpeed = kTopSpeed;
  t.boostMargin = kBoostMargin;
  return t;
}

// Behind a suspect the bike cannot wait long for a car that does not move
// off, nor push long against something it is stuck on: the suspect is
// getting away.
autopilot::DriverTuning TailTuning() {
  autopilot::DriverTuning t = BikeTuning();
  t.giveUpWaiting = 1.2f;
  t.stuckTime = 0.8f;
  // Aimed nearer, the line keeps to the suspect's round a corner instead of
  // cutting it into the kerb or the queue waiting in the side street.
  t.lookAheadPerSpeed = 0.4f;
  // The suspect takes a corner near twice as fast as the town ride does and
  // is gone by the time the bike is out of it: the bike leans harder too.
  t.lateralGrip = 8.5f;
  // The trail is the suspect's line in straight stretches: a lane change to
  // pass a car is a kink, read over a longer stretch as the swerve it was.
  t.bendWindow = 8.0f;
  return t;
}
}  // namespace

Autopilot::Autopilot() : driver_(BikeTuning()) {}

engine::LayerMask Autopilot::DefaultObstacleMask() {
  using L = world::GameLayers;
  engine::LayerMask mask = engine::kAllLayers;
  for (int layer : {L::kRoad, L::kPlayer, L::kBike, L::kWheel}) mask &= ~(engine::LayerMask{1} << layer);
  return mask;
}

void Autopilot::Awake() {
  if (!Instance) Instance = this;
}

void Autopilot::OnDestroy() {
  if (Engaged) Disengage();
  if (Instance == this) Instance = nullptr;
}

void Autopilot::RideFree(unsigned seed) {
  kind_ = MissionKind::FreeRide;
  seed_ = seed;
  needRoute_ = true;
}

void Autopilot::RideTo(const Vec3& destination, bool stopThere) {
  kind_ = MissionKind::DriveToDestination;
  goal_ = destination;
  stopAtGoal_ = stopThere;
  needRoute_ = true;
}

void Autopilot::CollectPickups(const std::vector<Vec3>& pickups) {
  if (kind_ == MissionKind::Collect && pickups.size() == pickups_.size() &&
      std::equal(pickups.begin(), pickups.end(), pickups_.begin(),
                 [](const Vec3& a, const Vec3& b) { return Vec3::Distance(a, b) < 0.01f; }))
    return;  // the same set as last frame: keep riding the route
  kind_ = MissionKind::Collect;
  pickups_ = pickups;
  needRoute_ = true;
}

void Autopilot::TrackSuspect(MissionKind kind, const Vec3& position, const Vec3& velocity,
                             const std::vector<Vec3>& ahead, const engine::RigidBody* body) {
  if (kind_ != kind) {
    needRoute_ = true;
    follow_.Reset();
  }
  kind_ = kind;
  suspectVelocity_ = velocity;
  suspectBody_ = body;
  if (Tails(kind)) {
    // Its trail is the route (RideTail).
    goal_ = position;
    follow_.Observe(position, velocity, ahead);
    return;
  }
  // Ramming aims where the suspect will be a moment from now.
  goal_ = kind == MissionKind::FollowDestroy ? position + velocity * kRamLead : position;
  const auto& route = driver_.RoutePoints();
  // Close in, the route is the straight line to it: keep it on the target.
  const bool close = Vec3::Distance(lastBikePosition_, position) < kCloseIn;
  const float drift = close ? kSuspectDriftClose : kSuspectDrift;
  if (route.empty() || autopilot::FlatDistance(route.back(), goal_) > drift) needRoute_ = true;
}

void Autopilot::SetLaneNetwork(const TrafficLaneManager::MapTrafficData* map) {
  map_ = map;
  mapGiven_ = true;
}

void Autopilot::SetVehicle(engine::Transform* body, engine::RigidBody* rigidbody) {
  body_ = body;
  rigidbody_ = rigidbody;
}

void Autopilot::Disengage() {
  Engaged = false;
  last_ = {};
  if (InputManager* input = InputManager::Instance) {
    input->SetAxis(kThrottleAxis, 0.0f);
    input->SetAxis(kSteerAxis, 0.0f);
    input->SetAxis(kLeanAxis, 0.0f);
  }
  if (auto* keys = world().GetSystem<engine::InputSystem>())
    for (engine::KeyCode key : heldKeys_) keys->ReleaseKey(key);
  heldKeys_.clear();
}

void Autopilot::ReadMission() {
  MissionManager* missions = MissionManager::Instance;
  if (!missions) return;
  if (missions->IsActiveFreeplay) {
    if (!freeRideStarted_) RideFree(seed_);
    freeRideStarted_ = true;
    return;
  }
  freeRideStarted_ = false;
  MissionData* mission = missions->IsActiveInMission ? missions->GetMissionData() : nullptr;
  if (!mission) return;
  using Types = MissionManager::MissionTypes;
  switch (mission->MissionType) {
    case Types::Collect: {
      std::vector<Vec3> left;
      for (const auto& item : mission->ActiveItems)
        if (engine::GameObject* go = item.Get(); go && go->ActiveInHierarchy()) left.push_back(go->transform().Position());
      CollectPickups(left);
      break;
    }
    case Types::DriveToDestination:
      if (kind_ != MissionKind::DriveToDestination || Vec3::Distance(goal_, mission->TargetLocation) > 0.01f)
        RideTo(mission->TargetLocation, false);  // reached some metres short: ridden into at speed
      break;
    default: {
      NavAgentTest* suspect = mission->ActiveAIVehicle.Get();
      if (!suspect) break;
      const Vec3 velocity = suspect->SelfRigidbody ? suspect->SelfRigidbody->Velocity() : Vec3::Zero();
      TrackSuspect(static_cast<MissionKind>(static_cast<int>(mission->MissionType)), suspect->transform().Position(),
                   velocity, SuspectWayAhead(*suspect), suspect->SelfRigidbody);
      if (TraceOn()) {
        char note[96];
        std::snprintf(note, sizeof note, " [suspect damage %.0f%s%s waypoint %d]", suspect->DamageAmount,
                      suspect->WantToReverse ? " reversing" : "", suspect->HasLostRoute ? " lost" : "",
                      suspect->CurPathId);
        traceNote_ = note;
      }
      break;
    }
  }
}

bool Autopilot::FindVehicle(engine::Transform*& body, engine::RigidBody*& rigidbody, bool& crashed) const {
  crashed = false;
  if (body_) {
    body = body_;
    rigidbody = rigidbody_;
    return true;
  }
  VehicleManager* vehicles = VehicleManager::Instance;
  VehicleData* active = vehicles ? vehicles->GetActiveVehicle() : nullptr;
  if (!active || !active->SelfRigidbody) return false;
  rigidbody = active->SelfRigidbody;
  body = &rigidbody->transform();
  crashed = active->BikeScript && active->BikeScript->Crashed;
  return true;
}

// A key that went down this frame and rides the bike: any but the menu's
// confirm and select keys (they do nothing in play) and the reserved keys
// (back, help, full screen), so a player working the menus — or a script
// confirming the next mission on its results — leaves the bike to it.
bool Autopilot::RidingKeyDown(const engine::InputSystem& in) const {
  std::vector<engine::KeyCode> menuKeys;
  if (const InputManager* input = InputManager::Instance)
    for (const ButtonMapping& m : input->ButtonMap)
      if (m.RefName == "btn_start" || m.RefName == "btn_select") {
        const auto& keys = m.KeysOf(InputManager::ButtonMapColumn::Keyboard);
        menuKeys.insert(menuKeys.end(), keys.begin(), keys.end());
      }
  for (int k = 1; k < engine::kKeyCodeCount; ++k) {
    const auto key = static_cast<engine::KeyCode>(k);
    if (!in.GetKeyDown(key) || ControlBindings::IsReservedKey(key)) continue;
    if (std::find(menuKeys.begin(), menuKeys.end(), key) == menuKeys.end()) return true;
  }
  return false;
}

bool Autopilot::PlayerTouchedControls() const {
  const auto* in = world().GetSystem<engine::InputSystem>();
  if (!in) return false;
  if (in->TouchCount() > 0) return true;
  // Its own boost and handbrake keys show as key presses for a frame or two.
  if (in->AnyKeyDown() && world().time().frameCount > keyPressFrame_ + 1 && RidingKeyDown(*in)) return true;
  for (int slot = 0; slot < in->JoystickSlotCount(); ++slot) {
    if (!in->IsJoystickConnected(slot)) continue;
    for (int a = 0; a < engine::kGamepadAxisCount; ++a)
      if (std::fabs(in->GetJoystickAxis(slot, static_cast<engine::GamepadAxis>(a))) > 0.3f) return true;
    for (int b = 0; b < engine::kGamepadButtonCount; ++b)
      if (in->GetJoystickButton(slot, static_cast<engine::GamepadButton>(b))) return true;
  }
  return false;
}

autopilot::Clearance Autopilot::CastAhead(const engine::Transform& body) const {
  autopilot::Clearance clear;
  const auto* physics = world().GetSystem<engine::PhysicsSystem>();
  if (!physics) return clear;
  const Vec3 forward = autopilot::Flat(body.Forward());
  if (forward.Length() < 1e-3f) return clear;
  const Vec3 nose = forward / forward.Length();
  // From just ahead of the front wheel, so the rider's own limbs are behind it.
  const Vec3 origin = body.Position() + Vec3::Up() * 0.7f + nose * 1.2f;
  // Riding faster than in town behind a suspect, the casts reach past the
  // stopping distance of that speed.
  const float top = driver_.TopSpeed();
  const float length =
      Tails(kind_) ? std::max(CastLength, top * top / (2.0f * driver_.Tuning().braking) + 2.0f * driver_.Tuning().stopGap)
                   : CastLength;
  const std::vector<Vec3> ahead = driver_.RouteAhead();
  squeezeAt_ = 1e30f;
  traceCars_.clear();
  struct Seen {
    float distance;
    bool still;  // no vehicle: it will not move off
    float along;  // m/s it moves along the bike's nose
  };
  auto cast = [&](float degrees, const Vec3& from) -> Seen {
    const Vec3 dir = engine::Quat::AngleAxis(degrees, Vec3::Up()) * nose;
    for (const engine::RaycastHit& hit : physics->RaycastAll(from, dir, length, ObstacleMask,
                                                               engine::QueryTriggers::Ignore)) {
      if (rigidbody_ && hit.rigidBody == rigidbody_) continue;
      // The suspect being tailed is the gap control's to keep off, unless it
      // stopped dead in front (a crash): then it is braked for and steered
      // round like any car.
      if (suspectBody_ && Tails(kind_) && !suspectInTheWay_ && hit.rigidBody == suspectBody_) continue;
      // Ground seen at a shallow angle (a ramp, a kerb) is no obstacle.
      if (hit.normal.y > 0.7f) continue;
      const int layer = hit.collider ? hit.collider->gameObject().Layer() : world::GameLayers::kDefault;
      const bool still = layer != world::GameLayers::kAI && layer != world::GameLayers::kDynamicAI;
      // A wall far down the nose where the trail bends away from it: the
      // suspect drove clear of it, and braking for it loses the suspect.
      if (Tails(kind_) && still && hit.distance > kWallBeyond &&
          autopilot::DistanceToRoute(driver_.RoutePoints(), hit.point) > kWallOffTrail)
        continue;
      // A car standing in the street that the trail goes by (the suspect
      // squeezed past it): the bike rides the trail past it too, slowly
      // where it is tight, instead of stopping nose to it.
      if (Tails(kind_) && !still && hit.collider && !(suspectInTheWay_ && hit.rigidBody == suspectBody_) &&
          MotionOf(hit.rigidBody).Length() < kStanding) {
        const engine::Bounds box = hit.collider->WorldBounds();
        const float off = box.valid ? autopilot::DistanceToBox(ahead, box.min, box.max, hit.distance + kCarLength)
                                    : 0.0f;
        if (TraceOn() && degrees == 0.0f)
          traceCars_ += " [" + hit.collider->gameObject().Name() + " off " + std::to_string(off) + "]";
        if (off > kCarOffTrail) {
          if (off < kSqueezeRoom) squeezeAt_ = std::min(squeezeAt_, hit.distance);
          continue;
        }
      }
      if (TraceOn() && degrees == 0.0f && hit.collider && hit.distance < clear.ahead)
        aheadSeen_ = hit.collider->gameObject().Name();
      return {hit.distance, still, still ? 0.0f : Vec3::Dot(MotionOf(hit.rigidBody), nose)};
    }
    return {1e30f, false, 0.0f};  // nothing within the cast: no limit from it
  };
  // Ahead, three casts across the bike's width: a cone is thinner than the
  // bike, and a single cast down the middle passes it.
  const Vec3 side{nose.z, 0.0f, -nose.x};
  for (float offset : {0.0f, -kCastSpread, kCastSpread}) {
    const Seen seen = cast(0.0f, origin + side * offset);
    if (seen.distance < clear.ahead) {
      clear.ahead = seen.distance;
      clear.aheadStill = seen.still;
      clear.aheadSpeed = seen.along;
    }
  }
  clear.left = cast(-kSideCastAngle, origin).distance;
  clear.right = cast(kSideCastAngle, origin).distance;
  return clear;
}

void Autopilot::WatchTraffic(const Vec3& position, float dt) {
  // Each car's motion is read from where it was a frame ago: far from the
  // bike a car is moved along its lane without a body's velocity.
  std::vector<std::pair<const engine::GameObject*, Vec3>> seen;
  traffic_.clear();
  trafficBodies_.clear();
  const TrafficLaneManager* traffic = TrafficLaneManager::Instance;
  if (!traffic || dt <= 0.0f) {
    carsSeen_.clear();
    return;
  }
  for (const TrafficLaneManager::CarData& car : traffic->CarObjects) {
    if (!car.VehicleObj || !car.VehicleObj->ActiveInHierarchy()) continue;
    if (car.VehicleRigidbody && car.VehicleRigidbody == suspectBody_) continue;
    const Vec3 at = car.VehicleObj->transform().Position();
    if (autopilot::FlatDistance(at, position) > kTrafficWatch) continue;
    seen.push_back({car.VehicleObj, at});
    const auto was = std::find_if(carsSeen_.begin(), carsSeen_.end(),
                                  [&](const auto& c) { return c.first == car.VehicleObj; });
    // A jump (a car placed afresh) is no motion.
    if (was != carsSeen_.end() && autopilot::FlatDistance(was->second, at) < kCarJump) {
      traffic_.push_back({at, autopilot::Flat(at - was->second) / dt});
      trafficBodies_.push_back(car.VehicleRigidbody);
    }
  }
  carsSeen_ = std::move(seen);
}

Vec3 Autopilot::MotionOf(const engine::RigidBody* body) const {
  if (!body) return Vec3::Zero();
  for (size_t k = 0; k < trafficBodies_.size(); ++k)
    if (trafficBodies_[k] == body) return traffic_[k].velocity;
  return autopilot::Flat(body->Velocity());
}

void Autopilot::TraceCrash(const autopilot::BikeState& bike) const {
  std::string line = "autopilot: crashed at (" + std::to_string(static_cast<int>(bike.position.x)) + ", " +
                     std::to_string(static_cast<int>(bike.position.z)) + "), beside:";
  if (const auto* physics = world().GetSystem<engine::PhysicsSystem>())
    for (const engine::Collider* c : physics->OverlapSphere(bike.position + Vec3::Up() * 0.7f, 4.0f, ObstacleMask,
                                                            engine::QueryTriggers::Ignore)) {
      if (rigidbody_ && c->AttachedRigidBody() == rigidbody_) continue;
      const Vec3 at = c->WorldBounds().Center() - bike.position;
      char seen[120];
      const Vec3 v = MotionOf(c->AttachedRigidBody());
      std::snprintf(seen, sizeof seen, " %s (%+.1f, %+.1f) moving (%+.1f, %+.1f)", c->gameObject().Name().c_str(),
                    at.x, at.z, v.x, v.z);
      line += seen;
    }
  engine::Log::Info(line);
}

std::vector<autopilot::Obstacle> Autopilot::PropsAlong(const std::vector<Vec3>& route) const {
  std::vector<autopilot::Obstacle> props;
  const auto* physics = world().GetSystem<engine::PhysicsSystem>();
  if (!physics || route.size() < 2) return props;
  const engine::LayerMask mask = engine::LayerMask{1} << world::GameLayers::kProps;
  std::vector<const engine::Collider*> seen;
  auto look = [&](const Vec3& at) {
    for (const engine::Collider* c :
         physics->OverlapSphere(at + Vec3::Up() * 0.5f, kPropSearch, mask, engine::QueryTriggers::Ignore)) {
      if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
      seen.push_back(c);
      const engine::Bounds b = c->WorldBounds();
      if (!b.valid) continue;
      const Vec3 extents = b.Extents();
      props.push_back({b.Center(), std::max(extents.x, extents.z)});
    }
  };
  look(route.front());
  for (size_t i = 1; i < route.size(); ++i) {
    const float length = autopilot::FlatDistance(route[i - 1], route[i]);
    const int pieces = std::max(1, static_cast<int>(std::ceil(length / kPropSearch)));
    for (int k = 1; k <= pieces; ++k)
      look(Vec3::LerpUnclamped(route[i - 1], route[i], static_cast<float>(k) / pieces));
  }
  return props;
}

void Autopilot::Replan(const Vec3& position, const Vec3& forward) {
  const TrafficLaneManager::MapTrafficData* map = mapGiven_ ? map_ : nullptr;
  if (!mapGiven_ && TrafficLaneManager::Instance) map = TrafficLaneManager::Instance->ActiveMapTrafficData;
  if (!map) map = &kNoLanes;
  // A city's lanes arrive while it loads: rebuild when the map or its lane count changed.
  size_t lanes = 0;
  for (const auto& road : map->RoadData) lanes += road.Lanes.size();
  if (!planner_ || map != plannedMap_ || lanes != plannedLanes_) {
    planner_ = std::make_unique<autopilot::LaneRoutePlanner>(*map);
    plannedMap_ = map;
    plannedLanes_ = lanes;
  }
  autopilot::Route route;
  switch (kind_) {
    case MissionKind::FreeRide:
      route = planner_->Wander(position, forward, kTourLength, seed_++);
      break;
    case MissionKind::Collect: {
      if (pickups_.empty()) {
        route.points = {position};
        break;
      }
      // The order by the ride over the streets: two pickups a short hop
      // apart may lie a block's tour from each other.
      auto* nav = world().GetSystem<engine::NavigationSystem>();
      autopilot::RideDistance streets;
      if (nav)
        streets = [&](const Vec3& from, const Vec3& to) {
          std::vector<Vec3> path;
          return StreetPath(nav->Active(), from, to, path) ? PathLength(path) : autopilot::FlatDistance(from, to);
        };
      const std::vector<int> order = autopilot::OrderPickups(position, pickups_, streets);
      route = planner_->Plan(position, forward, pickups_[order.front()]);
      if (order.size() > 1) nextPickup_ = pickups_[order[1]];
      break;
    }
    default:
      route = planner_->Plan(position, forward, goal_);
      break;
  }
  // The streets' own way on the navigation mesh, where the lanes serve the
  // goal badly: no lane way; lanes that pass far from the rider or a pickup
  // (streets the lanes do not cover); or a lane route that detours — it
  // strays far beyond the goal's distance (one-way streets leading round
  // several blocks, which a destination mission fails as riding away) or is
  // much longer than the streets' path; also the way to a suspect to ram.
  // A free ride tours the lanes, and a suspect that is only followed or
  // escorted is kept on the lanes it drives (the mesh's corner-cutting path
  // loses it there).
  const bool streetsServe = kind_ == MissionKind::Collect || kind_ == MissionKind::DriveToDestination ||
                            kind_ == MissionKind::FollowDestroy;
  if (streetsServe && route.points.size() >= 2) {
    const Vec3 to = route.points.back();
    // (A goal close by is ridden to straight, as the lane planner does.)
    const bool laneless = autopilot::FlatDistance(position, to) >= kDirectRide &&
                          (!route.onLanes || (kind_ == MissionKind::Collect && route.offLanes > kOffLanes));
    std::vector<Vec3> street;
    auto* nav = world().GetSystem<engine::NavigationSystem>();
    const bool haveStreet = (laneless || route.onLanes) && nav && StreetPath(nav->Active(), position, to, street);
    if (haveStreet && (laneless || LaneRouteDetours(route.points, street, position, to))) {
      route.points = std::move(street);
    } else if (laneless && route.onLanes) {
      // Neither: the straight line (goals lie on streets; a wall on the way
      // is met by backing out and a new try).
      route.points = {position, to};
    }
  }
  // A pickup is ridden through on the way to the one after it: the route
  // goes on over the streets, so the rider already brakes for the turn it
  // takes there (often straight back the way it came) instead of arriving
  // flat out and looping round.
  if (kind_ == MissionKind::Collect && pickups_.size() > 1 && route.points.size() >= 2) {
    const Vec3 pickup = route.points.back();
    std::vector<Vec3> onward;
    auto* nav = world().GetSystem<engine::NavigationSystem>();
    if (!nav || !StreetPath(nav->Active(), pickup, nextPickup_, onward)) onward = {pickup, nextPickup_};
    route.points.insert(route.points.end(), onward.begin() + 1, onward.end());
  }
  route.points = autopilot::SkirtObstacles(route.points, PropsAlong(route.points), kPropClearance);
  driver_.SetRoute(std::move(route.points));
  needRoute_ = false;
  ++routesPlanned_;
}

void Autopilot::RideTail(const autopilot::BikeState& bike, float dt) {
  tailRefresh_ -= dt;
  const bool fresh = needRoute_ || last_.replan;
  if (!fresh && tailRefresh_ > 0.0f) return;
  tailRefresh_ = kTailRefresh;
  std::vector<Vec3> route = follow_.Route(bike.position);
  if (!route.empty() && sidestepLeft_ > 0.0f) {
    // Eased out over a second's riding from where it began; once aside, the
    // route stays aside from the bike on (it is renewed from the bike's place).
    const float speed = std::max(0.0f, bike.speed);
    const bool easing = kSidestepTime - sidestepLeft_ < kSidestepEase;
    route = autopilot::SidestepRoute(route, sidestepSide_, kSidestep,
                                     easing ? std::max(kSidestepEaseMin, speed * kSidestepEase) : 0.0f,
                                     std::max(kSidestepBackMin, speed * kSidestepBack));
  }
  if (!route.empty()) {
    // After backing out or a crash the ride starts afresh; otherwise the
    // same ride goes on along a longer trail.
    if (fresh)
      driver_.SetRoute(std::move(route));
    else
      driver_.UpdateRoute(std::move(route));
    needRoute_ = false;
    return;
  }
  // Far from the trail (put down elsewhere after a crash): the lanes to the
  // suspect, renewed as it drives away from the route's end.
  const auto& points = driver_.RoutePoints();
  if (fresh || points.empty() || autopilot::FlatDistance(points.back(), goal_) > kSuspectDrift)
    Replan(bike.position, bike.forward);
}

void Autopilot::HoldButton(const char* logicalButton, bool down) {
  auto* keys = world().GetSystem<engine::InputSystem>();
  InputManager* input = InputManager::Instance;
  if (!keys || !input) return;
  for (engine::KeyCode key : input->GetButtonKeyNames(logicalButton)) {
    const auto held = std::find(heldKeys_.begin(), heldKeys_.end(), key);
    if (down && held == heldKeys_.end()) {
      keys->PressKey(key);
      heldKeys_.push_back(key);
      keyPressFrame_ = world().time().frameCount;
    } else if (!down && held != heldKeys_.end()) {
      keys->ReleaseKey(key);
      heldKeys_.erase(held);
      keyPressFrame_ = world().time().frameCount;
    }
  }
}

bool Autopilot::SirenWanted() const {
  switch (kind_) {
    case MissionKind::FollowDestroy:
    case MissionKind::FollowNear:
    case MissionKind::Escort:
    case MissionKind::DriveToDestination: return true;
    case MissionKind::FreeRide: return std::fmod(freeRideFor_, kFreeRideSirenCycle) >= kFreeRideSirenCycle - kFreeRideSirenOn;
    default: return false;  // tailing unseen; collecting
  }
}

void Autopilot::PressShortcuts(float dt) {
  // A key pressed last frame is let go before the next press.
  if (tapping_) {
    HoldButton(tapping_, false);
    tapping_ = nullptr;
    return;
  }
  auto tap = [&](const char* button) {
    HoldButton(button, true);
    tapping_ = button;
  };
  sirenToneFor_ += dt;
  if (kind_ == MissionKind::FreeRide) {
    freeRideFor_ += dt;
    cameraFor_ += dt;
  }
  VehicleManager* vehicles = VehicleManager::Instance;
  const VehicleData* vehicle = vehicles ? vehicles->GetActiveVehicle() : nullptr;
  if (vehicle && vehicles->HasActiveVehicleGotSiren()) {
    // Each press steps the siren on through its tones and then off.
    const bool on = vehicle->ActiveSirenType != VehicleManager::SirenTypes::None;
    if (on != SirenWanted() || (on && sirenToneFor_ >= kSirenToneChange)) {
      sirenToneFor_ = 0.0f;
      tap("btn_right");
      return;
    }
  }
  if (cameraFor_ >= kCameraChange) {
    cameraFor_ = 0.0f;
    tap("btn_top");
  }
}

void Autopilot::Apply(const autopilot::DriveCommand& cmd) {
  last_ = cmd;
  if (InputManager* input = InputManager::Instance) {
    input->SetAxis(kThrottleAxis, cmd.throttle);
    input->SetAxis(kSteerAxis, cmd.steer);
    input->SetAxis(kLeanAxis, cmd.lean);
  }
  HoldButton("right_bumper", cmd.boost > 0.5f);
  HoldButton("left_bumper", cmd.handbrake > 0.5f);
}

void Autopilot::Update() {
  if (!Engaged) return;
  // Hands off in the menus and the results: only a level in play is ridden.
  // Keys and taps there work the menus (a player picking the mission the
  // autopilot is to ride), so they do not take the bike from it.
  // Ingame on top: the level is in play (not still loading, asking for the
  // controls or paused under a menu), so the press that started it is past.
  if (ScreenManager* screens = ScreenManager::Instance;
      screens && (!screens->IsIngame() || !screens->IsScreenTopmost(ScreenType::Ingame))) {
    if (last_.throttle != 0.0f || last_.steer != 0.0f) Apply({});
    if (tapping_) HoldButton(tapping_, false);
    tapping_ = nullptr;
    return;
  }
  if (PlayerTouchedControls()) {
    engine::Log::Info("autopilot: the player took the controls");
    Disengage();
    return;
  }
  if (FollowMissions) ReadMission();
  engine::Transform* body = nullptr;
  engine::RigidBody* rigidbody = nullptr;
  bool crashed = false;
  if (!FindVehicle(body, rigidbody, crashed)) return;

  autopilot::BikeState bike;
  bike.position = body->Position();
  bike.forward = body->Forward();
  bike.crashed = crashed;
  lastBikePosition_ = bike.position;
  if (rigidbody) bike.speed = Vec3::Dot(rigidbody->Velocity(), bike.forward);

  // Back on the bike after a crash: the rider was put down somewhere else.
  if (wasCrashed_ && !crashed) needRoute_ = true;
  if (!wasCrashed_ && crashed && TraceOn()) TraceCrash(bike);
  wasCrashed_ = crashed;
  if (kind_ == MissionKind::FreeRide && driver_.RemainingDistance() < kTourRenew) needRoute_ = true;
  const float dt = world().time().deltaTime;
  driver_.SetTuning(Tails(kind_) ? TailTuning() : BikeTuning());
  if (Tails(kind_))
    RideTail(bike, dt);
  else if (needRoute_ || last_.replan)
    Replan(bike.position, bike.forward);

  const bool following = Tails(kind_) || kind_ == MissionKind::FollowDestroy;
  driver_.SetRideThrough(following || kind_ == MissionKind::FreeRide || kind_ == MissionKind::Collect ||
                         (kind_ == MissionKind::DriveToDestination && !stopAtGoal_));
  if (kind_ == MissionKind::Collect || kind_ == MissionKind::DriveToDestination)
    driver_.SetPace(kRacingTopSpeed, kRacingBoostMargin);
  else
    driver_.SetPace(kTopSpeed, kBoostMargin);
  driver_.SetSpeedCap(-1.0f);
  float gapSpeed = 1e30f;  // the speed that holds the gap, when tailing
  driver_.SetTopSpeed(-1.0f);
  if (Tails(kind_)) {
    WatchTraffic(bike.position, dt);
    // The mission measures the straight distance; so does the gap.
    const autopilot::GapBand band = autopilot::FollowBand(kind_);
    const float distance = Vec3::Distance(bike.position, goal_);
    gapSpeed = follow_.Speed(band, distance, bike.position);
    // A car about to cross the bike's way (at a junction) is let by: a
    // rider behind a suspect watches the side streets too.
    yieldSpeed_ = autopilot::CrossTrafficSpeed(driver_.RouteAhead(), bike.speed, traffic_, driver_.Tuning().braking);
    driver_.SetSpeedCap(std::min(gapSpeed, yieldSpeed_));
    suspectInTheWay_ = follow_.Closing(bike.position, bike.speed, driver_.Tuning().braking);
    // A suspect on an open road outruns the speed the driver keeps to in
    // town: ride as fast as it goes, and a little more to win back the gap.
    // Fallen far behind (held up by a wreck the suspect left), more still.
    const float behind = std::max(0.0f, follow_.GapAlong(bike.position) - band.target);
    driver_.SetTopSpeed(std::clamp(follow_.SuspectSpeed() + kTailTopMargin + kTailCatchUp * behind,
                                   driver_.Tuning().maxSpeed, kTailTopSpeed));
  }
  // Ramming: what the casts see close in is the target itself, and the
  // driver's backing out after a hit is what sets up the next one.
  const bool ramming = kind_ == MissionKind::FollowDestroy && Vec3::Distance(bike.position, goal_) < CastLength;
  const autopilot::Clearance clear = ramming ? autopilot::Clearance{} : CastAhead(*body);
  if (Tails(kind_) && squeezeAt_ < 1e29f) {
    // Through a gap beside a standing car: slowly, braking for it in time.
    const float squeeze = std::sqrt(kSqueezeSpeed * kSqueezeSpeed + 2.0f * driver_.Tuning().braking * squeezeAt_);
    driver_.SetSpeedCap(std::min(gapSpeed, std::min(yieldSpeed_, squeeze)));
  }
  autopilot::DriveCommand cmd = driver_.Update(bike, clear, dt);
  if (Tails(kind_)) {
    // Held up nose to something on the suspect's trail (a car it knocked
    // aside): the trail is ridden a lane's width to the freer side for a
    // while.
    const bool blocked = clear.ahead < kBlockedAhead && std::fabs(bike.speed) < 1.0f && !crashed;
    blockedFor_ = blocked ? blockedFor_ + dt : 0.0f;
    // Held up behind slower traffic the suspect got past: the bike must not
    // queue behind it while the suspect pulls away.
    const float passRange = std::max(kPassAhead, bike.speed * bike.speed / (2.0f * driver_.Tuning().braking) +
                                                     2.0f * driver_.Tuning().stopGap);
    const bool heldUp = !crashed && !suspectInTheWay_ && !clear.aheadStill && clear.ahead < passRange &&
                        clear.ahead < Vec3::Distance(bike.position, goal_) - driver_.Tuning().stopGap &&
                        driver_.TargetSpeed() < gapSpeed - kPassMargin;
    heldUpFor_ = heldUp ? heldUpFor_ + dt : 0.0f;
    // A car coming at the bike down its line (the suspect went by it on the
    // wrong side of the street, or swerved round it): out of its way in good
    // time, not braking to meet it.
    const float closingOn = std::max(1.0f, bike.speed - clear.aheadSpeed);
    const bool oncoming = !crashed && !clear.aheadStill && clear.aheadSpeed < -kOncoming &&
                          clear.ahead < closingOn * kOncomingTime;
    sidestepLeft_ = std::max(0.0f, sidestepLeft_ - dt);
    if ((blockedFor_ > kBlockedFor || heldUpFor_ > kPassAfter || oncoming) && sidestepLeft_ <= 0.0f) {
      const Vec3 toSuspect = autopilot::Flat(goal_ - bike.position);
      // The side the suspect is on went round it; else the freer side.
      const float across = bike.forward.z * toSuspect.x - bike.forward.x * toSuspect.z;
      sidestepSide_ = std::fabs(across) > kSuspectAside ? (across > 0.0f ? 1.0f : -1.0f)
                      : clear.right >= clear.left   ? 1.0f
                                                    : -1.0f;
      heldUpFor_ = 0.0f;
      sidestepLeft_ = kSidestepTime;
      blockedFor_ = 0.0f;
      tailRefresh_ = 0.0f;
    }
  }
  if (Tails(kind_) && !crashed &&
      follow_.BackOff(autopilot::FollowBand(kind_), Vec3::Distance(bike.position, goal_), bike.position, bike.forward)) {
    // The suspect backing up towards the bike (out of a crash): give it room, straight back.
    cmd.throttle = -1.0f;
    cmd.steer = 0.0f;
    cmd.boost = 0.0f;
  }
  Apply(cmd);
  if (!crashed || tapping_) PressShortcuts(dt);
  if (Tails(kind_) && TraceOn() && (traceIn_ -= dt) <= 0.0f) {
    traceIn_ = 0.5f;
    char line[200];
    std::snprintf(line, sizeof line,
                  "autopilot t=%.1f bike (%.0f, %.0f) %.1f m/s target %.1f bend %.1f yield %.0f ahead %.0f thr %.2f steer %.2f%s%s%s: ",
                  world().time().time, bike.position.x, bike.position.z, bike.speed, driver_.TargetSpeed(),
                  driver_.BendSpeed(), std::min(yieldSpeed_, 999.0f), std::min(clear.ahead, 999.0f), last_.throttle, last_.steer,
                  last_.boost > 0.5f ? " boost" : "", bike.crashed ? " crashed" : "",
                  driver_.Reversing() ? " reversing" : "");
    engine::Log::Info(line + follow_.Describe(autopilot::FollowBand(kind_), Vec3::Distance(bike.position, goal_),
                                              bike.position) + traceNote_ +
                      (clear.ahead < 100.0f ? " ahead: " + aheadSeen_ : std::string()) + traceCars_);
  }
}
