// The key bindings on the real main scene: opened from the Options card,
// rebound with a click and a key, closed with "Done" or Escape, and Escape
// while waiting for a key only stops the wait (the back screen stays shut);
// with the keyboard or a pad alone the highlight opens, works and closes
// the panel while the Options highlight beneath it stays put.
#include <gtest/gtest.h>

#include <string>

#include "controls/ControlsPage.h"
#include "controls/InputManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Sprite.h"
#include "game/GameFlowFixture.h"
#include "game/ScreenOptionHighlightHandler.h"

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

class KeyBindingsHighlight : public MenuDriving<KeyBindingsPanel> {
 protected:
  void SetUp() override {
    PlugDevice();
    KeyBindingsPanel::SetUp();
  }

  // The highlight of the Options screen and that of the panel over it.
  ScreenOptionHighlightHandler* Highlight(bool panel) {
    for (ScreenOptionHighlightHandler* h : world().FindObjectsOfType<ScreenOptionHighlightHandler>(true))
      if (h->ScreenType == ScreenType::Options && (h->gameObject().Name() == "KeyBindingsPanel") == panel) return h;
    return nullptr;
  }
  static std::string Selected(const ScreenOptionHighlightHandler& h) {
    if (h.SelectedID < 0 || h.SelectedID >= static_cast<int>(h.Buttons.size())) return "";
    const engine::Sprite* sprite = h.Buttons[static_cast<size_t>(h.SelectedID)].ButtonSprite;
    return sprite ? sprite->gameObject().Name() : "";
  }
  // Moves `h`'s highlight on until it stands on `name`; false when it never does.
  bool MoveTo(ScreenOptionHighlightHandler& h, const std::string& name, bool backwards = false) {
    for (int i = 0; i < 40 && Selected(h) != name; ++i) backwards ? Previous() : Next();
    return Selected(h) == name;
  }
};

TEST_P(KeyBindingsHighlight, OpensWorksAndClosesThePanelWhileTheOptionsBeneathWait) {
  ScreenOptionHighlightHandler* options = Highlight(false);
  ScreenOptionHighlightHandler* panel = Highlight(true);
  ASSERT_TRUE(options && panel);
  ASSERT_TRUE(MoveTo(*options, "KeyBindingsButton"));
  Confirm();
  ControlsPage* page = ControlsPage::Shown();
  ASSERT_NE(page, nullptr) << "the highlighted Key bindings button opens the panel";
  const int optionsAt = options->SelectedID;

  // The first key button: a confirm starts the wait, and the confirm itself
  // is not taken for the new key; the keys pressed while waiting move nothing.
  ASSERT_GT(panel->SelectedID, -1);
  const std::string first = Selected(*panel);
  ASSERT_EQ(first.rfind("Bind_", 0), 0u) << first;
  const std::string caption = Caption(first);
  Confirm();
  ASSERT_TRUE(page->IsListening());
  EXPECT_EQ(Selected(*panel), first);
  TapKey(engine::KeyCode::Escape);  // stops the wait only
  EXPECT_FALSE(page->IsListening());
  EXPECT_EQ(Caption(first), caption) << "no key was bound";
  EXPECT_EQ(ControlsPage::Shown(), page);

  Next();
  EXPECT_NE(Selected(*panel), first) << "the panel's highlight moves";
  EXPECT_EQ(options->SelectedID, optionsAt) << "the Options highlight beneath does not";
  ASSERT_TRUE(MoveTo(*panel, "KeyBindingsDoneButton", true));
  EXPECT_EQ(options->SelectedID, optionsAt);
  Confirm();
  EXPECT_EQ(ControlsPage::Shown(), nullptr) << "Done closes the panel";
  EXPECT_EQ(screens().GetTopmostScreen(), ScreenType::Options);
  EXPECT_EQ(Selected(*options), "KeyBindingsButton") << "the Options highlight is where it was";
  Next();
  EXPECT_NE(options->SelectedID, optionsAt) << "and moves again";
}

INSTANTIATE_TEST_SUITE_P(Devices, KeyBindingsHighlight, MenuDevices(), MenuDeviceName);

}  // namespace
}  // namespace game_tests
