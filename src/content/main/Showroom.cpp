/*
 * Lays out a miniature row of vehicles for the selection screen and connects it to the selection
 * handler. DisplayModelOf has to run before Build: it flattens a vehicle's drawn parts under one
 * new root, and Build then moves such roots into the hall, shrinks them and records their
 * transforms in the handler. Turntables, lamps and models all take their x from index times kSlot,
 * so entry i of the list lines up with its own stand.
 */
#include "content/main/Showroom.h"

#include <string>

#include "content/models/ModelKit.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "vehicles/BikeSelectionHandler.h"

namespace content {

using engine::Color;
using engine::MeshBuilder;
using engine::Vec3;

namespace {
// Matches the handler's slot: the models stand this far apart along x.
constexpr float kSlot = 0.666f;

void Lamp(engine::GameObject& parent, const std::string& name, const Vec3& at, const Color& color, float intensity,
          float range) {
  engine::GameObject* o = ModelKit::Marker(parent, name, at);
  auto* light = o->AddComponent<engine::Light>();
  light->color = color;
  light->intensity = intensity;
  light->range = range;
  light->drawHalo = false;
}
}  // namespace

// Visits the renderers under the vehicle, inactive ones included, since a vehicle that is switched
// off must still yield its parts. Each shown part becomes a direct child of the new root, posed
// relative to the vehicle, so the vehicle's place in the world does not matter and the root can be
// moved and scaled as one piece.
engine::GameObject* Showroom::DisplayModelOf(engine::World& world, engine::GameObject& vehicle) {
  engine::GameObject* model = world.CreateObject(vehicle.Name() + " Display");
  engine::Transform& vt = vehicle.transform();
  for (engine::MeshRenderer* r : vehicle.GetComponentsInChildren<engine::MeshRenderer>(true)) {
    if (!r->mesh()) continue;
    engine::Transform& rt = r->transform();
    // Parts switched off on the vehicle itself (a lamp's lit lens) stay off;
    // the vehicle as a whole is off until ridden, which does not count.
    bool shown = true;
    // A part that is on itself but sits in a group that is off is left out too, because the walk
    // checks each parent below the vehicle.
    for (engine::Transform* t = &rt; t && t != &vt; t = t->Parent()) shown = shown && t->gameObject().ActiveSelf();
    if (!shown) continue;
    engine::GameObject* part = world.CreateObject(r->gameObject().Name(), &model->transform());
    part->transform().SetLocalPositionAndRotation(vt.InverseTransformPoint(rt.Position()),
                                                  engine::Quat::Inverse(vt.Rotation()) * rt.Rotation());
    Vec3 scale = Vec3::One();
    // The copy has none of the parents in between, so their scales are multiplied into its own: a
    // part at 0.5 inside a group at 2 gets 1. The vehicle's own scale stays out.
    for (engine::Transform* t = &rt; t && t != &vt; t = t->Parent()) scale = Vec3::Scale(scale, t->LocalScale());
    part->transform().SetLocalScale(scale);
    part->AddComponent<engine::MeshRenderer>(r->mesh(), r->sharedMaterial());
  }
  return model;
}

// Expects no null entries in `models`. They become children of the room and their root pose and
// scale are overwritten; an empty list still gives a hall with a camera and an empty row.
engine::GameObject* Showroom::Build(engine::World& world, BikeSelectionHandler& handler,
                                    const std::vector<engine::GameObject*>& models) {
  engine::GameObject* room = world.CreateObject("Showroom");
  room->transform().SetPosition(kOrigin);
  const float n = static_cast<float>(models.size());
  // The platform reaches 0.8 past the first and last stand. Four models give a length of 3 * 0.666
  // + 1.6 = 3.598 and a middle of 0.999, so it runs from -0.8 to 2.798, where the red and blue
  // lamps stand. The test for n > 0 keeps an empty row from getting a negative span.
  const float length = (n > 0 ? (n - 1) * kSlot : 0) + 1.6f;
  const float mid = (n > 0 ? (n - 1) * kSlot : 0) * 0.5f;
  const auto floor = ModelKit::Paint(Color::FromRgb(0x15171c));
  const auto deck = ModelKit::Paint(Color::FromRgb(0x6d737c));
  const auto rim = ModelKit::Glow(Color::FromRgb(0x2f6bff));
  const auto wall = ModelKit::Paint(Color::FromRgb(0x1b2233));
  const auto stripe = ModelKit::Paint(Color::FromRgb(0xf2d01e));
  const auto turntable = ModelKit::Paint(Color::FromRgb(0x30343b));
  // The hall: floor, the platform with a glowing edge, the backdrop.
  ModelKit::Part(*room, "Floor", MeshBuilder::Plane(length + 8, 8), floor, {mid, -0.06f, 0.5f});
  ModelKit::Part(*room, "Platform", MeshBuilder::Box({length, 0.06f, 0.9f}), deck, {mid, -0.03f, 0});
  ModelKit::Part(*room, "PlatformEdge", MeshBuilder::Box({length, 0.012f, 0.02f}), rim, {mid, -0.004f, -0.45f});
  ModelKit::Part(*room, "Backdrop", MeshBuilder::Box({length + 8, 2.4f, 0.05f}), wall, {mid, 1.1f, 1.0f});
  ModelKit::Part(*room, "BackdropStripe", MeshBuilder::Box({length + 8, 0.06f, 0.06f}), stripe, {mid, 0.55f, 0.97f});
  ModelKit::Part(*room, "BackdropGlow", MeshBuilder::Box({length + 8, 0.02f, 0.06f}), rim, {mid, 0.45f, 0.97f});
  // A turntable and a lamp for every bike; police colours at the ends.
  for (size_t i = 0; i < models.size(); ++i) {
    const float x = static_cast<float>(i) * kSlot;
    ModelKit::Part(*room, "Turntable " + std::to_string(i), MeshBuilder::Cylinder(0.27f, 0.02f, 32), turntable,
                   {x, 0.01f, 0});
    Lamp(*room, "Spot " + std::to_string(i), {x, 0.7f, -0.45f}, Color::FromRgb(0xfff4e0), 0.5f, 1.2f);
  }
  Lamp(*room, "PoliceRed", {-0.8f, 0.4f, 0.6f}, Color::FromRgb(0xff2020), 1.0f, 2.0f);
  Lamp(*room, "PoliceBlue", {length - 0.8f, 0.4f, 0.6f}, Color::FromRgb(0x2050ff), 1.0f, 2.0f);
  // The row, each model on its turntable.
  handler.Vehicles.clear();
  // The handler's list keeps the order of `models`, so an index means the same bike in both. The
  // height of 0.02 puts each model on top of its turntable.
  for (size_t i = 0; i < models.size(); ++i) {
    engine::GameObject* m = models[i];
    m->transform().SetParent(&room->transform(), false);
    m->transform().SetLocalPositionAndRotation({static_cast<float>(i) * kSlot, 0.02f, 0}, engine::Quat::Euler(0, -130, 0));
    m->transform().SetLocalScale(Vec3::One() * 0.15f);
    handler.Vehicles.push_back(&m->transform());
  }
  // The camera, looking a little down at the highlighted bike; on only while
  // the screen is shown, drawn over the city's camera.
  engine::GameObject* cam = world.CreateObject("ShowroomCamera", &room->transform());
  // Starts in front of the first bike, at x = 0. Tilted down 9 degrees from 1.9 away, the view
  // drops about 0.3, so it meets the row at a height of about 0.12.
  cam->transform().SetLocalPositionAndRotation({0, 0.42f, -1.9f}, engine::Quat::Euler(9, 0, 0));
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->fieldOfView = 40.0f;
  camera->nearClipPlane = 0.05f;
  camera->farClipPlane = 40.0f;
  camera->clear = engine::CameraClear::SolidColor;
  camera->backgroundColor = Color::FromRgb(0x0b0d12);
  camera->depth = 10.0f;
  cam->SetActive(false);
  handler.CameraTransform = &cam->transform();
  handler.ShowroomCamera = cam;
  return room;
}

}  // namespace content
