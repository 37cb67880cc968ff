#include "missions/ModeSelectionHandler.h"

std::string ModeSelectionHandler::SecondsToFormattedTime(int Seconds) { return {}; }
void ModeSelectionHandler::OnEnable() {}
void ModeSelectionHandler::Update() {}
