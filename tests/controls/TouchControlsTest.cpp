// The on-screen controls as the main scene lays them out, driven with the
// mouse as the finger through the real UI, and tilt steering through the
// desktop's accelerometer reading.
#include <gtest/gtest.h>

#include <cmath>

#include "ControlsFixture.h"
#include "content/main/ScenePart.h"
#include "controls/AccelerometerManager.h"
#include "controls/CameraManager.h"
#include "controls/TouchJoystick.h"
#include "controls/VehicleAccelButtonHandler.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/Widget.h"

namespace {

using controls_test::ControlsFixture;
using engine::Vec2;

// Puts the real on-screen controls on top of the managers of ControlsFixture. Everything is made
// in one batch, and the optional `screens` function runs first, so the containers it makes already
// exist when the controls are built and attached. Input goes through the UI from pixels, as a
// finger would.
class TouchControlsTest : public ControlsFixture {
 protected:
  void BuildControls(const std::function<void(engine::World&)>& screens = nullptr) {
    BuildManagers([&](engine::World& w) {
      if (screens) screens(w);
      content::MainSceneManagers m;
      m.Game = game;
      m.Input = inputManager;
      m.Camera = w.CreateObject("CameraManager")->AddComponent<CameraManager>();
      m.Accelerometer = accelerometer = w.CreateObject("AccelerometerManager")->AddComponent<AccelerometerManager>();
      content::BuildControls(w, m);
      content::AttachTouchControls(w, m);
    });
    root = FindOrFail("ControlsOverlay")->GetComponent<engine::UiRoot>();
    Step();
  }
  // The pixel at the centre of a named widget.
  Vec2 CentreOf(const std::string& name) {
    // The layout is brought up to date first, because a rectangle read after SetScreenSize() could
    // otherwise still belong to the old size.
    root->UpdateLayout();
    return root->UiToPixels(FindOrFail(name)->GetComponent<engine::Widget>()->WorldRect().Center());
  }
  // Moving and pressing each take a frame of their own, so the UI sees the pointer arrive before
  // it sees the button go down.
  void MouseTo(Vec2 px) {
    input().MouseMove(px);
    Step();
  }
  void MouseButton(bool down) {
    input().MouseButton(0, down);
    Step();
  }

  engine::UiRoot* root = nullptr;
  AccelerometerManager* accelerometer = nullptr;
};

TEST_F(TouchControlsTest, TheStickSteersFromTheFirstPixelAndStopsAtItsRim) {
  BuildControls();
  const Vec2 centre = CentreOf("TouchJoystick");
  MouseTo(centre);
  MouseButton(true);
  MouseTo(centre + Vec2{4, 0});  // under the UI's drag threshold
  // At this window size a pixel is one UI unit and the stick's radius is 50 units, so 4 pixels
  // give 0.08.
  EXPECT_NEAR(inputManager->GetHorizontalTurn(), 4.0f / 50.0f, 1e-3f);
  MouseTo(centre + Vec2{300, 300});  // far outside the circle
  const TouchJoystick& stick = *TouchJoystick::Instance;
  EXPECT_NEAR(stick.PercentMovement().Length(), 1.0f, 1e-3f) << "the knob stays on the rim";
  // The finger is at 45 degrees, so a push held to length 1 has two equal parts of sqrt(0.5),
  // about 0.707. Limiting each axis by itself would give 1 and 1 instead.
  EXPECT_NEAR(inputManager->GetHorizontalTurn(), std::sqrt(0.5f), 1e-3f);
  EXPECT_NEAR(inputManager->GetAxis("Vertical"), std::sqrt(0.5f), 1e-3f);
  MouseButton(false);
  // Letting go has to bring back both the axis and the knob, or the bike would keep on turning.
  EXPECT_FLOAT_EQ(inputManager->GetHorizontalTurn(), 0.0f);
  EXPECT_FLOAT_EQ(stick.PercentMovement().Length(), 0.0f);
}

TEST_F(TouchControlsTest, TheStickMeasuresInUiUnitsAtAnyWindowSize) {
  BuildControls();
  root->SetScreenSize(2560, 1440);  // two pixels per unit
  // The centre is taken after the size change, since the stick now lies at other pixels.
  const Vec2 centre = CentreOf("TouchJoystick");
  MouseTo(centre);
  MouseButton(true);
  MouseTo(centre + Vec2{-40, 0});
  // 40 pixels at two pixels per unit are 20 units, and 20 of 50 gives -0.4 to the left.
  EXPECT_NEAR(inputManager->GetHorizontalTurn(), -20.0f / 50.0f, 1e-3f);
  MouseButton(false);
}

TEST_F(TouchControlsTest, DriveButtonsWriteTheirAxesAndAReleaseZeroesTheSharedAxis) {
  BuildControls();
  MouseTo(CentreOf("AccelerateButton"));
  MouseButton(true);
  EXPECT_FLOAT_EQ(inputManager->GetAcceleration(), 1.0f);
  // A second finger taps the brake while the throttle is held.
  input().TouchDown(1, CentreOf("BrakeButton"));
  Step();
  // Both buttons write the same axis and the last write stands: the brake's -1 replaces the
  // throttle's 1, and they are not added up to 0.
  EXPECT_FLOAT_EQ(inputManager->GetAcceleration(), -1.0f);
  input().TouchUp(1, CentreOf("BrakeButton"));
  Step(2);
  // The brake writes 0 as it is let go, and the held throttle does not write its 1 again.
  EXPECT_FLOAT_EQ(inputManager->GetAcceleration(), 0.0f) << "the throttle is held, yet the axis is 0";
  MouseButton(false);
  MouseTo(CentreOf("LeanBackButton"));
  MouseButton(true);
  EXPECT_FLOAT_EQ(inputManager->GetWheelie(), 1.0f);
  MouseButton(false);
  EXPECT_FLOAT_EQ(inputManager->GetWheelie(), 0.0f);
}

TEST_F(TouchControlsTest, TiltSteersInGameAndCalibrationMakesTheHoldNeutral) {
  BuildControls();
  // Tilt needs both this method and a running level, here a free ride.
  game->SetControlMethod(GameManager::ControlMethods::Tilt);
  missions->IsActiveFreeplay = true;
  // The desktop's --tilt, given before the level is entered, still steers.
  input().SetTiltDegrees(30.0f);
  // Calibrating does not take away the angle given with SetTiltDegrees(), otherwise the reading
  // below would be 0 and not 0.5.
  accelerometer->SetCalibrationAngle();
  // The reading is smoothed over time, so half a second of frames lets it settle before it is
  // compared.
  Step(30);
  EXPECT_NEAR(inputManager->GetHorizontalTurn(), 0.5f, 0.01f) << "30 degrees right";

  // A device held tilted when the level starts: that hold is straight ahead.
  const float r = 20.0f * engine::kDeg2Rad;
  // This is a device turned by 20 degrees: x is about 0.34 and z about -0.94. It is set before the
  // calibration, which takes the reading of that moment as straight ahead.
  input().SetAcceleration({std::sin(r), -0.5f, -std::cos(r)});
  accelerometer->SetCalibrationAngle();
  Step(30);
  EXPECT_NEAR(inputManager->GetHorizontalTurn(), 0.0f, 0.01f);
  input().SetAcceleration({0.0f, -0.5f, -1.0f});  // turned back to level
  Step(30);
  // The new neutral lies 20 degrees to the right, so a level device now counts as turned 20
  // degrees to the left.
  EXPECT_LT(inputManager->GetHorizontalTurn(), -0.2f) << "level again steers left of the new hold";

  // Out of a level, or with the joystick method, tilt writes nothing.
  inputManager->SetAxis("Horizontal_TouchInput", 0.0f);
  // The axis was set to 0 by hand just before. If tilt still wrote to it, the five frames after
  // this change would move it away from 0.
  game->SetControlMethod(GameManager::ControlMethods::Joystick);
  Step(5);
  EXPECT_FLOAT_EQ(inputManager->GetHorizontalTurn(), 0.0f);
}

TEST_F(TouchControlsTest, AContainerTheScreenFilledItselfKeepsItsOwnControls) {
  // Stands in for a screen that brings its own containers, one already holding a throttle button
  // and one empty.
  BuildControls([](engine::World& w) {
    engine::GameObject* hud = w.CreateObject("HUD");
    engine::GameObject* buttons = w.CreateObject("ButtonControlsContainer", &hud->transform());
    w.CreateObject("ThrottleButton", &buttons->transform())->AddComponent<VehicleAccelButtonHandler>();
    w.CreateObject("TiltControlsContainer", &hud->transform());
  });
  // One handler is the screen's own and two were added to the empty tilt container. The container
  // that had a button got nothing more.
  EXPECT_EQ(world().FindObjectsOfType<VehicleAccelButtonHandler>(true).size(), 3u) << "theirs, plus the two tilt buttons";
  EXPECT_EQ(TouchJoystick::Instance, nullptr);
  // The game must refer to the container the screen made and not to a second one with the same
  // name.
  EXPECT_EQ(game->ButtonControlsContainer, world().FindIncludingInactive("ButtonControlsContainer"));
}

TEST_F(TouchControlsTest, FaceDownTheSmoothedReadingFoldsOver) {
  BuildControls();
  // A positive z is the opposite of the level device above, which reads -1. Though y is no larger
  // than 0.25 in size in either case, the results reach 1 or more, and their sign follows y.
  input().SetAcceleration({0.0f, -0.1f, 0.5f});
  accelerometer->GetAngle(true);
  EXPECT_FLOAT_EQ(accelerometer->RawSmoothedAngle.y, -1.0f);
  input().SetAcceleration({0.0f, 0.25f, 0.5f});
  accelerometer->GetAngle(true);
  EXPECT_FLOAT_EQ(accelerometer->RawSmoothedAngle.y, 1.5f);
}

}  // namespace
