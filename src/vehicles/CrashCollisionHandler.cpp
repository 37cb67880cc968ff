#include "vehicles/CrashCollisionHandler.h"

void CrashCollisionHandler::OnTriggerEnter(engine::Collider& other) {}
void CrashCollisionHandler::OnTriggerExit(engine::Collider& other) {}
void CrashCollisionHandler::Update() {}
