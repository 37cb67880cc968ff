// Main scene part: the sound manager's slots, filled from the sound bank, and its mixers.
#include "content/main/ScenePart.h"

namespace content {

void BuildSoundSlots(engine::World& world, const MainSceneManagers& managers) {}

}  // namespace content
