// Autopilot: rides the player's active vehicle like a player would, through
// the input manager's virtual axes only (throttle/brake, steering, lean) and
// the controller buttons a player presses for boost and handbrake. It never
// moves a body and never calls mission code: what it achieves, a player can.
//
// What it rides for is told from outside each frame — a destination, a set of
// pickups, a suspect to follow or ram — or it tours the city on the lanes in
// free ride. It plans on the active map's lane network, hands the route to
// its driver, and replans when the driver reports a wrong turn or when the
// goal has moved too far from the route's end.
//
// The player's hand on a riding control (a key, a touch, a controller) hands
// the bike back: the autopilot lets go of every input and stays off. It rides
// only while a level is in play with the HUD on top; the menus' own keys
// (confirm, select, back) never take the bike.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/input/KeyCode.h"
#include "engine/core/Math.h"
#include "game/autopilot/AutopilotDriver.h"
#include "game/autopilot/AutopilotGoals.h"
#include "game/autopilot/FollowController.h"
#include "game/autopilot/LaneRoutePlanner.h"
#include "traffic/TrafficLaneManager.h"

namespace engine {
class InputSystem;
class RigidBody;
class Transform;
}  // namespace engine

class Autopilot : public engine::Component {
 public:
  static Autopilot* Instance;

  Autopilot();

  // The virtual axes it writes (the on-screen controls' names).
  static constexpr const char* kThrottleAxis = "Vertical_TouchInput";
  static constexpr const char* kSteerAxis = "Horizontal_TouchInput";
  static constexpr const char* kLeanAxis = "Lean_TouchInput";

  bool Engaged = true;       // false once the player took over
  // Reads the running mission (or free ride) each frame and rides for it.
  // Off when a caller sets the goals itself.
  bool FollowMissions = true;
  float CastLength = 60.0f;  // metres of the forward casts: past the braking distance at full speed
  // What the casts look for: everything but the road and the player's own
  // bike, rider and wheels.
  engine::LayerMask ObstacleMask = DefaultObstacleMask();
  static engine::LayerMask DefaultObstacleMask();

  // ---- what to ride for (set by the mission reader, or by a caller) ----
  void RideFree(unsigned seed = 1);
  // Rides to `destination` and stops there, or (a mission's destination,
  // which counts as reached short of it) rides into it at speed.
  void RideTo(const engine::Vec3& destination, bool stopThere = true);
  void CollectPickups(const std::vector<engine::Vec3>& pickups);
  // Called every frame of a following or ramming mission; `ahead` is the way
  // the suspect means to go from here, when it shows it (may be empty).
  // `body` is the suspect's own body, which the forward casts then leave to
  // the gap control when tailing it.
  void TrackSuspect(autopilot::MissionKind kind, const engine::Vec3& position, const engine::Vec3& velocity,
                    const std::vector<engine::Vec3>& ahead = {}, const engine::RigidBody* body = nullptr);
  autopilot::MissionKind Kind() const { return kind_; }

  // The lane network to plan on; by default the traffic manager's active map.
  void SetLaneNetwork(const TrafficLaneManager::MapTrafficData* map);
  // The vehicle to ride; by default the vehicle manager's active vehicle.
  void SetVehicle(engine::Transform* body, engine::RigidBody* rigidbody);

  // Lets go of every input and stops for good (the player's hand).
  void Disengage();

  const autopilot::AutopilotDriver& Driver() const { return driver_; }
  const autopilot::FollowController& Follow() const { return follow_; }
  const autopilot::DriveCommand& LastCommand() const { return last_; }
  int RoutesPlanned() const { return routesPlanned_; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  void ReadMission();
  bool FindVehicle(engine::Transform*& body, engine::RigidBody*& rigidbody, bool& crashed) const;
  bool PlayerTouchedControls() const;
  bool RidingKeyDown(const engine::InputSystem& in) const;
  autopilot::Clearance CastAhead(const engine::Transform& body) const;
  // The traffic's cars near `position` and how they move, read from the
  // traffic manager's cars' places this frame and the last.
  void WatchTraffic(const engine::Vec3& position, float dt);
  // How a car (its body) moves, flat: as the traffic watch saw it, else its body's velocity.
  engine::Vec3 MotionOf(const engine::RigidBody* body) const;
  // What the bike is beside as it crashes, for the trace.
  void TraceCrash(const autopilot::BikeState& bike) const;
  void Replan(const engine::Vec3& position, const engine::Vec3& forward);
  // The props standing near a route (cones, barriers, benches), to skirt.
  std::vector<autopilot::Obstacle> PropsAlong(const std::vector<engine::Vec3>& route) const;
  // Tailing and escorting: the route along the suspect's trail and the speed that holds the gap.
  void RideTail(const autopilot::BikeState& bike, float dt);
  void Apply(const autopilot::DriveCommand& cmd);
  void HoldButton(const char* logicalButton, bool down);
  // The siren and the camera angle, pressed on their keys as a player does:
  // the siren on in a chase (its tone changed now and then), off when
  // tailing unseen or collecting; in free ride a stretch with the siren now
  // and then, and another camera angle once in a while.
  void PressShortcuts(float dt);
  bool SirenWanted() const;

  autopilot::MissionKind kind_ = autopilot::MissionKind::FreeRide;
  engine::Vec3 goal_;
  bool stopAtGoal_ = true;
  engine::Vec3 suspectVelocity_;
  std::vector<engine::Vec3> pickups_;
  engine::Vec3 nextPickup_;  // the one after the pickup ridden for
  unsigned seed_ = 1;
  bool freeRideStarted_ = false;
  bool wasCrashed_ = false;
  engine::Vec3 lastBikePosition_{1e9f, 0.0f, 1e9f};  // as of the last ridden frame
  bool needRoute_ = true;

  const TrafficLaneManager::MapTrafficData* map_ = nullptr;
  bool mapGiven_ = false;
  const TrafficLaneManager::MapTrafficData* plannedMap_ = nullptr;
  size_t plannedLanes_ = 0;
  std::unique_ptr<autopilot::LaneRoutePlanner> planner_;
  engine::Transform* body_ = nullptr;
  engine::RigidBody* rigidbody_ = nullptr;

  autopilot::AutopilotDriver driver_;
  autopilot::FollowController follow_;
  const engine::RigidBody* suspectBody_ = nullptr;
  bool suspectInTheWay_ = false;  // closing on the suspect too fast for the gap control
  float tailRefresh_ = 0.0f;  // seconds to the trail route's next renewal
  float blockedFor_ = 0.0f;   // seconds stood nose to something on the trail
  float sidestepLeft_ = 0.0f; // seconds left riding the trail to one side
  float sidestepSide_ = 0.0f; // +1 right, -1 left
  float traceIn_ = 0.0f;      // seconds to the next trace line (SR_AUTOPILOT_TRACE)
  std::string traceNote_;     // what the trace line says of the suspect
  std::vector<autopilot::Mover> traffic_;  // the cars near the bike this frame, tailing
  std::vector<const engine::RigidBody*> trafficBodies_;  // each one's body
  std::vector<std::pair<const engine::GameObject*, engine::Vec3>> carsSeen_;  // where each was last frame
  mutable float squeezeAt_ = 1e30f;  // metres to a standing car the trail passes close by
  mutable std::string traceCars_;    // the standing cars the casts met and how far off the trail, for the trace
  float yieldSpeed_ = 1e30f;  // the speed crossing traffic allows
  float heldUpFor_ = 0.0f;    // seconds held up behind slower traffic on the trail
  mutable std::string aheadSeen_;  // what the forward cast met, for the trace
  autopilot::DriveCommand last_;
  int routesPlanned_ = 0;
  std::vector<engine::KeyCode> heldKeys_;  // keys it holds down itself
  long keyPressFrame_ = -10;               // frame of its last key change
  const char* tapping_ = nullptr;          // a shortcut key pressed last frame, let go this one
  float sirenToneFor_ = 0.0f;              // game seconds since the siren's last press
  float cameraFor_ = 0.0f;                 // game seconds of free ride since the last camera press
  float freeRideFor_ = 0.0f;               // game seconds of free ride
};
