// BikeSelectionHandler: runs the bike selection screen — the row of 3D bike
// models, the camera that slides along it, the labels about the highlighted
// bike — and takes swipes, taps on the arrow areas and controller input to
// browse; confirming makes the highlighted bike the active vehicle.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
class Label;
class Transform;
}  // namespace engine

class BikeSelectionHandler : public engine::Component {
 public:
  static BikeSelectionHandler* Instance;

  engine::Transform* CameraTransform = nullptr;
  int ActiveSelectedID = 0;  // indexes VehicleManager::Vehicles
  std::vector<engine::Transform*> Vehicles;
  std::vector<engine::Vec3> WantedScales;
  engine::Vec3 WantedCamPos;
  engine::Label* BikeName = nullptr;
  engine::Label* BikeDescription = nullptr;
  engine::Label* SpeedStatLabel = nullptr;
  engine::Label* AccelerationStatLabel = nullptr;
  engine::Label* HandlingStatLabel = nullptr;
  engine::Label* BikePriceLabelTouch = nullptr;
  engine::Label* BikePriceLabelController = nullptr;
  engine::Label* BikeBonusLabelTouch = nullptr;
  engine::Label* BikeBonusLabelController = nullptr;
  engine::Vec3 CamOnDragStart;
  float CamDragAdjustment = 0.0f;
  bool WaitingForDragStop = false;

  // The showroom's camera component, switched on while the screen is shown.
  engine::GameObject* ShowroomCamera = nullptr;

  void ChangeSelection(int ChangeAmount);
  // One frame of menu input: the navigation value (rounded to whole bikes)
  // and the confirm press. Update feeds it from the input manager.
  void HandleMenuInput(float Navigation, bool Confirm);
  void DragSelection(engine::Vec2 Delta);
  void OnDragStart();
  void OnDragEnd();

  // The screen counts as shown while the screen manager has the bike
  // selection screen up (always, in a scene without one). The handler lives
  // on a manager object that stays on, so it follows the screen itself.
  bool IsShown() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  void Show();
  bool shown_ = false;
};
