// Main scene part: the input manager's button table, the main camera with
// its sky, water detector and underwater overlay, and the on-screen touch
// controls (joystick and drive buttons, tilt drive buttons).
//
// The touch controls go into the Ingame screen's containers
// "ButtonControlsContainer" (joystick method) and "TiltControlsContainer"
// (tilt method), found by name once the screens are built. A container the
// screen has already filled with its own drive controls is left as it is.
// When no screen provides them, the controls keep containers of their own
// under the "ControlsOverlay" UI root (which also holds the underwater
// overlay), so the game can still be ridden by touch.
#include <cmath>
#include <memory>

#include "content/main/ScenePart.h"
#include "controls/CameraManager.h"
#include "controls/ControlBindings.h"
#include "controls/InputManager.h"
#include "controls/TouchJoystick.h"
#include "controls/VehicleAccelButtonHandler.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiRoot.h"
#include "game/GameManager.h"
#include "vehicles/WaterDetectionHandler.h"
#include "world/GameLayers.h"

namespace content {

namespace {

using engine::GameObject;
using engine::UiSide;

constexpr float kSkyRadius = 900.0f;  // inside the camera's far plane

// A dome seen from inside, coloured by the camera's gradient, that moves with the camera.
GameObject* MakeSky(engine::World& world, const engine::SkyGradient& gradient) {
  auto mesh = std::make_shared<engine::Mesh>(engine::MeshBuilder::Sphere(kSkyRadius, 32, 32));
  mesh->colors.resize(mesh->positions.size());
  for (size_t i = 0; i < mesh->positions.size(); ++i)
    mesh->colors[i] = gradient.Sample(mesh->positions[i].y / kSkyRadius);
  auto material = std::make_shared<engine::Material>();
  material->name = "Sky";
  material->useVertexColors = true;
  material->lit = false;
  material->castsFog = false;
  material->doubleSided = true;
  material->background = true;
  GameObject* sky = world.CreateObject("Skybox");
  sky->AddComponent<engine::MeshRenderer>(mesh, material);
  return sky;
}

engine::Sprite* AddSprite(engine::World& world, const char* name, GameObject* parent, const char* picture,
                          float size, engine::Color color) {
  GameObject* go = world.CreateObject(name, parent ? &parent->transform() : nullptr);
  auto* sprite = go->AddComponent<engine::Sprite>(picture);
  sprite->SetSize(size, size);
  sprite->SetColor(color);
  return sprite;
}

// Places a widget with its centre `x`, `y` units in from a screen corner
// (right/top when the value is negative), so it follows any window shape.
void PinToCorner(engine::Widget* w, float x, float y) {
  const float half = w->Width() * 0.5f;
  if (x >= 0)
    w->SetScreenAnchor(UiSide::Left, 0.0f, x - half);
  else
    w->SetScreenAnchor(UiSide::Right, 1.0f, x + half);
  const float halfH = w->Height() * 0.5f;
  if (y >= 0)
    w->SetScreenAnchor(UiSide::Bottom, 0.0f, y - halfH);
  else
    w->SetScreenAnchor(UiSide::Top, 1.0f, y + halfH);
}

// A round button with an arrow turned `degrees` from pointing up.
void AddDriveButton(engine::World& world, GameObject* parent, const char* name, float degrees,
                    VehicleAccelButtonHandler::Type type, float x, float y) {
  engine::Sprite* s = AddSprite(world, name, parent, "circle", 110.0f, engine::Color{1, 1, 1, 0.35f});
  s->interactive = true;
  s->SetDepth(20);
  PinToCorner(s, x, y);
  s->gameObject().AddComponent<engine::Button>();
  s->gameObject().AddComponent<VehicleAccelButtonHandler>()->ButtonType = type;
  engine::Sprite* icon = AddSprite(world, "Icon", &s->gameObject(), "arrow", 56.0f, engine::Color{1, 1, 1, 0.85f});
  icon->SetDepth(21);
  icon->transform().SetLocalEulerAngles({0.0f, 0.0f, degrees});
}

void BuildJoystick(engine::World& world, GameObject* parent) {
  // The touch area is larger than the ring and invisible, so a thumb that
  // lands beside the stick still takes it.
  GameObject* area = world.CreateObject("TouchJoystick", &parent->transform());
  auto* zone = area->AddComponent<engine::Widget>(220.0f, 220.0f);
  zone->interactive = true;
  zone->hitWhenTransparent = true;
  zone->SetAlpha(0.0f);
  zone->SetDepth(20);
  PinToCorner(zone, 170.0f, 170.0f);
  // Children of the touch area draw on their own; the area itself stays invisible.
  engine::Sprite* ring = AddSprite(world, "JoystickRing", area, "ring", 130.0f, engine::Color{1, 1, 1, 0.5f});
  ring->SetDepth(21);
  engine::Sprite* knob = AddSprite(world, "JoystickKnob", area, "circle", 64.0f, engine::Color{1, 1, 1, 0.8f});
  knob->SetDepth(22);
  auto* stick = area->AddComponent<TouchJoystick>();
  stick->JoystickObject = &knob->gameObject();
}

void BuildButtonControls(engine::World& world, GameObject* container) {
  using T = VehicleAccelButtonHandler::Type;
  BuildJoystick(world, container);
  // Throttle above brake on the right; lean forward and back beside them
  // (the arrows lean the way the bike tips).
  AddDriveButton(world, container, "AccelerateButton", 0.0f, T::Accelerator, -100.0f, 230.0f);
  AddDriveButton(world, container, "BrakeButton", 180.0f, T::Break, -100.0f, 100.0f);
  AddDriveButton(world, container, "LeanForwardButton", -45.0f, T::LeanForward, -230.0f, 100.0f);
  AddDriveButton(world, container, "LeanBackButton", 45.0f, T::LeanBackward, -230.0f, 230.0f);
}

void BuildTiltControls(engine::World& world, GameObject* container) {
  using T = VehicleAccelButtonHandler::Type;
  AddDriveButton(world, container, "TiltAccelerateButton", 0.0f, T::Accelerator, -100.0f, 170.0f);
  AddDriveButton(world, container, "TiltBrakeButton", 180.0f, T::Break, 100.0f, 170.0f);
}

GameObject* MakeUnderwaterOverlay(engine::World& world, GameObject* parent) {
  GameObject* go = world.CreateObject("UnderwaterOverlay", &parent->transform());
  auto* tint = go->AddComponent<engine::Sprite>("white");
  tint->SetColor(engine::Color::FromRgb(0x0E4A6B, 0.55f));
  tint->SetAnchors(nullptr, 0, 0, 0, 0);
  tint->SetDepth(-100);  // under the HUD
  go->SetActive(false);
  return go;
}

// The UI root the controls use when no screen is there to hold them.
GameObject* ControlsRoot(engine::World& world) {
  if (GameObject* root = world.FindIncludingInactive("ControlsOverlay")) return root;
  GameObject* root = world.CreateObject("ControlsOverlay");
  root->AddComponent<engine::UiRoot>()->sortOrder = 5;
  return root;
}

}  // namespace

void BuildControls(engine::World& world, const MainSceneManagers& managers) {
  managers.Input->ButtonMap = ControlBindings::DefaultButtonMap();

  // The main camera, with the water detector the underwater overlay reads
  // and the ears of the mix: the bike's engine and siren are 3D sources
  // heard from the camera.
  GameObject* camObject = world.CreateObject("MainCamera");
  camObject->transform().SetPosition({0.0f, 12.0f, -20.0f});
  camObject->transform().SetRotation(engine::Quat::Euler(20.0f, 0.0f, 0.0f));
  auto* camera = camObject->AddComponent<engine::Camera>();
  camera->farClipPlane = 1000.0f;
  camObject->AddComponent<engine::RigidBody>()->SetKinematic(true);
  auto* probe = camObject->AddComponent<engine::SphereCollider>(0.2f);
  probe->SetTrigger(true);
  camObject->AddComponent<WaterDetectionHandler>();
  camObject->AddComponent<engine::AudioListener>();

  CameraManager* cams = managers.Camera;
  cams->MainCamera = camera;
  cams->SkyboxTransform = &MakeSky(world, camera->sky)->transform();
  // The dome's horizon is the fog's colour, so the city past the fog's end
  // need not be drawn at all.
  if (auto* render = world.GetSystem<engine::RenderSystem>())
    if (render->settings().fogColor == camera->sky.horizon) render->settings().cullBeyondFogEnd = true;
  // The first-person view sits in the rider's head, so it leaves out the
  // rider's own layer; the third-person views draw everything.
  cams->ThirdPersonLayerMask = engine::kAllLayers;
  cams->FirstPersonLayerMask = engine::kAllLayers & ~engine::Layers::Bit(world::GameLayers::kPlayer);
  cams->ObstacleLayerMask = engine::Layers::Bit(world::GameLayers::kBuildings) |
                            engine::Layers::Bit(world::GameLayers::kProps) |
                            engine::Layers::Bit(world::GameLayers::kDefault);
  cams->UnderwaterUIOverlay = MakeUnderwaterOverlay(world, ControlsRoot(world));
}

void AttachTouchControls(engine::World& world, const MainSceneManagers& managers) {
  GameObject* buttons = world.FindIncludingInactive("ButtonControlsContainer");
  GameObject* tilt = world.FindIncludingInactive("TiltControlsContainer");
  GameObject* root = ControlsRoot(world);
  if (!buttons) buttons = world.CreateObject("ButtonControlsContainer", &root->transform());
  if (!tilt) {
    tilt = world.CreateObject("TiltControlsContainer", &root->transform());
    tilt->SetActive(false);
  }
  auto authored = [](GameObject* container) {
    return container->GetComponentInChildren<VehicleAccelButtonHandler>(true) ||
           container->GetComponentInChildren<TouchJoystick>(true);
  };
  if (!authored(buttons)) BuildButtonControls(world, buttons);
  if (!authored(tilt)) BuildTiltControls(world, tilt);
  if (GameManager* game = managers.Game) {
    if (!game->ButtonControlsContainer) game->ButtonControlsContainer = buttons;
    if (!game->TiltControlsContainer) game->TiltControlsContainer = tilt;
  }
}

}  // namespace content
