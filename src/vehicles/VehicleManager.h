// VehicleManager: owns the catalogue of the player's vehicles and knows which
// one is active. It switches the active vehicle (and saves the choice), keeps
// the speedometer, the distance counters and the top-speed record, remembers
// the active vehicle's velocities of the last physics step (so traffic cannot
// knock it about), flips and repairs it on request and drives its siren.
// GetActiveVehicle() is the one way to reach the player's vehicle.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
class Label;
class RigidBody;
class Transform;
}  // namespace engine
class BikeControl;
class SirenHandler;
class VehicleHandler;
struct VehicleData;  // below: it needs SirenTypes

class VehicleManager : public engine::Component {
 public:
  // Cycled in this order by NextSiren.
  enum class SirenTypes { None = 0, Stinger = 1, Wail = 2, Yelp = 3 };

  static VehicleManager* Instance;

  std::vector<VehicleData> Vehicles;  // the catalogue; a vehicle's id is its index
  int ActiveVehicleId = 0;
  float TotalDriveDistance = 0.0f;         // miles, all vehicles, saved
  float TotalDriveDistanceSession = 0.0f;  // miles since start, never saved
  engine::Label* IngameSpeedometerLabel = nullptr;
  engine::Label* IngameTotalDriveDistanceLabel = nullptr;
  float topSpeedRecord = 0.0f;  // mph
  engine::Vec3 LastVelocity;
  engine::Vec3 LastAngularVelocity;
  float DriveDistanceSinceLastFlush = 0.0f;
  int FramesSinceLastFlush = 0;

  // The active entry; null while the catalogue is empty.
  VehicleData* GetActiveVehicle();
  void LoadSavedVehicleSelection();
  void OnVehicleChanged(int NewVehicleId);
  void SelectActiveBike();
  void SaveDriveDistance();
  void UpdateSpeedLabel(float Speed);
  void UpdateDriveDistanceLabel(const std::string& Distance);
  void RestoreLastPlayerVelocities();
  void NextSiren();
  void ChangeSirenType(SirenTypes Type);
  bool IsActiveVehicleSirenOn();
  bool HasActiveVehicleGotSiren();
  void FlipVehicle();
  void RepairVehicle();

  // ---- for the state report and the HUD of car-type vehicles ----
  struct ActiveVehicleState {
    int Id = -1;  // -1: no vehicle
    std::string Name;
    engine::Vec3 Position;
    float SpeedMph = 0.0f;
    bool Crashed = false;
    SirenTypes Siren = SirenTypes::None;
  };
  ActiveVehicleState GetActiveVehicleState();
  // The active vehicle's speed in mph (0 with no vehicle).
  float ActiveVehicleSpeed();
  static const char* SirenTypeName(SirenTypes Type);
  // The speed label's text for a speed: "57 mph".
  static std::string SpeedLabelText(float Speed);

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kUpdate | kFixedUpdate; }
};

// One catalogue entry of the player's vehicles (all scene data).
struct VehicleData {
  std::string BikeName;
  std::string SpeedRatingBars;
  std::string AccelerationRatingBars;
  std::string HandlingRatingBars;
  std::string SkinName;
  std::string FunFact;
  engine::GameObject* Container = nullptr;  // only the active vehicle's is active
  VehicleHandler* CarScript = nullptr;      // set on car-type vehicles
  BikeControl* BikeScript = nullptr;        // set on motorbikes
  SirenHandler* Siren = nullptr;
  engine::RigidBody* SelfRigidbody = nullptr;
  engine::Transform* Camera3rdPersonTransform = nullptr;
  engine::Transform* Camera1stPersonTransform_Bike = nullptr;
  engine::Transform* Camera1stPersonTransform_Player = nullptr;
  VehicleManager::SirenTypes ActiveSirenType = VehicleManager::SirenTypes::None;
};
