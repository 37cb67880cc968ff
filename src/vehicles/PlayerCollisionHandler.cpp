#include "vehicles/PlayerCollisionHandler.h"

void PlayerCollisionHandler::OnCollisionEnter(const engine::Collision& collision) {}
