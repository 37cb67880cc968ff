// The key bindings on the real main scene: opened from the Options card,
// rebound with a click and a key, closed with "Done" or Escape, and Escape
// while waiting for a key only stops the wait (the back screen stays shut).
#include <gtest/gtest.h>

#include <string>

#include "controls/ControlsPage.h"
#include "controls/InputManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/GameFlowFixture.h"

namespace game_tests {
namespace {

class KeyBindingsPanel : public GameFlowFixture {
 protected:
  void SetUp() override {
    Boot();
    if (InputManager::Instance->ButtonMap.empty()) GTEST_SKIP() << "the input manager's button table has not landed";
    ASSERT_TRUE(WaitForTop(ScreenType::BikeSelect));
    screens().SetScreen(ScreenType::Options, true, true);
    ASSERT_TRUE(WaitForTop(ScreenType::Options));
  }

  // Touches the active button of this name; false when there is none.
  bool ClickNamed(const std::string& name) {
    for (engine::Button* b : world().FindObjectsOfType<engine::Button>()) {
      if (b->gameObject().Name() != name || !b->IsActiveAndEnabled()) continue;
      auto* widget = b->gameObject().GetComponent<engine::Widget>();
      engine::UiRoot* root = widget->Root();
      root->UpdateLayout();
      Click(root->UiToPixels(widget->WorldRect().Center()));
      return true;
    }
    return false;
  }

  engine::KeyCode KeyOf(const std::string& button, int slot) {
    for (const ButtonMapping& m : InputManager::Instance->ButtonMap)
      if (m.RefName == button) {
        const auto& keys = m.KeysOf(InputManager::ButtonMapColumn::Keyboard);
        return slot < static_cast<int>(keys.size()) ? keys[slot] : engine::KeyCode::None;
      }
    return engine::KeyCode::None;
  }

  std::string Caption(const std::string& buttonName) {
    for (engine::Button* b : world().FindObjectsOfType<engine::Button>())
      if (b->gameObject().Name() == buttonName)
        if (auto* l = b->gameObject().GetComponentInChildren<engine::Label>(true)) return l->Text();
    return "";
  }
};

TEST_F(KeyBindingsPanel, OpensRebindsAndCloses) {
  EXPECT_EQ(ControlsPage::Shown(), nullptr);
  ASSERT_TRUE(ClickNamed("KeyBindingsButton"));
  ControlsPage* page = ControlsPage::Shown();
  ASSERT_NE(page, nullptr) << "the key bindings page is shown";

  ASSERT_TRUE(ClickNamed("Bind_btn_top_0"));
  EXPECT_TRUE(page->IsListening());
  TapKey(engine::KeyCode::V);
  EXPECT_FALSE(page->IsListening());
  EXPECT_EQ(KeyOf("btn_top", 0), engine::KeyCode::V);
  EXPECT_EQ(Caption("Bind_btn_top_0"), "V");

  ASSERT_TRUE(ClickNamed("KeyBindingsDoneButton"));
  EXPECT_EQ(ControlsPage::Shown(), nullptr) << "Done closes the panel";
  EXPECT_EQ(screens().GetTopmostScreen(), ScreenType::Options);
  EXPECT_FALSE(ClickNamed("Bind_btn_top_0")) << "the closed panel takes no touches";
}

TEST_F(KeyBindingsPanel, EscapeStopsTheWaitThenClosesThePanelButNeverOpensTheBackScreen) {
  ASSERT_TRUE(ClickNamed("KeyBindingsButton"));
  ControlsPage* page = ControlsPage::Shown();
  ASSERT_NE(page, nullptr);
  const engine::KeyCode before = KeyOf("btn_top", 0);
  ASSERT_TRUE(ClickNamed("Bind_btn_top_0"));
  ASSERT_TRUE(page->IsListening());

  TapKey(engine::KeyCode::Escape);
  EXPECT_FALSE(page->IsListening());
  EXPECT_EQ(ControlsPage::Shown(), page) << "Escape while waiting only stops the wait";
  EXPECT_EQ(KeyOf("btn_top", 0), before);
  EXPECT_FALSE(game().IsBackscreenOpen);

  TapKey(engine::KeyCode::Escape);
  Step(2);
  EXPECT_EQ(ControlsPage::Shown(), nullptr) << "Escape closes the panel";
  EXPECT_FALSE(game().IsBackscreenOpen);
  EXPECT_EQ(screens().GetTopmostScreen(), ScreenType::Options);

  // Escape with the panel shut is the back key again.
  TapKey(engine::KeyCode::Escape);
  EXPECT_TRUE(StepUntil([&] { return game().IsBackscreenOpen; }, 60));
}

}  // namespace
}  // namespace game_tests
