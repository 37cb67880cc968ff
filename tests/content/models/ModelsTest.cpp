// The model templates: the parts other code finds by name, their lights, the
// differences between styles and kinds, and the rider's reach.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "content/models/PickupModels.h"
#include "content/models/PoliceBikeModels.h"
#include "content/models/PropModels.h"
#include "content/models/RiderModel.h"
#include "content/models/TrafficCarModels.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "world/GameLayers.h"

using content::PoliceBikeModels;
using content::TrafficCarModels;
using engine::Vec3;

namespace {

// The box around every mesh of a model, in world space.
engine::Bounds BoundsOf(engine::GameObject& root) {
  engine::Bounds b;
  for (auto* r : root.GetComponentsInChildren<engine::MeshRenderer>(true)) {
    // Mesh bounds are in the part's own space, so they go through its world matrix before merging.
    // A rotated part contributes the box around its turned box, which can be a little larger than
    // the mesh itself.
    const engine::Bounds part = r->mesh()->bounds().Transformed(r->transform().LocalToWorldMatrix());
    b.Encapsulate(part.min);
    b.Encapsulate(part.max);
  }
  return b;
}

// Throws instead of returning null, so callers can use the result directly and a missing part
// fails the test with its path in the message. The path is relative to the root, with slashes
// between nested parts.
engine::Transform& Child(engine::GameObject& root, const char* path) {
  engine::Transform* t = root.transform().Find(path);
  if (!t) throw std::runtime_error(std::string("no part ") + path);
  return *t;
}

}  // namespace

TEST(PoliceBikes, EveryStyleHasSirensWheelsAndRiderPointsAndLooksDifferent) {
  engine::World world;
  // Holds one measured key per style. Two styles with equal keys collapse into one entry, and the
  // size check after the loop then fails.
  std::set<std::string> shapes;
  for (int i = 0; i < PoliceBikeModels::kStyleCount; ++i) {
    const auto style = static_cast<PoliceBikeModels::Style>(i);
    SCOPED_TRACE(PoliceBikeModels::StyleName(style));
    engine::GameObject* bike = world.Instantiate(PoliceBikeModels::TemplateFor(style));
    for (const char* part : {"WheelFront", "WheelRear", "HandleLeft", "HandleRight", "FootLeft", "FootRight", "RiderSeat", "Headlight"})
      EXPECT_NO_THROW(Child(*bike, part)) << part;
    // A missing part throws inside Child, but a part without a Light yields null here, hence the
    // ASSERT before the colours are read.
    auto* red = Child(*bike, "SirenRed").gameObject().GetComponent<engine::Light>();
    auto* blue = Child(*bike, "SirenBlue").gameObject().GetComponent<engine::Light>();
    ASSERT_TRUE(red && blue);
    // The main channel must be more than double the opposite one: red 1.0 with blue 0.2 passes,
    // while a pinkish 1.0 with 0.6 fails because 0.6 doubled is 1.2.
    EXPECT_GT(red->color.r, 2 * red->color.b);
    EXPECT_GT(blue->color.b, 2 * blue->color.r);
    EXPECT_FALSE(red->Enabled());  // dark until the siren runs
    EXPECT_EQ(bike->Layer(), world::GameLayers::kBike);
    // Wheels touch the ground; the bike is about two metres long.
    const engine::Bounds b = BoundsOf(*bike);
    EXPECT_NEAR(b.min.y, 0.0f, 0.02f);
    EXPECT_GT(b.max.z - b.min.z, 1.6f);
    EXPECT_LT(b.max.z - b.min.z, 2.8f);
    char key[96];
    // The key is the overall size rounded to centimetres plus the number of renderers. Styles that
    // differ only in colour, or by a few millimetres, give the same key and count as the same
    // shape.
    std::snprintf(key, sizeof key, "%.2f %.2f %.2f %zu", b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z,
                  bike->GetComponentsInChildren<engine::MeshRenderer>().size());
    shapes.insert(key);
  }
  EXPECT_EQ(shapes.size(), static_cast<size_t>(PoliceBikeModels::kStyleCount));
}

TEST(TrafficCars, EveryKindHasFourWheelsAndHazardLightsAtItsCorners) {
  engine::World world;
  float saloonLength = 0, busLength = 0;
  for (int i = 0; i < TrafficCarModels::kKindCount; ++i) {
    const auto kind = static_cast<TrafficCarModels::Kind>(i);
    SCOPED_TRACE(TrafficCarModels::KindName(kind));
    engine::GameObject* car = world.Instantiate(TrafficCarModels::TemplateFor(kind, i));
    for (const char* wheel : {"WheelFL", "WheelFR", "WheelRL", "WheelRR"}) EXPECT_NO_THROW(Child(*car, wheel));
    engine::GameObject& on = Child(*car, "HazardLightsOn").gameObject();
    engine::GameObject& off = Child(*car, "HazardLightsOff").gameObject();
    // Both sets are live; the lit one waits out of sight until it is swapped in.
    EXPECT_TRUE(on.ActiveSelf());
    EXPECT_TRUE(off.ActiveSelf());
    // The lit set is hidden by its position, not by its active flag, so showing it only takes a
    // move to the other set's place and its lights stay enabled throughout.
    EXPECT_LT(on.transform().LocalPosition().y, -1000.0f);
    EXPECT_EQ(off.transform().LocalPosition(), engine::Vec3::Zero());
    const auto lights = on.GetComponentsInChildren<engine::Light>(true);
    ASSERT_EQ(lights.size(), 4u);
    for (engine::Light* light : lights) {
      // At the corner lamps, not the car's middle.
      const engine::Vec3 at = light->transform().LocalPosition();
      // Local coordinates leave out the drop of the parked set, so the lamps can be checked before
      // the swap. Magnitudes let one test serve left, right, front and rear: x -0.8 with z 2.1
      // passes.
      EXPECT_GT(std::abs(at.x), 0.5f);
      EXPECT_GT(std::abs(at.z), 1.5f);
      EXPECT_TRUE(light->Enabled());
    }
    EXPECT_EQ(car->Layer(), world::GameLayers::kAI);
    auto* body = car->GetComponent<engine::RigidBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsKinematic());
    ASSERT_NE(car->GetComponent<engine::BoxCollider>(), nullptr);
    // Measured with the lights on, as a knocked-off car shows them (the lit set swapped in).
    on.transform().SetLocalPosition(off.transform().LocalPosition());
    // The bounds must be taken after the swap. With the lit set still parked more than 1000 below,
    // the lowest point would be down there and the ground check would fail.
    const engine::Bounds b = BoundsOf(*car);
    // The collision box covers the body from bumper to bumper.
    EXPECT_NEAR(car->GetComponent<engine::BoxCollider>()->Size().z, b.max.z - b.min.z, 0.3f);
    EXPECT_NEAR(b.min.y, 0.0f, 0.02f);
    if (kind == TrafficCarModels::Kind::Saloon) saloonLength = b.max.z - b.min.z;
    if (kind == TrafficCarModels::Kind::Bus) busLength = b.max.z - b.min.z;
  }
  // Compared after the loop so that the order of the kinds does not matter. With a saloon of 4.5
  // m, the bus has to be longer than 9 m.
  EXPECT_GT(busLength, 2 * saloonLength);
}

TEST(SuspectVehicles, AreOnTheMissionVehicleLayerWithoutSirens) {
  engine::World world;
  engine::GameObject* car = TrafficCarModels::BuildSuspectCar(world);
  engine::GameObject* bike = PoliceBikeModels::BuildSuspectBike(world);
  for (engine::GameObject* v : {car, bike}) {
    EXPECT_EQ(v->Layer(), world::GameLayers::kDynamicAI);
    // Uses Find directly because absence is the expected result here, and Child would throw on it.
    EXPECT_EQ(v->transform().Find("SirenRed"), nullptr);
    // A wheel is checked as well as the root, since the layer has to reach the child parts too.
    // Car and bike name their wheels differently, hence the choice of path.
    EXPECT_EQ(Child(*v, v == car ? "WheelFL" : "WheelFront").gameObject().Layer(), world::GameLayers::kDynamicAI);
  }
}

TEST(Rider, LimbsReachTargetsAndBendTowardsTheHint) {
  engine::World world;
  engine::GameObject* rider = content::RiderModel::Build(world);
  engine::Transform& upper = Child(*rider, "Hips/Spine/Chest/ShoulderR/UpperArmR");
  engine::Transform& lower = Child(*rider, "Hips/Spine/Chest/ShoulderR/UpperArmR/LowerArmR");
  engine::Transform& hand = Child(*rider, "Hips/Spine/Chest/ShoulderR/UpperArmR/LowerArmR/HandR");
  // Read once, before any posing. The same rider is used for every case without a reset, so each
  // reach starts from the pose the previous one left behind.
  const Vec3 shoulder = upper.Position();
  struct Case { Vec3 offset; bool reachable; };
  // The first three offsets are about 0.42, 0.50 and 0.44 m long, all within the arm's full
  // stretch of about 0.57 m. The last, at 2 m, is far beyond it.
  for (const Case& c : {Case{{0.1f, -0.2f, 0.35f}, true}, Case{{0.0f, 0.0f, 0.5f}, true}, Case{{0.3f, -0.3f, 0.1f}, true},
                        Case{{0.0f, 0.0f, 2.0f}, false}}) {
    const Vec3 target = shoulder + c.offset;
    // The hint only picks the side to which the elbow bends. It must not lie on the
    // shoulder-target line, or its projection below would be zero and no side could be told.
    const Vec3 elbowHint = shoulder + Vec3(0.5f, -0.5f, 0);
    content::RiderModel::ReachTarget(upper, lower, hand, target, elbowHint);
    EXPECT_NEAR(Vec3::Distance(upper.Position(), shoulder), 0.0f, 1e-5f);  // rotations only
    if (c.reachable) {
      EXPECT_LT(Vec3::Distance(hand.Position(), target), 0.002f);
      // The elbow sits on the hint's side of the shoulder-hand line.
      const Vec3 line = (target - shoulder).Normalized();
      // The lower arm's origin is the elbow. Removing the component along the line leaves only how
      // far the elbow stands out sideways.
      const Vec3 elbow = Vec3::ProjectOnPlane(lower.Position() - shoulder, line);
      // A positive dot product means the elbow is within 90 degrees of the hint's direction. A
      // fully straight arm would give zero and fail, so even the 0.5 m target needs a real bend.
      EXPECT_GT(Vec3::Dot(elbow, Vec3::ProjectOnPlane(elbowHint - shoulder, line)), 0.0f);
    } else {
      EXPECT_LT(Vec3::Angle(hand.Position() - shoulder, c.offset), 0.5f);  // straight at it
      // Out of reach, the arm stretches to its full length, upper plus lower arm, and stops there.
      // Changing either length in the model means changing this number.
      EXPECT_NEAR(Vec3::Distance(hand.Position(), shoulder), 0.57f, 0.01f);
    }
  }
  for (const char* joint : {"Hips/Spine/Chest/Neck/Head", "Hips/ThighL/ShinL/FootL", "Hips/ThighR/ShinR/FootR",
                            "Hips/Spine/Chest/ShoulderL/UpperArmL/LowerArmL/HandL"})
    EXPECT_NO_THROW(Child(*rider, joint)) << joint;
}

TEST(Pickups, SpinPartBeamAndMarkerExist) {
  engine::World world;
  engine::GameObject* pickup = content::PickupModels::Pickup(world);
  EXPECT_NO_THROW(Child(*pickup, "Movable"));
  auto* beam = Child(*pickup, "Beam").gameObject().GetComponent<engine::ParticleSystem>();
  ASSERT_NE(beam, nullptr);
  EXPECT_GT(beam->startColor.a, 0.0f);
  // The y of a unit vector is 1 only when it points straight up. The tolerance of 1e-4 allows a
  // tilt of roughly 0.8 degrees.
  EXPECT_NEAR((Child(*pickup, "Beam").Forward()).y, 1.0f, 1e-4f);  // rising
  auto* trigger = pickup->GetComponent<engine::SphereCollider>();
  ASSERT_NE(trigger, nullptr);
  EXPECT_TRUE(trigger->IsTrigger());
  engine::GameObject* marker = content::PickupModels::DestinationMarker(world);
  EXPECT_NO_THROW(Child(*marker, "Arrow"));
  EXPECT_NE(Child(*marker, "Beam").gameObject().GetComponent<engine::ParticleSystem>(), nullptr);
  // The list holds function pointers, which must all have one type, so a builder with a different
  // signature cannot simply be added here.
  for (auto build : {&content::PropModels::Cone, &content::PropModels::Barrier, &content::PropModels::Bin,
                     &content::PropModels::Bench}) {
    engine::GameObject* prop = build(world);
    EXPECT_EQ(prop->Layer(), world::GameLayers::kProps);
    auto* body = prop->GetComponent<engine::RigidBody>();
    ASSERT_NE(body, nullptr);
    // Gravity is off and every axis is frozen, so code that sets a prop loose has to undo both.
    // Lifting only the constraints would leave it without any fall.
    EXPECT_FALSE(body->UseGravity());  // frozen until hit
    EXPECT_EQ(body->Constraints(), static_cast<unsigned>(engine::kFreezeAll));
    // The base sits at height zero of the model, so a prop placed at ground height stands on the
    // ground, to within a centimetre.
    EXPECT_NEAR(BoundsOf(*prop).min.y, 0.0f, 0.01f);
  }
}
