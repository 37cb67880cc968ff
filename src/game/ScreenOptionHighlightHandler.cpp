#include "game/ScreenOptionHighlightHandler.h"

void ScreenOptionHighlightHandler::RunSetup() {}
void ScreenOptionHighlightHandler::ChangeSelection(bool leftMovement) {}
void ScreenOptionHighlightHandler::ForceDefaultColours() {}
void ScreenOptionHighlightHandler::StoreButtonColours() {}
void ScreenOptionHighlightHandler::Awake() {}
void ScreenOptionHighlightHandler::OnEnable() {}
void ScreenOptionHighlightHandler::Update() {}
