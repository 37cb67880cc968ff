// Small helpers the game-flow classes share: the menu sound every button and
// screen action plays, the short haptic pulse, and screen requests that do
// nothing while a manager is missing (a test scene may leave one out).
#pragma once

#include "audio/SoundManager.h"
#include "engine/core/World.h"
#include "engine/platform/DeviceServices.h"
#include "game/ScreenManager.h"

namespace flow {

// Menu actions play at pitch 1, volume 0.75, not looping.
inline void PlayMenuSound(SoundManager::SoundList sound) {
  if (SoundManager::Instance) SoundManager::Instance->PlaySound(sound, 1.0f, 0.75f, false);
}

// Popups and in-game messages beep at full volume.
inline void PlayNotificationBeep() {
  if (SoundManager::Instance) SoundManager::Instance->PlaySound(SoundManager::SoundList::NotificationBeep, 1.0f, 1.0f, false);
}

inline void HapticPulse(const engine::World& world) {
  if (auto* device = world.GetSystem<engine::DeviceServices>()) device->HapticPulse();
}

inline void SetScreen(ScreenType screen, bool closeOthers = true) {
  if (ScreenManager::Instance) ScreenManager::Instance->SetScreen(screen, closeOthers, true);
}

inline void HideScreen(ScreenType screen) {
  if (ScreenManager::Instance) ScreenManager::Instance->HideScreen(screen, true);
}

inline bool IsScreenActive(ScreenType screen) {
  return ScreenManager::Instance && ScreenManager::Instance->IsScreenActive(screen);
}

inline bool IsIngame() { return ScreenManager::Instance && ScreenManager::Instance->IsIngame(); }

}  // namespace flow
