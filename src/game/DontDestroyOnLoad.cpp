#include "game/DontDestroyOnLoad.h"

// Scenes are only ever added to the running one, so every object already
// survives; the marker has nothing to do.
void DontDestroyOnLoad::Awake() {}
