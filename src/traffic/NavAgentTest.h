// NavAgentTest: the driver of a mission's AI vehicle (the suspect the player
// follows, rams or escorts). It follows a fixed list of waypoints over the
// navigation mesh, turns the route into steering, throttle and brake, avoids
// obstacles with a fan of sphere casts (one cast per frame), reverses out
// when stuck, and drives its wheel colliders with those inputs. The mission
// reads HasReachedDestination and DamageAmount from it every frame.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/nav/NavPath.h"

namespace engine {
class MeshRenderer;
class ParticleSystem;
class RigidBody;
class Transform;
class WheelCollider;
}  // namespace engine
struct MissionData;

class NavAgentTest : public engine::Component {
 public:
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
  void OnCrash();

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnCollisionExit(const engine::Collision& collision) override;
  unsigned Phases() const override { return kUpdate | kFixedUpdate; }
};
