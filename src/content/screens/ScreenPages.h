// The screens' pages of the main scene, under one UI root (see ScreenPages.cpp
// for the named containers other subsystems fill).
#pragma once

#include "content/main/MainScene.h"

namespace engine {
class UiRoot;
}

namespace content {

struct ScreenPageRoots {
  engine::UiRoot* root = nullptr;
};

// Builds every screen, the popup and the in-game message into `world` and
// hands them to the managers in `managers` (any of which may be null).
ScreenPageRoots BuildScreenPageTree(engine::World& world, const MainSceneManagers& managers);

}  // namespace content
