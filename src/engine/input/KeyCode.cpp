/*
 * Builds joystick key codes from a slot and a button, and turns any key code into text. Both
 * functions work by offsets within runs of consecutive enum values, so inserting a value into such
 * a run or moving its start changes their results.
 */
#include "engine/input/KeyCode.h"

namespace engine {

KeyCode JoystickKey(int slot, int button) {
  // Checked before the slot because a button of 20 or more would land on the codes of the next
  // slot.
  if (button < 0 || button >= kJoystickButtonsPerSlot) return KeyCode::None;
  if (slot < 0) return KeyCode::JoystickButton0 + button;
  if (slot >= kJoystickKeySlots) return KeyCode::None;
  // Slot 1, button 3 gives 350 + 1 * 20 + 3 = 373.
  return KeyCode::Joystick1Button0 + (slot * kJoystickButtonsPerSlot + button);
}

// Runs of keys are named by arithmetic first; the switch handles the single keys left over.
std::string KeyName(KeyCode key) {
  const int k = static_cast<int>(key);
  // Letter codes are lower-case ASCII, the names upper case: code 100 is 'A' + 3, "D".
  if (key >= KeyCode::A && key <= KeyCode::Z) return std::string(1, static_cast<char>('A' + (k - 'a')));
  if (key >= KeyCode::Alpha0 && key <= KeyCode::Alpha9) return "Alpha" + std::to_string(k - '0');
  if (key >= KeyCode::Keypad0 && key <= KeyCode::Keypad9) return "Keypad" + std::to_string(k - 256);
  if (key >= KeyCode::F1 && key <= KeyCode::F12) return "F" + std::to_string(k - static_cast<int>(KeyCode::F1) + 1);
  // Covers 330 to 349, so the last name is "JoystickButton19".
  if (key >= KeyCode::JoystickButton0 && key < KeyCode::Joystick1Button0)
    return "JoystickButton" + std::to_string(k - static_cast<int>(KeyCode::JoystickButton0));
  if (key >= KeyCode::Joystick1Button0 && key < KeyCode::Last) {
    // Slots are printed from 1 though JoystickKey counts them from 0: code 373 gives i = 23 and
    // "Joystick2Button3".
    const int i = k - static_cast<int>(KeyCode::Joystick1Button0);
    return "Joystick" + std::to_string(i / kJoystickButtonsPerSlot + 1) + "Button" +
           std::to_string(i % kJoystickButtonsPerSlot);
  }
  switch (key) {
    case KeyCode::None:
      return "None";
    case KeyCode::Backspace:
      return "Backspace";
    case KeyCode::Tab:
      return "Tab";
    case KeyCode::Select:
      return "Select";
    case KeyCode::Return:
      return "Return";
    case KeyCode::Pause:
      return "Pause";
    case KeyCode::Escape:
      return "Escape";
    case KeyCode::Space:
      return "Space";
    case KeyCode::Comma:
      return "Comma";
    case KeyCode::Minus:
      return "Minus";
    case KeyCode::Period:
      return "Period";
    case KeyCode::Slash:
      return "Slash";
    case KeyCode::Delete:
      return "Delete";
    case KeyCode::KeypadEnter:
      return "KeypadEnter";
    case KeyCode::UpArrow:
      return "UpArrow";
    case KeyCode::DownArrow:
      return "DownArrow";
    case KeyCode::RightArrow:
      return "RightArrow";
    case KeyCode::LeftArrow:
      return "LeftArrow";
    case KeyCode::Insert:
      return "Insert";
    case KeyCode::Home:
      return "Home";
    case KeyCode::End:
      return "End";
    case KeyCode::PageUp:
      return "PageUp";
    case KeyCode::PageDown:
      return "PageDown";
    case KeyCode::RightShift:
      return "RightShift";
    case KeyCode::LeftShift:
      return "LeftShift";
    case KeyCode::RightControl:
      return "RightControl";
    case KeyCode::LeftControl:
      return "LeftControl";
    case KeyCode::RightAlt:
      return "RightAlt";
    case KeyCode::LeftAlt:
      return "LeftAlt";
    case KeyCode::Mouse0:
      return "Mouse0";
    case KeyCode::Mouse1:
      return "Mouse1";
    case KeyCode::Mouse2:
      return "Mouse2";
    default:
      // A code without a name still gives distinct text, such as "Key300".
      return "Key" + std::to_string(k);
  }
}

}  // namespace engine
