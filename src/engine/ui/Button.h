// Button: makes its object's widget a button — interactive, tinted while
// pressed (and greyed while not enabled), calling its onClick callbacks on a
// click. The game's button actions can instead be their own PointerHandler
// components on the same object; both receive the events.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Widget;

class Button : public Component, public PointerHandler {
 public:
  // The widget that is tinted; its object's own widget when not set.
  Ref<Widget> tintTarget;
  Color pressedTint{0.75f, 0.75f, 0.75f, 1.0f};
  Color disabledTint{0.5f, 0.5f, 0.5f, 1.0f};
  UiEvent<> onClick;
  UiEvent<> onDoubleClick;

  bool IsPressed() const { return pressed_; }
  bool IsInteractable() const { return interactable_; }
  void SetInteractable(bool interactable);

  void Awake() override;
  void OnDisable() override;
  void OnPress(bool isDown) override;
  void OnClick() override;
  void OnDoubleClick() override;
  unsigned Phases() const override { return 0; }

 private:
  void ApplyTint(bool wasTinted);
  Widget* Target() const;

  Color normal_ = Color::White();
  bool pressed_ = false;
  bool interactable_ = true;
};

}  // namespace engine
