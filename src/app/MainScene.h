// The main scene, registered as "Main". For now it holds the frame-rate demo;
// the game's own main scene (managers, screens, catalogues) replaces it.
#pragma once

namespace app {

inline constexpr const char* kMainSceneName = "Main";

// Registers "Main" unless a scene of that name is registered already.
void RegisterMainScene();

}  // namespace app
