// KeyCode: the keys and buttons the game can ask about. Letters, digits, space,
// return and escape keep their ASCII values, so code and tables can name a key
// by its character; the rest follow one fixed numbering. Mouse buttons and
// joystick buttons are keys too: JoystickButton0 + n is button n on any
// joystick, JoystickKey(slot, n) the same button on one joystick slot.
#pragma once

#include <string>

namespace engine {

// One row per family of keys reads better than one line per key.
// clang-format off
enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  // The select (centre) key of a TV remote; the keyboard's Select key.
  Select = 10,
  Return = 13,
  Pause = 19,
  Escape = 27,  // also the device's back key
  Space = 32,
  Comma = 44,
  Minus = 45,
  Period = 46,
  Slash = 47,
  Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Delete = 127,
  Keypad0 = 256, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadEnter = 271,
  UpArrow = 273,
  DownArrow = 274,
  RightArrow = 275,
  LeftArrow = 276,
  Insert = 277,
  Home = 278,
  End = 279,
  PageUp = 280,
  PageDown = 281,
  F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  RightShift = 303,
  LeftShift = 304,
  RightControl = 305,
  LeftControl = 306,
  RightAlt = 307,
  LeftAlt = 308,
  Mouse0 = 323,  // left button
  Mouse1 = 324,  // right button
  Mouse2 = 325,  // middle button
  JoystickButton0 = 330,   // ... JoystickButton0 + 19: a button on any joystick
  Joystick1Button0 = 350,  // slot 0's buttons, then 20 codes per slot up to slot 7
  Last = Joystick1Button0 + 8 * 20,
};
// clang-format on

inline constexpr int kKeyCodeCount = static_cast<int>(KeyCode::Last);
inline constexpr int kJoystickButtonsPerSlot = 20;
inline constexpr int kJoystickKeySlots = 8;

inline KeyCode operator+(KeyCode base, int offset) { return static_cast<KeyCode>(static_cast<int>(base) + offset); }

// Button `button` (a GamepadButton index) of the joystick in `slot`, or of any
// joystick when slot < 0. KeyCode::None when out of range.
KeyCode JoystickKey(int slot, int button);

// A readable name ("LeftShift", "A", "F11"), for logs and tests.
std::string KeyName(KeyCode key);

}  // namespace engine
