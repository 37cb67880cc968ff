#include "missions/LevelPageRef.h"

// A holder of authored references; it has no behaviour of its own.
