/*
 * Assembles a scene for riding the catalogue vehicles by hand, with the components that steer the
 * camera and read the extra keys. Build lays down the map first, then fills the vehicle manager,
 * mounts riders, moves the vehicles to the spawn point and finally adds camera, keys and labels.
 * While the scene runs, both components reach the vehicles through VehicleManager::Instance: the
 * keys change vehicle state in Update, and the camera reads the active vehicle in LateUpdate,
 * after those changes.
 */
#include "content/vehicles/RideScene.h"

#include <cmath>

#include "content/maps/MapScenes.h"
#include "content/models/RiderModel.h"
#include "content/vehicles/VehicleCatalogue.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRoot.h"
#include "vehicles/BikeAnimation.h"
#include "vehicles/BikeControl.h"
#include "vehicles/Skidmarks.h"
#include "vehicles/VehicleHandler.h"
#include "vehicles/VehicleManager.h"
#include "world/MapContents.h"

namespace content {

using engine::Vec3;

namespace {
// Shared by SetMap, which writes it, and the scene's build callback, which reads it; map 0 if
// SetMap was not called.
int& SelectedMap() {
  static int map = 0;
  return map;
}
}  // namespace

void ChaseCamera::LateUpdate() {
  VehicleManager* vm = VehicleManager::Instance;
  VehicleData* v = vm ? vm->GetActiveVehicle() : nullptr;
  if (!v || !v->Camera3rdPersonTransform) return;
  const engine::Transform& target = *v->Camera3rdPersonTransform;
  const Vec3 at = target.Position();
  Vec3 heading = v->Container ? v->Container->transform().Forward() : Vec3::Forward();
  // Only the compass direction counts, so a wheelie or a slope does not swing the camera up or
  // down.
  heading.y = 0;
  // A vehicle pointing straight up or down has no flat direction left to normalise, so world
  // forward stands in.
  heading = heading.LengthSquared() > 1e-6f ? heading.Normalized() : Vec3::Forward();
  // With the default distances, a target at (0, 1, 0) heading +Z puts the camera at (0, 3, -5.5).
  const Vec3 wanted = at - heading * Distance + Vec3(0, Height, 0);
  // A jump of the target (the map's wrap-around, a respawn) moves the camera with it.
  if (placed_ && (at - lastTarget_).Length() > 50.0f) transform().SetPosition(transform().Position() + (at - lastTarget_));
  // Closes a share of the gap per frame: at 60 frames a second that is 6/60, a tenth. The clamp
  // stops a long frame from overshooting, and the first frame goes straight to the wanted spot.
  const float t = placed_ ? engine::Clamp01(time().deltaTime * 6.0f) : 1.0f;
  transform().SetPosition(Vec3::Lerp(transform().Position(), wanted, t));
  transform().LookAt(at + Vec3(0, 0.3f, 0));
  lastTarget_ = at;
  placed_ = true;
}

void RideKeys::Update() {
  auto* input = world().GetSystem<engine::InputSystem>();
  VehicleManager* vm = VehicleManager::Instance;
  if (!input || !vm) return;
  // Digit keys 1 to 9 select list indices 0 to 8; vehicles beyond the ninth have no key.
  for (int i = 0; i < static_cast<int>(vm->Vehicles.size()) && i < 9; ++i)
    if (input->GetKeyDown(static_cast<engine::KeyCode>(static_cast<int>(engine::KeyCode::Alpha1) + i))) vm->OnVehicleChanged(i);
  if (input->GetKeyDown(engine::KeyCode::Q)) vm->NextSiren();
  if (input->GetKeyDown(engine::KeyCode::R)) {
    VehicleData* v = vm->GetActiveVehicle();
    if (v && v->BikeScript) {
      // The rider climbs back on; a bike without one is simply stood up.
      if (v->BikeScript->SelfBikeAnimation)
        v->BikeScript->SelfBikeAnimation->Respawn();
      // Cleared for bikes with and without a rider animation, so neither stays marked as crashed.
      v->BikeScript->Crashed = false;
      // Lifted half a metre before being righted, to give the wheels room above the road.
      v->Container->transform().SetPosition(v->Container->transform().Position() + Vec3(0, 0.5f, 0));
      v->BikeScript->StandUpright();
    } else if (v && v->CarScript) {
      vm->FlipVehicle();
      vm->RepairVehicle();
    }
  }
}

// Ids other than 1 select map 0. Call this before the scene is built; a scene already built keeps
// its map.
void RideScene::SetMap(int mapId) { SelectedMap() = mapId == 1 ? 1 : 0; }

void RideScene::Register() {
  engine::World::RegisterScene("ride", [](engine::World& w) { Build(w, SelectedMap()); });
}

void RideScene::Build(engine::World& world, int mapId) {
  // Space for a wheelie: the keyboard's stand-in for the lean stick.
  if (auto* input = world.GetSystem<engine::InputSystem>()) {
    // The table is edited as a copy and handed back whole, so the bindings already present are
    // kept.
    std::vector<engine::AxisBinding> axes = input->AxisTable();
    axes.push_back(engine::AxisBinding::Keys("Lean_TouchInput", {}, {engine::KeyCode::Space}));
    for (const char* name : {"Vertical_TouchInput", "Horizontal_TouchInput"})
      if (!input->HasAxis(name)) axes.push_back(engine::AxisBinding::Keys(name, {}, {}));
    input->SetAxisTable(std::move(axes));
  }
  // The map comes first because its contents supply the spawn point used further down.
  engine::GameObject* map = MapScenes::Build(world, mapId);
  MapContents* contents = map->GetComponent<MapContents>();
  auto* vm = world.CreateObject("VehicleManager")->AddComponent<VehicleManager>();
  VehicleCatalogue::Build(world, *vm);
  // Each bike with its rider, and the street's tyre trails, as in the game.
  for (VehicleData& v : vm->Vehicles)
    if (v.BikeScript) RiderModel::MountOn(v.BikeScript->gameObject(), *v.BikeScript);
  world.CreateObject("Skidmarks")->AddComponent<Skidmarks>();
  const engine::Transform* spawn = contents ? contents->FreeplaySpawn : nullptr;
  // The vehicles all share one spot, which works because the catalogue leaves them inactive.
  // Without a spawn point they stay where the catalogue built them.
  for (VehicleData& v : vm->Vehicles) {
    if (!spawn) break;
    v.Container->transform().SetPositionAndRotation(spawn->Position() + Vec3(0, 0.3f, 0), spawn->Rotation());
  }
  if (!vm->Vehicles.empty()) vm->Vehicles.front().Container->SetActive(true);

  engine::GameObject* cam = world.CreateObject("ChaseCamera");
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->farClipPlane = 1500.0f;
  camera->fieldOfView = 60.0f;
  cam->AddComponent<engine::AudioListener>();
  cam->AddComponent<ChaseCamera>();
  world.CreateObject("RideKeys")->AddComponent<RideKeys>();

  engine::GameObject* rootObj = world.CreateObject("UI Root");
  // A negative result means there is no such layer, and the root then keeps its own. The labels
  // copy the root's layer either way.
  if (const int ui = engine::Layers::NameToLayer("UI"); ui >= 0) rootObj->SetLayer(ui);
  auto* root = rootObj->AddComponent<engine::UiRoot>();
  auto label = [&](const char* name, float fromTop) {
    engine::GameObject* o = world.CreateObject(name, &root->transform());
    o->SetLayer(rootObj->Layer());
    auto* l = o->AddComponent<engine::Label>("", 30.0f);
    l->SetSize(320, 40);
    l->SetScreenAnchor(engine::UiSide::Left, 0.0f, 24);
    l->SetScreenAnchor(engine::UiSide::Top, 1.0f, fromTop);
    l->shadow = true;
    return l;
  };
  // Offsets are measured down from the top edge: 42 units apart for labels 40 high, so the two
  // lines do not overlap.
  vm->IngameSpeedometerLabel = label("Speedometer", -18);
  vm->IngameTotalDriveDistanceLabel = label("Distance", -60);
}

}  // namespace content
