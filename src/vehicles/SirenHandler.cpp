#include "vehicles/SirenHandler.h"

void SirenHandler::Awake() { SirenCounters.assign(SirenLights.size(), 0.0f); }
void SirenHandler::Update() {}
void SirenHandler::SetSirenState(bool Active) { SirenActive = Active; }
