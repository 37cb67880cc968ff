/*
 * Sends pointer taps and controller confirms down one path, so both sound alike and start the
 * level named by the button's two ids.
 */
#include "missions/LevelButtonHandler.h"

#include "audio/SoundManager.h"
#include "game/GameManager.h"

void LevelButtonHandler::OnClick() { DoEvent(); }
void LevelButtonHandler::OnControllerSelect() { DoEvent(); }

void LevelButtonHandler::DoEvent() {
  if (SoundManager::Instance) SoundManager::Instance->PlaySound(SoundManager::SoundList::Select, 1.0f, 0.75f, false);
  if (GameManager::Instance) GameManager::Instance->StartLevel(ModeId, MissionId);
}
