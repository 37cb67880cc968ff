/*
 * Builds a scene that shows one city map with its lane lines and a camera that flies over it. Each
 * update, key states become a FlyInput on the camera object, and the camera integrates that into
 * yaw, pitch and position, wrapping at the map edges. The chosen map id is process-wide state,
 * read when the registered scene is built, so it has to be set before then.
 */
#include "content/map_viewer/MapViewer.h"

#include <memory>

#include "content/map_viewer/LaneLines.h"
#include "content/maps/CityData.h"
#include "content/maps/MapScenes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/InputSystem.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "world/MapContents.h"

namespace content {
namespace {
int& SelectedMap() {
  static int map = 0;
  return map;
}
}  // namespace

void FreeCameraKeys::Update() {
  auto* input = world().GetSystem<engine::InputSystem>();
  auto* camera = GetComponent<FreeCamera>();
  if (!input || !camera) return;
  using engine::KeyCode;
  // Opposite keys held together cancel to 0, which the camera counts as no input.
  auto axis = [&](KeyCode plus, KeyCode minus) {
    return (input->GetKey(plus) ? 1.0f : 0.0f) - (input->GetKey(minus) ? 1.0f : 0.0f);
  };
  constexpr float kTurnDegreesPerSecond = 60.0f;
  camera->input.forward = axis(KeyCode::W, KeyCode::S);
  camera->input.right = axis(KeyCode::D, KeyCode::A);
  camera->input.up = axis(KeyCode::E, KeyCode::Q);
  camera->input.yaw = axis(KeyCode::RightArrow, KeyCode::LeftArrow) * kTurnDegreesPerSecond;
  camera->input.pitch = axis(KeyCode::DownArrow, KeyCode::UpArrow) * kTurnDegreesPerSecond;
  camera->input.boost = input->GetKey(KeyCode::LeftShift) || input->GetKey(KeyCode::RightShift);
}

void FreeCamera::Start() { transform().SetRotation(engine::Quat::Euler(pitchDegrees, yawDegrees, 0)); }

void FreeCamera::Update() {
  const float dt = time().unscaledDeltaTime;
  // Boost is not tested, so holding Shift alone does not stop the tour.
  const bool idle = input.forward == 0 && input.right == 0 && input.up == 0 && input.yaw == 0 && input.pitch == 0;
  idleSeconds_ = idle ? idleSeconds_ + dt : 0.0f;
  // The tour changes a copy; written into input, its values would count as steering and reset the
  // idle timer.
  FlyInput in = input;
  // At the default speed, 0.5 forward gives 30 m/s and 4 degrees per second closes a circle in 90
  // seconds.
  if (tourWhenIdle && idleSeconds_ > 3.0f) {
    in.forward = 0.5f;
    in.yaw = 4.0f;
  }
  yawDegrees += in.yaw * dt;
  // Stopping short of 90 degrees keeps the view from tipping over the vertical.
  pitchDegrees = engine::Clamp(pitchDegrees + in.pitch * dt, -89.0f, 89.0f);
  const engine::Quat r = engine::Quat::Euler(pitchDegrees, yawDegrees, 0);
  transform().SetRotation(r);
  const float v = speed * (in.boost ? 8.0f : 1.0f) * dt;
  // Forward flies level, so looking down does not dive into the ground.
  const engine::Vec3 flat = engine::Quat::Euler(0, yawDegrees, 0) * engine::Vec3::Forward();
  const engine::Vec3 right = engine::Quat::Euler(0, yawDegrees, 0) * engine::Vec3::Right();
  engine::Vec3 p = transform().Position() + flat * (in.forward * v) + right * (in.right * v) +
                   engine::Vec3::Up() * (in.up * v);
  if (p.y < 2.0f) p.y = 2.0f;
  // The city wraps; so does the viewer.
  const float half = kMapSize * 0.5f;
  // With half = 2248, x = 2250 becomes -2246. One shift is enough while a step stays shorter than
  // the map.
  if (p.x >= half) p.x -= 2 * half;
  if (p.x < -half) p.x += 2 * half;
  if (p.z >= half) p.z -= 2 * half;
  if (p.z < -half) p.z += 2 * half;
  transform().SetPosition(p);
  // High above the city the near plane moves out, so distant kerbs and lawns do not flicker.
  if (auto* camera = GetComponent<engine::Camera>()) camera->nearClipPlane = engine::Clamp(p.y * 0.05f, 0.3f, 60.0f);
}

// Any id other than 1 selects map 0.
void MapViewer::SetMap(int mapId) { SelectedMap() = mapId == 1 ? 1 : 0; }
int MapViewer::Map() { return SelectedMap(); }

engine::GameObject* MapViewer::Build(engine::World& world, int mapId) {
  engine::GameObject* map = MapScenes::Build(world, mapId);
  MapContents* contents = map->GetComponent<MapContents>();
  auto lines = std::make_shared<engine::Mesh>(LaneLines::Build(contents->TrafficData, 0.35f, 1.2f));
  auto material = std::make_shared<engine::Material>();
  material->name = "LaneLines";
  material->useVertexColors = true;
  material->lit = false;
  material->castsFog = false;
  engine::GameObject* linesObj = world.CreateObject("LaneLines", &map->transform());
  linesObj->AddComponent<engine::MeshRenderer>(lines, material);

  engine::GameObject* cam = world.CreateObject("ViewerCamera");
  const engine::Vec3 spawn = contents->FreeplaySpawn->Position();
  cam->transform().SetPosition(spawn + engine::Vec3(0, 180, -160));
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->farClipPlane = 5000.0f;
  // A starting value only: FreeCamera::Update replaces it from the height, for example 9 at 180 m.
  camera->nearClipPlane = 0.5f;
  auto* fly = cam->AddComponent<FreeCamera>();
  cam->AddComponent<FreeCameraKeys>();
  // Set on the component because Start and Update rebuild the rotation from its angles,
  // overwriting one set on the transform.
  fly->yawDegrees = contents->FreeplaySpawn->EulerAngles().y;
  return cam;
}

void MapViewer::Register() {
  // The selection is read inside the callback, so SetMap still takes effect after Register.
  engine::World::RegisterScene("map-viewer", [](engine::World& w) { Build(w, SelectedMap()); });
}

}  // namespace content
