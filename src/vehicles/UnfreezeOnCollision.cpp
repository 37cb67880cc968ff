#include "vehicles/UnfreezeOnCollision.h"

void UnfreezeOnCollision::Awake() {}
void UnfreezeOnCollision::OnCollisionEnter(const engine::Collision& collision) {}
void UnfreezeOnCollision::OnBecameVisible() {}
void UnfreezeOnCollision::OnBecameInvisible() {}
void UnfreezeOnCollision::ResetObj(bool InitCall) {}
void UnfreezeOnCollision::Hide() {}
void UnfreezeOnCollision::Show() {}
