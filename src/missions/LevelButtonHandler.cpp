#include "missions/LevelButtonHandler.h"

void LevelButtonHandler::OnClick() { DoEvent(); }
void LevelButtonHandler::OnControllerSelect() { DoEvent(); }
void LevelButtonHandler::DoEvent() {}
