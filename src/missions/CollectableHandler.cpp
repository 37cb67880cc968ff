#include "missions/CollectableHandler.h"

void CollectableHandler::OnEnable() {}
void CollectableHandler::Update() {}
void CollectableHandler::OnTriggerEnter(engine::Collider& other) {}
