// The player's saved settings: sound, music and the touch steering method.
#pragma once

#include "game/GameManager.h"

class SettingsStore {
 public:
  SettingsStore() = default;
  SettingsStore(bool soundEnabled, bool musicEnabled, GameManager::ControlMethods controlMethod)
      : SoundEnabled(soundEnabled), MusicEnabled(musicEnabled), ControlMethod(controlMethod) {}

  bool SoundEnabled = true;
  bool MusicEnabled = true;  // reserved: no logic reads or changes it
  GameManager::ControlMethods ControlMethod = GameManager::ControlMethods::Joystick;

  bool operator==(const SettingsStore&) const = default;
};
