#include "game/ButtonHandler.h"

void ButtonHandler::OnClick() {}
void ButtonHandler::OnPress(bool IsDown) { IsPressDown = IsDown; }
void ButtonHandler::OnDoubleClick() {}
void ButtonHandler::OnControllerSelect() {}
void ButtonHandler::CallEvent() {}
void ButtonHandler::Update() {}
void ButtonHandler::OnDisable() { IsPressDown = false; }
