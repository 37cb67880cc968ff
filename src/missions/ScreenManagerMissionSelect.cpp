// The screen manager's mission-selection pages: built across frames from the
// mission catalogue, refreshed when a rating improves, one mode shown at a
// time. Part of ScreenManager (game/ScreenManager.h), kept with the missions.
#include "game/ScreenManager.h"

void ScreenManager::GenerateMissionSelect() {}
engine::Routine ScreenManager::GenerateMissionSelectRoutine() { co_return; }
void ScreenManager::UpdateMissionSelect(bool InitSetup) {}
void ScreenManager::SetMissionMode(int ModeID) {}
