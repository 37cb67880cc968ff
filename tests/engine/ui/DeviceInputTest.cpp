// The UI on the real input module and device services: touches (the mouse is
// touch 0) reach widgets, and device toasts appear on the UI.
#include <gtest/gtest.h>

#include "engine/platform/DeviceServices.h"
#include "engine/ui/Button.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/ToastPresenter.h"
#include "engine/ui/UiRoot.h"
#include "support/InputFixture.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

class DeviceInputTest : public testing_support::InputFixture {
 protected:
  testing_support::LogCapture log_;
  DeviceInputTest() {
    root = world().CreateObject("UI Root")->AddComponent<UiRoot>();
    root->SetScreenSize(1920, 1080);
  }
  UiRoot* root = nullptr;
};

TEST_F(DeviceInputTest, ATouchOnAButtonClicksItOnce) {
  Sprite* s = world().CreateObject("Pause", &root->transform())->AddComponent<Sprite>("button", SpriteType::Sliced);
  s->SetSize(120, 80);
  s->SetScreenAnchor(UiSide::Right, 1.0f, -10.0f);
  s->SetScreenAnchor(UiSide::Top, 1.0f, -10.0f);
  Button* button = s->gameObject().AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  Step();
  // 10 units in from the top-right corner at 1.5 pixels per unit.
  const Vec2 inside{1920 - 15 - 90, 1080 - 15 - 60};
  Click(inside);
  EXPECT_EQ(clicks, 1);
  Click({100, 100});
  EXPECT_EQ(clicks, 1);
  // Held down for a few frames, then released: still one click.
  input().TouchDown(0, inside);
  Step(3);
  EXPECT_TRUE(button->IsPressed());
  input().TouchUp(0, inside);
  Step();
  EXPECT_EQ(clicks, 2);
}

TEST_F(DeviceInputTest, ATouchGoesToTheTopmostRootWithAWidgetUnderIt) {
  // A popup on a root of its own above the menus: its button covers the
  // menu's button, and a tap on it must not also press the one beneath.
  auto makeButton = [&](UiRoot* r, const std::string& name, float width, int& clicks) {
    Sprite* s = world().CreateObject(name, &r->transform())->AddComponent<Sprite>("button", SpriteType::Sliced);
    s->SetSize(width, 80);
    s->gameObject().AddComponent<Button>()->onClick.Add([&clicks] { ++clicks; });
  };
  UiRoot* popup = world().CreateObject("Popup Root")->AddComponent<UiRoot>();
  popup->SetScreenSize(1920, 1080);
  popup->sortOrder = 5;
  int menuClicks = 0, okClicks = 0;
  makeButton(root, "Play", 400, menuClicks);
  makeButton(popup, "Ok", 100, okClicks);
  Step();
  Click({960, 540});
  EXPECT_EQ(okClicks, 1);
  EXPECT_EQ(menuClicks, 0);
  // Beside the popup's button the menu's button is reached.
  Click({960 + 150 * 1.5f, 540});
  EXPECT_EQ(okClicks, 1);
  EXPECT_EQ(menuClicks, 1);
  // A press the menus still hold from a lift that never came ends when the
  // same finger goes down on the popup, without a click.
  root->HandlePointer(0, {960 + 150 * 1.5f, 540}, PointerPhase::Began);
  ASSERT_TRUE(root->IsPressing(*world().Find("Play")));
  Click({960, 540});
  EXPECT_FALSE(root->IsPressing(*world().Find("Play")));
  EXPECT_EQ(okClicks, 2);
  EXPECT_EQ(menuClicks, 1);
  // With the popup closed its root no longer takes the touch.
  popup->gameObject().SetActive(false);
  Step();
  Click({960, 540});
  EXPECT_EQ(okClicks, 2);
  EXPECT_EQ(menuClicks, 2);
}

TEST_F(DeviceInputTest, TwoFingersFromTheDeviceHoldTheDriveButtonsOverAMenuRoot) {
  // The menus' root below, the drive buttons on a root above: both fingers
  // go down in the same frame, and each button is held until its own lift.
  UiRoot* hud = world().CreateObject("HUD Root")->AddComponent<UiRoot>();
  hud->SetScreenSize(1920, 1080);
  hud->sortOrder = 2;
  Sprite* menuArea = world().CreateObject("MenuArea", &root->transform())->AddComponent<Sprite>("white");
  menuArea->SetSize(1280, 720);
  menuArea->interactive = true;
  auto makeButton = [&](const std::string& name, float x) {
    Sprite* s = world().CreateObject(name, &hud->transform())->AddComponent<Sprite>("button", SpriteType::Sliced);
    s->SetSize(160, 160);
    s->transform().SetLocalPosition({x, -200, 0});
    return s->gameObject().AddComponent<Button>();
  };
  Button* accel = makeButton("Accel", 500);
  Button* brake = makeButton("Brake", -500);
  Step();
  const Vec2 accelPx = hud->UiToPixels({500, -200}), brakePx = hud->UiToPixels({-500, -200});
  input().TouchDown(0, accelPx);
  input().TouchDown(1, brakePx);
  Step(3);
  EXPECT_TRUE(accel->IsPressed());
  EXPECT_TRUE(brake->IsPressed());
  EXPECT_FALSE(root->IsPressing(menuArea->gameObject()));
  input().TouchUp(1, brakePx);
  Step(2);
  EXPECT_TRUE(accel->IsPressed());
  EXPECT_FALSE(brake->IsPressed());
  input().TouchUp(0, accelPx);
  Step(2);
  EXPECT_FALSE(accel->IsPressed());
  // A finger on the menu area beside the buttons still reaches the menus.
  input().TouchDown(2, {960, 900});
  Step();
  EXPECT_TRUE(root->IsPressing(menuArea->gameObject()));
  input().TouchUp(2, {960, 900});
  Step();
}

TEST_F(DeviceInputTest, DeviceToastsAreShownByTheUi) {
  auto* services = world().AddSystem(std::make_unique<DeviceServices>(world(), &input(), nullptr));
  Step();
  services->ShowToast("Controller connected");
  Step();
  auto* toasts = world().FindObjectOfType<ToastPresenter>();
  ASSERT_NE(toasts, nullptr);
  EXPECT_EQ(toasts->Current(), "Controller connected");
}

}  // namespace
