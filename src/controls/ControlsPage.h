// ControlsPage: the content of the Controls page under Options. It lists
// every logical button that is read by keys in the column in use (the
// keyboard's without a controller, else the main controller's family) with
// its first and second key or pad button. Clicking one of them waits for the
// next key or pad button and binds it there; a clash, a reserved key or a
// key of the wrong device is refused with a message and changes nothing.
// Escape stops waiting. "Reset to defaults" puts the shipped table back.
// Every change is saved at once (ControlBindings::Save).
//
// Build() makes the page as a child of the Options screen's container; its
// root object is named kRootName, its widgets "Bind_<button>_<0|1>",
// "ResetBindingsButton" and "BindingsMessage". Rows the column in use does
// not rebind are hidden and the others close up, so the page stays short.
//
// Shown in a panel, the page closes it on Escape while it is not waiting
// for a key (OnClose); Shown() tells the game's back key to leave that
// Escape alone.
#pragma once

#include <functional>
#include <string>

#include "controls/InputManager.h"
#include "engine/core/Component.h"

namespace engine {
class Label;
class Transform;
class World;
}  // namespace engine

class ControlsPage : public engine::Component {
 public:
  static constexpr const char* kRootName = "ControlsPage";

  static ControlsPage* Build(engine::World& world, engine::Transform* parent);

  // Waits for the key that goes into `slot` of `button`'s list.
  void Listen(const std::string& button, int slot);
  bool IsListening() const { return !listenButton_.empty(); }
  // Waiting for a key, or the wait ended in this frame: the keys belong to
  // the page, and the menu highlight must not take them for a move or a
  // confirm (the key just bound would press the button again).
  bool IsTakingKeys() const;
  void ResetToDefaults();
  const std::string& Message() const { return message_; }

  // What Escape does when the page is not waiting for a key; empty: nothing.
  std::function<void()> OnClose;
  // The page on screen now, or null.
  static ControlsPage* Shown() { return shown_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  void Refresh();
  void SetMessage(const std::string& text);
  InputManager::ButtonMapColumn Column() const;

  static inline ControlsPage* shown_ = nullptr;
  engine::Label* messageLabel_ = nullptr;
  // Escape came while not waiting: closes on the next frame, so the game's
  // back key, whichever runs first this frame, still sees the page shown.
  bool closePending_ = false;
  std::string listenButton_;
  int listenSlot_ = 0;
  long listenStartFrame_ = -1;  // the key of that frame started the wait (a menu confirm)
  long listenEndFrame_ = -1;
  std::string message_;
};
