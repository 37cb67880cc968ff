#include "game/DontDestroyOnLoad.h"

void DontDestroyOnLoad::Awake() {}
