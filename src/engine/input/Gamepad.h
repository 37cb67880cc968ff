// The axes and buttons of a game controller, named by position on a standard
// pad (the SDL controller database maps real pads onto this layout). Sticks
// read −1..1 with +X right and +Y down, triggers 0..1.
#pragma once

namespace engine {

enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

enum class GamepadButton {
  South,  // A on an Xbox pad, cross on a PlayStation pad
  East,   // B, circle
  West,   // X, square
  North,  // Y, triangle
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Misc,
  Count
};

inline constexpr int kGamepadAxisCount = static_cast<int>(GamepadAxis::Count);
inline constexpr int kGamepadButtonCount = static_cast<int>(GamepadButton::Count);

}  // namespace engine
