// The bike with the game's other parts around it: ridden through the input
// manager by the keyboard and a pad, leaving skid marks from a real power
// slide on a street, and throwing its rider off when it tips over.
#include <gtest/gtest.h>

#include <cmath>

#include "content/models/RiderModel.h"
#include "content/vehicles/RideCourse.h"
#include "controls/ControlBindings.h"
#include "controls/InputManager.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Ragdoll.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "support/LogCapture.h"
#include "vehicles/BikeAnimation.h"
#include "vehicles/BikeControl.h"
#include "vehicles/Skidmarks.h"
#include "vehicles/WheelSkidmarks.h"

namespace {

using content::RideCourse;
using engine::GamepadAxis;
using engine::Vec3;

// The bike's heading in degrees about the vertical, + to the right of +Z.
float Heading(const RideCourse& c) {
  const Vec3 f = c.rig().root->transform().Forward();
  return std::atan2(f.x, f.z) * engine::kRad2Deg;
}

// The keyboard and then a pad ride the real bike, and the bike reads what
// the input manager reads and nothing else.
TEST(BikeIntegration, TheKeyboardAndAPadRideTheBikeThroughTheInputManager) {
  InputManager* im = nullptr;
  RideCourse c(0, 1.0 / 60.0, true, {0, 0, -2000}, nullptr, [&](engine::World& w) {
    w.Batch([&] {
      im = w.CreateObject("InputManager")->AddComponent<InputManager>();
      im->ButtonMap = ControlBindings::DefaultButtonMap();
    });
  });
  ASSERT_EQ(InputManager::Instance, im);
  BikeControl& b = c.bike();
  engine::InputSystem& in = c.input();

  // W through the keyboard column.
  in.PressKey(engine::KeyCode::W);
  c.Seconds(2);
  EXPECT_EQ(b.InputAcceleration, 1.0f);
  EXPECT_GT(b.Speed, 10.0f);
  in.ReleaseKey(engine::KeyCode::W);
  c.Frames(2);
  EXPECT_EQ(b.InputAcceleration, 0.0f);

  // A pad: its column now, the right trigger opens the throttle.
  const int pad = in.ConnectJoystick("Xbox 360 Controller");
  in.SetJoystickAxis(pad, GamepadAxis::RightTrigger, 1.0f);
  c.Seconds(4);
  ASSERT_TRUE(im->IsControllerAvailable);
  EXPECT_EQ(b.InputAcceleration, 1.0f);
  EXPECT_GT(b.Speed, 40.0f);
  EXPECT_GE(b.CurrentGear, 2);

  // The stick steers: the bike leans into a right bend and turns right.
  const float heading = Heading(c);
  in.SetJoystickAxis(pad, GamepadAxis::LeftX, 0.6f);
  c.Seconds(1.0);
  EXPECT_GT(b.InputHorizontal, 0.4f);
  EXPECT_LT(b.RollDegrees(), -5.0f);
  EXPECT_GT(Heading(c) - heading, 10.0f);
  in.SetJoystickAxis(pad, GamepadAxis::LeftX, -0.6f);
  c.Seconds(1.5);
  EXPECT_LT(b.InputHorizontal, -0.4f);
  EXPECT_GT(b.RollDegrees(), 5.0f);

  // The left trigger brakes to a stop.
  in.SetJoystickAxis(pad, GamepadAxis::LeftX, 0.0f);
  in.SetJoystickAxis(pad, GamepadAxis::RightTrigger, 0.0f);
  in.SetJoystickAxis(pad, GamepadAxis::LeftTrigger, 1.0f);
  c.Frames(2);
  EXPECT_EQ(b.InputAcceleration, -1.0f);
  EXPECT_TRUE(c.Until([&] { return b.Speed < 1.0f; }, 10));
  in.SetJoystickAxis(pad, GamepadAxis::LeftTrigger, 0.0f);
  c.Seconds(1);
  EXPECT_FALSE(b.Crashed);

  // With the pad in charge the keyboard still rides: the manager reads its
  // column beside the pad's, and the bike takes it from the manager.
  ASSERT_TRUE(im->IsControllerActive);
  c.Throttle(1);
  c.Seconds(1);
  EXPECT_EQ(im->GetAcceleration(), 1.0f);
  EXPECT_EQ(b.InputAcceleration, 1.0f);
  EXPECT_GT(b.Speed, 5.0f);
  c.Throttle(-1);
  EXPECT_TRUE(c.Until([&] { return b.Speed < 1.0f; }, 10));
  c.Throttle(0);
  c.Frames(2);
  EXPECT_EQ(b.InputAcceleration, 0.0f);
  // The on-screen controls' axis goes through the manager too.
  im->SetAxis("Vertical_TouchInput", 1.0f);
  c.Seconds(1);
  EXPECT_EQ(b.InputAcceleration, 1.0f);
  EXPECT_GT(b.Speed, 5.0f);
}

// Braking hard while steering at speed slides the real bike's back wheel on
// the street: the skid marks lay a trail along the back wheel's contact
// points, one section per physics step, that ends when the slide does.
TEST(BikeIntegration, APowerSlideLeavesATrailUnderTheBackWheelThatEndsWithTheSlide) {
  testing_support::LogCapture log;
  Skidmarks* skids = nullptr;
  const double step = 0.02;  // one physics step a frame, so each frame's section is known
  RideCourse c(0, step, true, {0, 0, -2000}, nullptr, [&](engine::World& w) {
    w.Batch([&] { skids = w.CreateObject("Skidmarks")->AddComponent<Skidmarks>(); });
  });
  BikeControl& b = c.bike();
  ASSERT_EQ(b.Wheels.size(), 2u);
  WheelSkidmarks* marks = b.Wheels[1].SelfWheelSkidmarks;
  ASSERT_NE(marks, nullptr);
  EXPECT_EQ(marks->skidmarks, skids);
  EXPECT_EQ(b.Wheels[0].SelfWheelSkidmarks, nullptr);  // the front wheel leaves none

  c.Throttle(1);
  ASSERT_TRUE(c.Until([&] { return b.Speed >= 60; }, 20));
  EXPECT_EQ(skids->LastSkidmarkUID, 0) << "riding straight leaves no trail";

  // The slide: brake and full lock at 60 mph.
  c.Steer(1);
  c.Throttle(-1);
  int sections = 0, linked = 0;
  float furthest = 0;
  for (int f = 0; f < 50; ++f) {
    const int before = skids->LastSkidmarkUID;
    c.Frames(1);
    if (skids->LastSkidmarkUID == before) continue;
    ASSERT_EQ(skids->LastSkidmarkUID, before + 1);
    const MarkSection* s = skids->Section(before);
    ASSERT_NE(s, nullptr);
    ++sections;
    if (s->lastIndex == before - 1) ++linked;
    // Where the back tyre touches the street (the mark is laid five steps
    // ahead of the contact it was measured at, one step before this one).
    engine::WheelHit hit;
    ASSERT_TRUE(b.Wheels[1].Collider->GetGroundHit(hit));
    const Vec3 v = b.SelfRigidbody->Velocity();
    const Vec3 expected = hit.point + v * static_cast<float>(4 * step) + hit.normal * skids->GroundOffset;
    furthest = std::max(furthest, Vec3::Distance(s->pos, expected));
    EXPECT_NEAR(s->pos.y, skids->GroundOffset, 0.02f);
    EXPECT_GT(s->intensity, 0.2f);
  }
  EXPECT_TRUE(b.Braking);
  EXPECT_GT(sections, 20);
  EXPECT_GE(linked, sections - 1) << "one trail";
  EXPECT_LT(furthest, 0.1f);
  EXPECT_GT(skids->LastUpdatedSkidID, 0) << "the mesh took the sections as quads";

  // Straighten up and roll on: the trail ends and no new one starts.
  c.Steer(0);
  c.Throttle(0.3f);
  EXPECT_TRUE(c.Until([&] { return marks->lastSkidmark == -1; }, 3));
  const int ended = skids->LastSkidmarkUID;
  c.Seconds(2);
  EXPECT_EQ(skids->LastSkidmarkUID, ended);
  EXPECT_FALSE(b.Crashed);
  EXPECT_FALSE(log.Contains("No skidmarks object found"));
}

// Tipped past the limit with its wheels on the road, the bike throws its
// rider off through the rider animation and its trail ends; after the rest
// the rider is back on.
TEST(BikeIntegration, TippingTheBikeOverThrowsTheRiderOffAndTheRestPutsHimBack) {
  Skidmarks* skids = nullptr;
  RideCourse c(0, 1.0 / 60.0, true, {0, 0, -2000}, nullptr, [&](engine::World& w) {
    engine::AnimationSystem::Install(w);
    w.Batch([&] { skids = w.CreateObject("Skidmarks")->AddComponent<Skidmarks>(); });
  });
  BikeControl& b = c.bike();
  WheelSkidmarks* marks = b.Wheels[1].SelfWheelSkidmarks;
  BikeAnimation* anim = content::RiderModel::MountOn(*c.rig().root, b);
  ASSERT_EQ(b.SelfBikeAnimation, anim);
  engine::Transform* rider = anim->Player;
  engine::Transform* mainBody = b.BikeSettings.MainBody;
  auto& ragdoll = *rider->gameObject().GetComponent<engine::Ragdoll>();
  auto& animator = *rider->gameObject().GetComponent<engine::Animator>();
  c.Throttle(1);
  c.Seconds(2);
  c.Throttle(0);
  EXPECT_EQ(rider->Parent(), mainBody);
  EXPECT_FALSE(b.Crashed);

  engine::Transform& t = c.rig().root->transform();
  t.SetRotation(engine::Quat::Euler(0, t.EulerAngles().y, 80));  // leaning hard, not yet down
  c.Frames(1);
  EXPECT_FALSE(b.Crashed);
  EXPECT_EQ(rider->Parent(), mainBody);

  // Sliding when it goes down: the crash ends the trail.
  c.Throttle(1);
  ASSERT_TRUE(c.Until([&] { return b.Speed >= 50; }, 10));
  c.Steer(1);
  c.Throttle(-1);
  ASSERT_TRUE(c.Until([&] { return marks->lastSkidmark != -1; }, 2));
  t.SetRotation(engine::Quat::Euler(0, t.EulerAngles().y, 100));  // on its side, wheels still on the road
  c.Frames(2);
  c.Release();
  ASSERT_TRUE(b.Crashed);
  EXPECT_EQ(marks->lastSkidmark, -1);
  const int sections = skids->LastSkidmarkUID;
  EXPECT_EQ(rider->Parent(), nullptr) << "thrown off";
  EXPECT_TRUE(ragdoll.IsActive());
  EXPECT_FALSE(animator.Enabled());
  EXPECT_GT(anim->Timer, 0.0f);

  // The ragdoll comes to rest and the rider is put back on the bike, upright.
  EXPECT_TRUE(c.Until([&] { return !b.Crashed; }, anim->RestTime + 1.0));
  EXPECT_EQ(skids->LastSkidmarkUID, sections) << "no trail while down";
  EXPECT_EQ(rider->Parent(), mainBody);
  EXPECT_FALSE(ragdoll.IsActive());
  EXPECT_TRUE(animator.Enabled());
  EXPECT_LT(std::fabs(b.RollDegrees()), 1.0f);
}

}  // namespace
