// CenterOnChild: keeps one child of its object in the middle of the enclosing
// ScrollView's viewport — swipeable pages that settle one at a time. After a
// drag, or on Recenter(), it picks the active child nearest the viewport's
// centre and springs the scroll view there; CenterOn() picks a given child.
//
// Spring: each frame the remaining distance shrinks by 1 - e^(-strength * dt)
// (real time). The largest float value, or infinity, jumps at once, inside
// the call. Events, in order: onCenteringStarted, then onCentered with the
// chosen child (both at once, when the target is chosen), then onFinished
// when the content arrives (at once for a jump).
#pragma once

#include <limits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class GameObject;
class ScrollView;

class CenterOnChild : public Component {
 public:
  static constexpr float kInstant = std::numeric_limits<float>::max();

  float springStrength = 8.0f;
  UiEvent<> onCenteringStarted;
  UiEvent<GameObject*> onCentered;
  UiEvent<> onFinished;

  // The child last chosen, or null.
  GameObject* CenteredObject() const { return centered_.Get(); }
  bool IsSpringing() const { return springing_; }
  void Recenter();
  void CenterOn(Transform* child);
  void StopSpring() { springing_ = false; }

  void Update() override;
  void OnDisable() override { springing_ = false; }
  unsigned Phases() const override { return kUpdate; }

 private:
  ScrollView* FindScrollView() const;
  void ApplyDueLayout();
  void Finish();

  Ref<GameObject> centered_;
  Vec2 target_;  // the scroll view's wanted local position (x, y)
  bool springing_ = false;
};

}  // namespace engine
