// The game manager: start-up, maps, levels, pause and the control method.
// For now it carries only the enumeration the save data needs; the manager's
// behaviour comes with the game flow.
#pragma once

#include <cstdint>

class GameManager {
 public:
  // The touch steering method, saved in the settings.
  enum class ControlMethods : int32_t {
    Joystick = 0,
    Tilt = 1,
  };
};
