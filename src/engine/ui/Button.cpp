#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Widget.h"

namespace engine {

Widget* Button::Target() const { return tintTarget ? tintTarget.Get() : GetComponent<Widget>(); }

void Button::Awake() {
  if (Widget* own = GetComponent<Widget>()) own->interactive = true;
}

// The colour is taken when a tint starts and given back when it ends, so
// code that recolours the widget meanwhile (a highlight) is not overwritten
// while the button rests.
void Button::SetInteractable(bool interactable) {
  if (interactable == interactable_) return;
  const bool wasTinted = pressed_ || !interactable_;
  interactable_ = interactable;
  if (!interactable) pressed_ = false;
  ApplyTint(wasTinted);
}

void Button::ApplyTint(bool wasTinted) {
  Widget* t = Target();
  if (!t) return;
  const bool tinted = pressed_ || !interactable_;
  if (!wasTinted && tinted) normal_ = t->GetColor();
  if (tinted)
    t->SetColor(normal_ * (!interactable_ ? disabledTint : pressedTint));
  else if (wasTinted)
    t->SetColor(normal_);
}

void Button::OnDisable() {
  if (!pressed_) return;
  pressed_ = false;
  ApplyTint(true);
}

void Button::OnPress(bool isDown) {
  if (!interactable_ || isDown == pressed_) return;
  pressed_ = isDown;
  ApplyTint(!isDown);
}

void Button::OnClick() {
  if (!interactable_) return;
  onClick.Invoke();
}

void Button::OnDoubleClick() {
  if (!interactable_) return;
  onDoubleClick.Invoke();
}

}  // namespace engine
