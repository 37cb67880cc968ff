// A touch on the screen, as the game reads it each frame. On the desktop the
// left mouse button is touch 0. Positions are framebuffer pixels with the
// origin at the bottom-left corner; deltaPosition is the movement since the
// previous frame.
#pragma once

#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;
  Vec2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

}  // namespace engine
