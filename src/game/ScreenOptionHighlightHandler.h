// ScreenOptionHighlightHandler: lets a game controller or TV remote move a
// highlight over the buttons of one screen (or of the popup) and confirm the
// highlighted one, which then acts exactly as if it had been touched. Hidden
// options are skipped, navigation wraps at both ends, and only the handler of
// the topmost screen (or of the open popup) reacts.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/ScreenManager.h"

namespace engine {
class Button;
class Sprite;
}  // namespace engine
class ButtonHandler;
class InputManager;
class LevelButtonHandler;

// One navigable option: a sprite to tint and at most one event target —
// a game action, a mission button, or a plain widget button (one that opens
// or closes a panel within its page), which a confirm clicks.
struct ScreenButtons {
  engine::Sprite* ButtonSprite = nullptr;
  ButtonHandler* ButtonEvent = nullptr;
  LevelButtonHandler* LevelButtonEvent = nullptr;
  engine::Button* PlainButton = nullptr;
  engine::Color DefaultColor;
};

class ScreenOptionHighlightHandler : public engine::Component {
 public:
  std::vector<ScreenButtons> Buttons;
  int SelectedID = -1;  // -1 = no option highlighted
  bool IsSetup = false;
  int StartingSelection = 0;
  bool IsPopupMessage = false;
  ::ScreenType ScreenType = ::ScreenType::Unknown;
  // A panel over this screen with a highlight of its own (same ScreenType):
  // while the panel is shown it takes the menu input, and this handler
  // waits, keeping its highlight for when the panel closes.
  ScreenOptionHighlightHandler* PanelOver = nullptr;
  // While this answers true the menu input belongs to something else on
  // the page (a key-bindings page waiting for a key): read, but not acted on.
  std::function<bool()> InputTaken;

  // The keyboard is driving the menus (no controller is connected): set by a
  // menu key, cleared by a touch; shared by every screen's handler.
  static bool KeyboardNavigation;

  void RunSetup();
  void ChangeSelection(bool leftMovement);
  void ForceDefaultColours();
  void StoreButtonColours();

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  bool HighlightAvailable(const InputManager& input) const;
};
