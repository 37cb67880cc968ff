#include "world/RemoveAllComponentsFromChildren.h"

void RemoveAllComponentsFromChildren::RemoveChildComponents() {}
