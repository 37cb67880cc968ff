/*
 * Holds the numbers and texts of the player's vehicles and turns them into objects in a world.
 * Build makes the bikes in list order through BuildBike, wraps them with EntryFor, then adds the
 * police car, which is put together in code from a traffic model. The resulting VehicleData
 * records point at objects living in the world, so they are of use only while that world exists. A
 * bike's record carries a BikeScript and the car's a CarScript, which is how callers tell them
 * apart.
 */
#include "content/vehicles/VehicleCatalogue.h"

#include "content/models/ModelKit.h"
#include "content/models/TrafficCarModels.h"
#include "content/sounds/SoundBank.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "vehicles/VehicleHandler.h"
#include "vehicles/kit/CarController.h"
#include "vehicles/kit/CarDamage.h"
#include "vehicles/kit/CarEngineAudio.h"
#include "vehicles/kit/CarStandardInput.h"
#include "world/GameLayers.h"
#include "vehicles/BikeControl.h"
#include "vehicles/SirenHandler.h"
#include "vehicles/VehicleManager.h"

namespace content {

using Style = PoliceBikeModels::Style;

namespace {

// Builds a tuning from the numbers that differ between bikes; fields not set here, such as
// brakePower and the gear change speeds, keep the BikeTuning defaults. The arguments are
// positional and mostly floats, so a swapped pair compiles without complaint: traction comes
// before stiffness at the end.
BikeTuning Tuned(float mass, float drag, float power, std::vector<float> gears, float steer, float turn,
                 float wheelie, float limit, float traction, float stiffness) {
  BikeTuning t;
  t.tractionSlip = traction;
  t.stiffness = stiffness;
  t.mass = mass;
  t.drag = drag;
  t.bikePower = power;
  // The boost is a fixed quarter more than normal power: 21.4 gives 26.75.
  t.shiftPower = power * 1.25f;
  t.gears = std::move(gears);
  t.maxSteerAngle = steer;
  t.maxTurn = turn;
  t.maxWheelie = wheelie;
  t.limitForwardSpeed = limit;
  return t;
}

}  // namespace

// Built on the first call and kept for the life of the program, so references into it stay valid.
// A bike's position here is also its index for BuildBike and, after Build on an empty manager, in
// the manager's list, so reordering rows changes which key picks which bike. The three numbers
// after the text are the speed, acceleration and handling bars. The siren timings work in pairs:
// in the first entry red is lit for 0.25 s and then dark for 0.25 s, while blue does the reverse,
// so the lamps alternate.
const std::vector<BikeEntry>& VehicleCatalogue::Bikes() {
  static const std::vector<BikeEntry> bikes = {
      {"Highway Patrol 1200", "Police White",
       "The motorway workhorse: panniers full of cones, a screen that shrugs off the rain and an engine that "
       "has done the distance to the moon and back, twice.",
       8, 7, 6, Style::Patrol, Tuned(290, 0.012f, 21.4f, {-10, 9, 6, 4.5f, 3.2f, 2.7f}, 16, 3.2f, 22, 220, 0.221f, 2.0f),
       {0.0f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.0f}, 1.0f},
      {"Interceptor 1000RR", "Midnight Blue",
       "Built for catching people who think nobody can catch them. Its fairing was shaped in a wind tunnel "
       "and its lights flash faster than a suspect can blink.",
       10, 10, 7, Style::Interceptor, Tuned(240, 0.0436f, 90.4f, {-10, 9, 6.2f, 4.6f, 3.3f, 2.43f}, 17, 3.3f, 26, 220, 0.4f, 2.1f),
       {0.0f, 0.08f, 0.16f}, {0.12f, 0.08f, 0.04f}, 1.15f},
      {"Trail Scrambler 450", "Forest Patrol",
       "Light enough to carry over a fence, tough enough to ride down the steps after a bag snatcher. "
       "The long suspension laughs at kerbs.",
       4, 8, 9, Style::Scrambler, Tuned(190, 0.010f, 17.2f, {-10, 11, 7.5f, 5.6f, 4.6f, 3.85f}, 24, 2.8f, 30, 220, 0.267f, 2.0f),
       {0.0f, 0.15f, 0.35f}, {0.25f, 0.15f, 0.1f}, 1.25f},
      {"Heavy Cruiser 1800", "Chrome and Black",
       "Half a tonne of chrome with the presence of a parade. It does not so much turn a corner as "
       "negotiate with it, but nothing on the road looks more like the law.",
       6, 5, 4, Style::Cruiser, Tuned(340, 0.0041f, 17.2f, {-10, 9.5f, 6.5f, 4.8f, 3.8f, 3.1f}, 16, 2.6f, 16, 220, 0.164f, 2.0f),
       {0.0f, 0.4f, 0.4f}, {0.4f, 0.4f, 0.0f}, 0.8f},
      {"City Scooter 300", "Yellow Hi-Vis",
       "The fastest way through a traffic jam is to be small. Parks on a pavement slab, turns on a coin "
       "and has a top box big enough for the paperwork.",
       3, 3, 10, Style::Scooter, Tuned(170, 0.0018f, 8.8f, {-10, 9, 6, 4.5f, 3.3f, 2.7f}, 26, 2.6f, 18, 220, 0.145f, 2.0f),
       {0.0f, 0.3f, 0.1f}, {0.2f, 0.3f, 0.0f}, 1.4f},
      {"Adventure 1250", "Desert Storm",
       "Goes where the road ends and keeps going. Riders swear it has never met a pothole it did not "
       "iron flat, and the top box holds a thermos of proper tea.",
       7, 6, 7, Style::Adventure, Tuned(300, 0.0095f, 17.9f, {-10, 9.5f, 6.5f, 4.8f, 3.8f, 3.15f}, 18, 3.0f, 22, 220, 0.191f, 2.0f),
       {0.0f, 0.2f, 0.3f}, {0.25f, 0.2f, 0.05f}, 0.95f},
  };
  return bikes;
}

// The result has kRatingBars characters whatever the input: 7 gives "|||||||...", zero or less
// gives ten dots, and more than ten gives ten bars.
std::string VehicleCatalogue::RatingBars(int filled) {
  std::string s;
  for (int i = 0; i < kRatingBars; ++i) s += i < filled ? "|" : ".";
  return s;
}

// Builds the rig for the entry's style, then copies the tuning over the values the rig came with.
// An index outside the list throws std::out_of_range before anything is created.
BikeRig VehicleCatalogue::BuildBike(engine::World& world, int index, const engine::Vec3& position,
                                    const BikeTuning* tuning) {
  const BikeEntry& e = Bikes().at(static_cast<size_t>(index));
  BikeRig rig;
  world.Batch([&] {
    rig = PoliceBikeModels::BuildRig(world, e.style);
    rig.root->SetName(e.name);
    rig.root->transform().SetPosition(position);
    // A given tuning replaces the entry's numbers as a whole, not field by field. To try one
    // change, copy the entry's tuning and alter the copy.
    const BikeTuning& t = tuning ? *tuning : e.tuning;
    rig.body->SetMass(t.mass);
    rig.body->SetDrag(t.drag);
    BikeControl& b = *rig.control;
    // Wheel mass and suspension travel belong to the wheel settings, apart from the body mass set
    // above.
    b.BikeWheels.Setting.Weight = t.wheelMass;
    b.BikeWheels.Setting.Distance = t.travel;
    BikeControl::BikeSetting& s = b.BikeSettings;
    s.BikePower = t.bikePower;
    s.ShiftPower = t.shiftPower;
    s.BrakePower = t.brakePower;
    s.Gears = t.gears;
    s.ShiftUpRPM = t.shiftUpRpm;
    s.ShiftDownRPM = t.shiftDownRpm;
    s.IdleRPM = t.idleRpm;
    s.MaxSteerAngle = t.maxSteerAngle;
    s.MaxTurn = t.maxTurn;
    s.MaxWheelie = t.maxWheelie;
    s.SpeedWheelie = t.speedWheelie;
    s.SlipBrake = t.slipBrake;
    s.Stiffness = t.stiffness;
    s.LimitForwardSpeed = t.limitForwardSpeed;
    s.LimitBackwardSpeed = t.limitBackwardSpeed;
    s.TractionSlip = t.tractionSlip;
    s.SteerGrip = t.steerGrip;
    s.SlideAngle = t.slideAngle;
    // Pitch comes from the entry even when a tuning is passed in, as do the siren timings below.
    s.EnginePitch = e.enginePitch;
    s.ShiftCenter = t.centreOfMass;
    s.Springs = t.springs;
    s.Dampers = t.dampers;
    SirenHandler& siren = *rig.siren;
    // The three timing lists run parallel to SirenLights, so one value is appended to each per
    // lamp. The first lamp takes the red timing and any later one the blue.
    for (size_t i = 0; i < siren.SirenLights.size(); ++i) {
      const SirenTiming& st = i == 0 ? e.red : e.blue;
      siren.SirenTimingsStart.push_back(st.start);
      siren.SirenTimingsEnd.push_back(st.end);
      siren.SirenTimingsWait.push_back(st.wait);
    }
  });
  return rig;
}

// Copies texts and pointers only and creates nothing; the rig's objects must outlive the record.
// CarScript is left alone, since this describes a bike.
VehicleData VehicleCatalogue::EntryFor(const BikeEntry& bike, const BikeRig& rig) {
  VehicleData d;
  d.BikeName = bike.name;
  d.SkinName = bike.skin;
  d.FunFact = bike.funFact;
  d.SpeedRatingBars = RatingBars(bike.speedBars);
  d.AccelerationRatingBars = RatingBars(bike.accelerationBars);
  d.HandlingRatingBars = RatingBars(bike.handlingBars);
  d.Container = rig.root;
  d.BikeScript = rig.control;
  d.Siren = rig.siren;
  d.SelfRigidbody = rig.body;
  d.Camera3rdPersonTransform = rig.camera3rdPerson;
  d.Camera1stPersonTransform_Bike = rig.camera1stPersonBike;
  d.Camera1stPersonTransform_Player = rig.camera1stPersonPlayer;
  return d;
}

// Starts from the traffic saloon and adds what a player's vehicle needs: livery, a simulated body,
// wheel colliders, damage, engine sound, input, siren and camera mounts. The steps depend on
// order, because later ones look up children by name that earlier ones created.
VehicleData VehicleCatalogue::BuildPoliceCar(engine::World& world, const engine::Vec3& position) {
  VehicleData d;
  d.BikeName = "Patrol Car";
  d.SkinName = "Battenburg";
  d.FunFact =
      "Four wheels, a roof and a heater: the choice of officers who have had quite enough of the rain. "
      "It carries no siren of its own, but it dents and buffs out again like a true veteran.";
  d.SpeedRatingBars = RatingBars(5);
  d.AccelerationRatingBars = RatingBars(4);
  d.HandlingRatingBars = RatingBars(3);
  world.Batch([&] {
    engine::GameObject* car = TrafficCarModels::BuildDetailed(world, TrafficCarModels::Kind::Saloon, engine::Color::FromRgb(0xf4f4f2));
    car->SetName("PoliceCar");
    // The car shares the bikes' layer, so layer rules written for a player's bike cover it too.
    car->SetLayer(world::GameLayers::kBike);
    car->SetTag("Player");
    engine::Transform& t = car->transform();
    t.SetPosition(position);
    // Blue-and-yellow panels down the sides and an unlit light bar on the roof.
    engine::Transform* bodyT = t.Find("Body");
    engine::Transform* cabinT = t.Find("Cabin");
    // Roof height follows the cabin part when the model has one: a cabin centred at 1.1 puts the
    // light bar at 1.42. The fixed height is for a model without one.
    const float roof = cabinT ? cabinT->LocalPosition().y + 0.32f : 1.45f;
    // Thin panels, one for each side of the car, level with the middle of the body part.
    for (float x : {-0.91f, 0.91f})
      ModelKit::Part(*car, "Livery", engine::MeshBuilder::Box({0.02f, 0.22f, 3.6f}), ModelKit::Paint(engine::Color::FromRgb(0x1f3fa8)),
                     {x, bodyT ? bodyT->LocalPosition().y : 0.6f, 0});
    ModelKit::Part(*car, "LightBar", engine::MeshBuilder::Box({1.0f, 0.1f, 0.25f}), ModelKit::Paint(engine::Color::FromRgb(0x202124)),
                   {0, roof, 0});
    // These lamp names are looked up again below to fill the siren's light list, so they must
    // change together.
    ModelKit::Lamp(*car, "SirenRed", engine::Color::FromRgb(0xff1818), {-0.3f, roof + 0.08f, 0}, 0.07f, false);
    ModelKit::Lamp(*car, "SirenBlue", engine::Color::FromRgb(0x1f5bff), {0.3f, roof + 0.08f, 0}, 0.07f, false);

    // The traffic model's box and body, made a driven car: simulated, with
    // the box lifted clear of the road so only the wheels touch it.
    if (auto* box = car->GetComponent<engine::BoxCollider>()) {
      // Raising the centre by 0.15 and cutting the height by 0.3 lifts the underside by 0.3 and
      // leaves the top where it was. A box from 0 to 1.4 becomes one from 0.3 to 1.4.
      engine::Vec3 size = box->Size();
      box->SetCenter(box->Center() + engine::Vec3(0, 0.15f, 0));
      box->SetSize({size.x, size.y - 0.3f, size.z});
    }
    // Reuses the model's body if there is one. It has to be non-kinematic, or the wheel forces and
    // gravity would not move the car.
    auto* body = car->GetComponent<engine::RigidBody>();
    if (!body) body = car->AddComponent<engine::RigidBody>();
    body->SetKinematic(false);
    body->SetUseGravity(true);
    body->SetMass(1400);
    // Set by hand and kept low, which makes the car harder to roll over in a bend.
    body->SetCenterOfMass({0, 0.45f, 0});
    body->SetAngularDrag(0.5f);
    auto* controller = car->AddComponent<CarController>();
    // The order fixes the controller's wheel slots: front left, front right, rear left, rear
    // right. The names must match the model's wheel parts.
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (int i = 0; i < 4; ++i) {
      engine::Transform* visual = t.Find(names[i]);
      // The collider sits on its own object beside the visible wheel, so the wheel can be spun and
      // moved without dragging the collider along.
      engine::GameObject* holder = world.CreateObject(std::string(names[i]) + " WheelCollider", &t);
      holder->SetLayer(world::GameLayers::kWheel);
      // The model's wheel position is reused as it stands, which relies on the holder and the
      // wheel having the same parent. A missing wheel part leaves the holder at the car's origin.
      holder->transform().SetLocalPosition(visual ? visual->LocalPosition() : engine::Vec3{});
      auto* wc = holder->AddComponent<engine::WheelCollider>();
      wc->SetRadius(0.34f);
      wc->SetSuspensionDistance(0.2f);
      // Taken as N/m, the spring carries a quarter of 1400 kg, about 3430 N, at roughly 0.09 m of
      // compression, near the middle of the 0.2 m travel.
      wc->SetSpring(38000);
      wc->SetDamper(4200);
      wc->SetMass(20);
      controller->Wheels[static_cast<size_t>(i)] = {wc, visual};
    }
    auto* damage = car->AddComponent<CarDamage>();
    // Only parts with these names can be dented; wheels, collider holders and the light bar are
    // left out. The loop has to come after the livery panels are added, or they would be missed.
    for (engine::Transform* c : t.Children()) {
      const std::string& n = c->gameObject().Name();
      if (n == "Body" || n == "Cabin" || n == "Bumper" || n == "Livery" || n == "Headlight" || n == "TailLight" ||
          n == "Windows" || n == "Windscreen")
        damage->Panels.push_back(c);
    }
    engine::GameObject* engineSound = world.CreateObject("EngineSound", &t);
    auto* src = engineSound->AddComponent<engine::AudioSource>(SoundBank::Shared().Get("LowEngine"));
    src->SetLoop(true);
    // Fully positional, so the engine fades with distance from the listener.
    src->SetSpatialBlend(1.0f);
    auto* audio = car->AddComponent<CarEngineAudio>();
    audio->Engine = src;
    car->AddComponent<CarStandardInput>();
    auto* handler = car->AddComponent<VehicleHandler>();
    auto* siren = car->AddComponent<SirenHandler>();
    // Red goes in before blue because the timings below are matched by index.
    for (const char* lamp : {"SirenRed", "SirenBlue"})
      if (engine::Transform* l = t.Find(lamp)) siren->SirenLights.push_back(l->gameObject().GetComponent<engine::Light>());
    // Both lamps run a 0.6 s cycle: red is lit for the first 0.3 s and blue for the second.
    siren->SirenTimingsStart = {0.0f, 0.3f};
    siren->SirenTimingsEnd = {0.3f, 0.3f};
    siren->SirenTimingsWait = {0.3f, 0.0f};
    // Makes an empty child at a fixed offset, so the returned transform follows the car as it
    // moves and turns.
    auto mount = [&](const char* name, const engine::Vec3& at) {
      engine::GameObject* m = world.CreateObject(name, &t);
      m->transform().SetLocalPosition(at);
      return &m->transform();
    };
    d.Container = car;
    d.CarScript = handler;
    d.Siren = siren;
    d.SelfRigidbody = body;
    d.Camera3rdPersonTransform = mount("CameraTarget", {0, 1.3f, 0});
    d.Camera1stPersonTransform_Bike = mount("CameraBonnet", {0, 1.25f, 1.4f});
    d.Camera1stPersonTransform_Player = mount("CameraDriver", {-0.35f, 1.35f, 0.1f});
  });
  return d;
}

// Appends to the manager's list without clearing it, so a second call would add a second set. On
// an empty list the bikes take indices 0 to 5 and the car 6.
void VehicleCatalogue::Build(engine::World& world, VehicleManager& manager) {
  world.Batch([&] {
    for (int i = 0; i < BikeCount(); ++i) {
      BikeRig rig = BuildBike(world, i);
      // BuildBike hands back an active bike, so it is switched off here before it is listed;
      // choosing which vehicle to show is left to the caller.
      rig.root->SetActive(false);
      manager.Vehicles.push_back(EntryFor(Bikes()[static_cast<size_t>(i)], rig));
    }
    VehicleData car = BuildPoliceCar(world);
    car.Container->SetActive(false);
    manager.Vehicles.push_back(car);
  });
}

}  // namespace content
