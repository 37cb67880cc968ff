#include "content/vehicles/VehicleCatalogue.h"

#include "engine/physics/RigidBody.h"
#include "vehicles/BikeControl.h"
#include "vehicles/SirenHandler.h"
#include "vehicles/VehicleManager.h"

namespace content {

using Style = PoliceBikeModels::Style;

namespace {

BikeTuning Tuned(float mass, float drag, float power, std::vector<float> gears, float steer, float turn,
                 float wheelie, float limit) {
  BikeTuning t;
  t.mass = mass;
  t.drag = drag;
  t.bikePower = power;
  t.shiftPower = power * 1.25f;
  t.gears = std::move(gears);
  t.maxSteerAngle = steer;
  t.maxTurn = turn;
  t.maxWheelie = wheelie;
  t.limitForwardSpeed = limit;
  return t;
}

}  // namespace

const std::vector<BikeEntry>& VehicleCatalogue::Bikes() {
  static const std::vector<BikeEntry> bikes = {
      {"Highway Patrol 1200", "Police White",
       "The motorway workhorse: panniers full of cones, a screen that shrugs off the rain and an engine that "
       "has done the distance to the moon and back, twice.",
       8, 7, 6, Style::Patrol, Tuned(290, 0.0f, 120, {-10, 9, 6, 4.5f, 3, 2.5f}, 30, 1.5f, 22, 220),
       {0.0f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.0f}, 1.0f},
      {"Interceptor 1000RR", "Midnight Blue",
       "Built for catching people who think nobody can catch them. Its fairing was shaped in a wind tunnel "
       "and its lights flash faster than a suspect can blink.",
       10, 10, 7, Style::Interceptor, Tuned(240, 0.0f, 150, {-10, 9, 6.2f, 4.6f, 3.4f, 2.6f}, 28, 1.6f, 26, 220),
       {0.0f, 0.08f, 0.16f}, {0.12f, 0.08f, 0.04f}, 1.15f},
      {"Trail Scrambler 450", "Forest Patrol",
       "Light enough to carry over a fence, tough enough to ride down the steps after a bag snatcher. "
       "The long suspension laughs at kerbs.",
       4, 8, 9, Style::Scrambler, Tuned(190, 0.0f, 95, {-10, 9, 6, 4.5f, 3.2f, 2.7f}, 34, 1.4f, 30, 220),
       {0.0f, 0.15f, 0.35f}, {0.25f, 0.15f, 0.1f}, 1.25f},
      {"Heavy Cruiser 1800", "Chrome and Black",
       "Half a tonne of chrome with the presence of a parade. It does not so much turn a corner as "
       "negotiate with it, but nothing on the road looks more like the law.",
       6, 5, 4, Style::Cruiser, Tuned(340, 0.0f, 130, {-10, 8.5f, 5.8f, 4.3f, 3, 2.55f}, 26, 1.3f, 16, 220),
       {0.0f, 0.4f, 0.4f}, {0.4f, 0.4f, 0.0f}, 0.8f},
      {"City Scooter 300", "Yellow Hi-Vis",
       "The fastest way through a traffic jam is to be small. Parks on a pavement slab, turns on a coin "
       "and has a top box big enough for the paperwork.",
       3, 3, 10, Style::Scooter, Tuned(170, 0.0f, 60, {-10, 9, 6, 4.5f, 3.3f, 2.8f}, 36, 1.3f, 18, 220),
       {0.0f, 0.3f, 0.1f}, {0.2f, 0.3f, 0.0f}, 1.4f},
      {"Adventure 1250", "Desert Storm",
       "Goes where the road ends and keeps going. Riders swear it has never met a pothole it did not "
       "iron flat, and the top box holds a thermos of proper tea.",
       7, 6, 7, Style::Adventure, Tuned(300, 0.0f, 125, {-10, 9, 6, 4.5f, 3.1f, 2.6f}, 30, 1.5f, 22, 220),
       {0.0f, 0.2f, 0.3f}, {0.25f, 0.2f, 0.05f}, 0.95f},
  };
  return bikes;
}

std::string VehicleCatalogue::RatingBars(int filled) {
  std::string s;
  for (int i = 0; i < kRatingBars; ++i) s += i < filled ? "|" : ".";
  return s;
}

BikeRig VehicleCatalogue::BuildBike(engine::World& world, int index, const engine::Vec3& position) {
  const BikeEntry& e = Bikes().at(static_cast<size_t>(index));
  BikeRig rig;
  world.Batch([&] {
    rig = PoliceBikeModels::BuildRig(world, e.style);
    rig.root->SetName(e.name);
    rig.root->transform().SetPosition(position);
    const BikeTuning& t = e.tuning;
    rig.body->SetMass(t.mass);
    rig.body->SetDrag(t.drag);
    BikeControl& b = *rig.control;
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
    s.Springs = t.springs;
    s.Dampers = t.dampers;
    SirenHandler& siren = *rig.siren;
    for (size_t i = 0; i < siren.SirenLights.size(); ++i) {
      const SirenTiming& st = i == 0 ? e.red : e.blue;
      siren.SirenTimingsStart.push_back(st.start);
      siren.SirenTimingsEnd.push_back(st.end);
      siren.SirenTimingsWait.push_back(st.wait);
    }
  });
  return rig;
}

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

void VehicleCatalogue::Build(engine::World& world, VehicleManager& manager) {
  world.Batch([&] {
    for (int i = 0; i < BikeCount(); ++i) {
      BikeRig rig = BuildBike(world, i);
      rig.root->SetActive(false);
      manager.Vehicles.push_back(EntryFor(Bikes()[static_cast<size_t>(i)], rig));
    }
  });
}

}  // namespace content
