/*
 * Turns swipes, arrow taps and menu navigation into calls of ChangeSelection, which sets the
 * highlighted index, a wanted scale per model, the camera's wanted position and the labels. Update
 * then eases models and camera towards those targets. A drag also shifts the camera target
 * directly, and needs OnDragStart, DragSelection and OnDragEnd in that order, because its offset
 * is measured from the position saved at the start. Browsing leaves the vehicle manager's active
 * vehicle alone until a confirm.
 */
#include "vehicles/BikeSelectionHandler.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "controls/InputManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Label.h"
#include "game/GameManager.h"
#include "game/MessagePopupManager.h"
#include "game/ScreenManager.h"
#include "persistence/SaveDataManager.h"
#include "vehicles/VehicleManager.h"

using engine::Vec3;

BikeSelectionHandler* BikeSelectionHandler::Instance = nullptr;

namespace {
// Models stand this far apart along the row; the camera slides by as much per bike.
constexpr float kSlot = 0.666f;

void SetLabel(engine::Label* label, const std::string& text) {
  if (label) label->SetText(text);
}

float ScreenWidthOf(engine::World& world) {
  if (auto* r = world.GetSystem<engine::RenderSystem>())
    if (r->FramebufferWidth() > 0) return static_cast<float>(r->FramebufferWidth());
  // A width above zero is needed here, since DragSelection divides by it.
  return 1280.0f;
}
}  // namespace

void BikeSelectionHandler::Awake() {
  if (!Instance) Instance = this;
  // Labels the screen's page did not hand over are found by their names.
  auto find = [&](engine::Label*& label, const char* name) {
    if (label) return;
    // Inactive objects are searched too, because the screen may still be switched off when this
    // runs.
    if (engine::GameObject* o = world().FindIncludingInactive(name)) label = o->GetComponent<engine::Label>();
  };
  find(BikeName, "BikeName");
  find(BikeDescription, "BikeDescription");
  find(SpeedStatLabel, "SpeedStatLabel");
  find(AccelerationStatLabel, "AccelerationStatLabel");
  find(HandlingStatLabel, "HandlingStatLabel");
  find(BikePriceLabelTouch, "BikePriceLabelTouch");
  find(BikePriceLabelController, "BikePriceLabelController");
  find(BikeBonusLabelTouch, "BikeBonusLabelTouch");
  find(BikeBonusLabelController, "BikeBonusLabelController");
  if (CameraTransform) WantedCamPos = CameraTransform->LocalPosition();
  WantedScales.clear();
  // An empty slot still gets an entry, so that WantedScales keeps the same indices as Vehicles.
  for (engine::Transform* v : Vehicles) WantedScales.push_back(v ? v->LocalScale() : Vec3::One());
  // The labels are read from the catalogue by index: a row that does not
  // match it would show the wrong bike's name, or none.
  if (VehicleManager::Instance && !Vehicles.empty() && Vehicles.size() != VehicleManager::Instance->Vehicles.size())
    engine::Log::Error("Bike selection: " + std::to_string(Vehicles.size()) + " models in the row but " +
                       std::to_string(VehicleManager::Instance->Vehicles.size()) +
                       " vehicles in the catalogue; labels follow the catalogue where they can");
}

void BikeSelectionHandler::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

bool BikeSelectionHandler::IsShown() const {
  return !ScreenManager::Instance || ScreenManager::Instance->IsScreenActive(ScreenType::BikeSelect);
}

void BikeSelectionHandler::Show() {
  shown_ = true;
  if (ShowroomCamera) ShowroomCamera->SetActive(true);
  // Each opening starts from the active vehicle, so a highlight that was never confirmed is
  // forgotten. The change of 0 below clamps the index and refreshes scales, camera target and
  // labels without a sound.
  ActiveSelectedID = VehicleManager::Instance ? VehicleManager::Instance->ActiveVehicleId : 0;
  ChangeSelection(0);
}

void BikeSelectionHandler::OnEnable() {
  if (IsShown()) Show();
}

void BikeSelectionHandler::OnDisable() {
  shown_ = false;
  if (ShowroomCamera) ShowroomCamera->SetActive(false);
}

void BikeSelectionHandler::ChangeSelection(int ChangeAmount) {
  const int count = static_cast<int>(Vehicles.size());
  // An empty row has nothing to highlight (the clamp range would be 0..-1).
  if (count == 0) return;
  // Vehicles may have been filled or changed since Awake, and the loop below writes one scale per
  // model.
  if (WantedScales.size() != Vehicles.size()) WantedScales.assign(Vehicles.size(), Vec3::One() * 0.15f);
  const int before = std::clamp(ActiveSelectedID, 0, count - 1);
  // Read before the index moves, because the loop below turns every model but the new highlight
  // back to -130 degrees. The index is clamped first, as the active vehicle's id may lie outside
  // the row.
  const Vec3 spin = Vehicles[static_cast<size_t>(before)] ? Vehicles[static_cast<size_t>(before)]->LocalEulerAngles()
                                                          : Vec3::Zero();
  ActiveSelectedID = std::clamp(ActiveSelectedID + ChangeAmount, 0, count - 1);
  if (SoundManager::Instance) {
    if (ChangeAmount > 0) SoundManager::Instance->PlaySound(SoundManager::SoundList::RightMove, 1, 1, false);
    else if (ChangeAmount < 0) SoundManager::Instance->PlaySound(SoundManager::SoundList::LeftMove, 1, 1, false);
  }
  for (int i = 0; i < count; ++i) {
    const size_t k = static_cast<size_t>(i);
    // With bike 2 of five highlighted (counting from 0), the scales become 0.15, 0.2, 0.3, 0.2,
    // 0.15.
    const float s = i == ActiveSelectedID ? 0.3f : std::abs(i - ActiveSelectedID) == 1 ? 0.2f : 0.15f;
    WantedScales[k] = Vec3::One() * s;
    if (!Vehicles[k]) continue;
    // The turntable spin carries on across models.
    Vehicles[k]->SetLocalEulerAngles(i == ActiveSelectedID ? spin : Vec3(0, -130, 0));
  }
  const Vec3 cam = CameraTransform ? CameraTransform->LocalPosition() : WantedCamPos;
  // Only x follows the selection: bike 2 puts the camera at 1.332. This also replaces any target a
  // drag has left between two slots.
  WantedCamPos = Vec3(static_cast<float>(ActiveSelectedID) * kSlot, cam.y, cam.z);

  const VehicleManager* vm = VehicleManager::Instance;
  // The row can be longer than the catalogue. Scales and camera target are already set by now, so
  // such a model can still be highlighted, but the labels keep their previous text.
  if (!vm || ActiveSelectedID >= static_cast<int>(vm->Vehicles.size())) return;
  const VehicleData& data = vm->Vehicles[static_cast<size_t>(ActiveSelectedID)];
  SetLabel(BikeName, data.BikeName + " [55FF00][" + data.SkinName + "][-]");
  SetLabel(BikeDescription, data.FunFact);
  SetLabel(SpeedStatLabel, "[b]" + data.SpeedRatingBars + "[/b] :speed:");
  SetLabel(AccelerationStatLabel, "[b]" + data.AccelerationRatingBars + "[/b] :acceleration:");
  SetLabel(HandlingStatLabel, "[b]" + data.HandlingRatingBars + "[/b] :handling:");
  SetLabel(BikePriceLabelTouch, "Play!");
  SetLabel(BikePriceLabelController, "Ride this bike");
  float miles = 0.0f;
  const SaveDataManager* saves = SaveDataManager::Instance;
  // The saved list may be shorter than the row; a bike without an entry shows 0 miles.
  if (saves && ActiveSelectedID < static_cast<int>(saves->PlayerVehicleData.size()))
    miles = saves->PlayerVehicleData[static_cast<size_t>(ActiveSelectedID)].MilesDriven;
  const std::string bonus = "+ Distance driven with bike: [FFFF00]" + engine::FormatNumber(miles, "F2") + " miles[-]\n";
  SetLabel(BikeBonusLabelTouch, bonus);
  SetLabel(BikeBonusLabelController, bonus);
}

void BikeSelectionHandler::HandleMenuInput(float Navigation, bool Confirm) {
  // A stick value of 0.4 rounds to 0 and moves nothing, while 0.6 moves one bike.
  const int n = engine::RoundToInt(Navigation);
  if (n != 0) ChangeSelection(n);
  if (Confirm && VehicleManager::Instance) VehicleManager::Instance->SelectActiveBike();
}

void BikeSelectionHandler::Update() {
  const bool shown = IsShown();
  // shown_ remembers the last state, so Show and OnDisable run once per change of screen.
  // OnDisable is called by hand because the component itself stays enabled when the screen goes
  // away.
  if (shown && !shown_) Show();
  if (!shown && shown_) OnDisable();
  if (!shown) return;
  if (GameManager::Instance && GameManager::Instance->IsBackscreenOpen) return;
  const bool blocked = MessagePopupManager::Instance && MessagePopupManager::Instance->isBlockingControllerInputs;
  if (!blocked && InputManager::Instance)
    HandleMenuInput(InputManager::Instance->GetMenuNavigation(), InputManager::Instance->GetMenuConfirm());
  // Unscaled time keeps the showroom moving at its own pace when game time is slowed or stopped.
  const float dt = time().unscaledDeltaTime;
  const size_t count = Vehicles.size();
  if (count > 0 && ActiveSelectedID >= 0 && ActiveSelectedID < static_cast<int>(count))
    if (engine::Transform* active = Vehicles[static_cast<size_t>(ActiveSelectedID)])
      active->SetLocalRotation(active->LocalRotation() * engine::Quat::Euler(0, 30.0f * dt, 0));
  // At 3 units per second, a step of one slot (0.666) takes about 0.22 seconds.
  if (CameraTransform) CameraTransform->SetLocalPosition(Vec3::MoveTowards(CameraTransform->LocalPosition(), WantedCamPos, 3.0f * dt));
  for (size_t i = 0; i < count && i < WantedScales.size(); ++i)
    if (Vehicles[i]) Vehicles[i]->SetLocalScale(Vec3::MoveTowards(Vehicles[i]->LocalScale(), WantedScales[i], 1.0f * dt));
}

void BikeSelectionHandler::OnDragStart() {
  // Starts from where the camera is now rather than from its target, so a drag begun during a
  // slide does not make it jump.
  CamOnDragStart = CameraTransform ? CameraTransform->LocalPosition() : WantedCamPos;
  CamDragAdjustment = 0.0f;
}

void BikeSelectionHandler::DragSelection(engine::Vec2 Delta) {
  if (WaitingForDragStop) return;
  // A leftward swipe raises the adjustment by 3 per screen width.
  CamDragAdjustment += Delta.x / (ScreenWidthOf(world()) / -3.0f);
  const int last = static_cast<int>(Vehicles.size()) - 1;
  // At either end the outward pull stops at 0.25, below the 0.5 that changes the bike, so the row
  // gives a little and then holds.
  if (ActiveSelectedID <= 0) CamDragAdjustment = std::max(CamDragAdjustment, -0.25f);
  if (ActiveSelectedID >= last) CamDragAdjustment = std::min(CamDragAdjustment, 0.25f);
  // The row runs along the showroom's x axis: "world right" of the row.
  WantedCamPos = CamOnDragStart + Vec3::Right() * CamDragAdjustment;
  // Half a unit is a sixth of the screen: at 1280 pixels wide, a leftward swipe of 214 gives about
  // 0.502 and moves one bike to the right.
  if (CamDragAdjustment > 0.5f || CamDragAdjustment <= -0.5f) {
    const int change = CamDragAdjustment > 0.5f ? 1 : -1;
    CamOnDragStart = WantedCamPos;
    CamDragAdjustment = 0.0f;
    ChangeSelection(change);
    // Blocks the rest of this swipe until OnDragEnd, so one swipe moves one bike however long it
    // is.
    WaitingForDragStop = true;
  }
}

void BikeSelectionHandler::OnDragEnd() {
  // A swipe that already changed the bike must not change it again on release. A shorter one, say
  // 0.3, still moves one bike here, and ChangeSelection brings the camera back to a slot.
  if (!WaitingForDragStop) {
    const float a = CamDragAdjustment;
    ChangeSelection(a > 1.5f ? 2 : a > 0 ? 1 : a > -1.5f ? -1 : -2);
  }
  CamDragAdjustment = 0.0f;
  WaitingForDragStop = false;
}
