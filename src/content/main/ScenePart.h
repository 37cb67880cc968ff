// The parts of the main scene that each subsystem authors, one function per
// part, each in its own file so their owners never edit the same one. The
// builder calls them after creating the managers and before any creation
// step runs, in this order: sound, controls, vehicles, rider, missions,
// traffic, screens. A part fills its managers' scene data (catalogues,
// templates, slots, tables) and may create objects of its own.
#pragma once

#include "content/main/MainScene.h"

namespace content {

void BuildSoundSlots(engine::World& world, const MainSceneManagers& managers);          // SoundSlots.cpp
void BuildControls(engine::World& world, const MainSceneManagers& managers);            // ControlsSetup.cpp
void BuildVehicleCatalogue(engine::World& world, const MainSceneManagers& managers);    // VehicleCatalogue.cpp
void BuildRiderAndSelection(engine::World& world, const MainSceneManagers& managers);   // RiderSetup.cpp
void BuildMissionCatalogue(engine::World& world, const MainSceneManagers& managers);    // MissionCatalogue.cpp
void BuildPursuitTemplates(engine::World& world, const MainSceneManagers& managers);    // PursuitTemplates.cpp
void BuildTrafficSetup(engine::World& world, const MainSceneManagers& managers);        // TrafficSetup.cpp
void BuildScreenPages(engine::World& world, const MainSceneManagers& managers);         // screens/ScreenPages.cpp
// After the screens: the missions' HUD, selection pages and results widgets in them.
void BuildMissionScreens(engine::World& world, const MainSceneManagers& managers);      // MissionCatalogue.cpp
// After the screens: the touch controls go into the Ingame screen's containers.
void AttachTouchControls(engine::World& world, const MainSceneManagers& managers);      // ControlsSetup.cpp
// The game manager builds the cities over frames (MapLoading.cpp).
void UseStagedMapLoading(GameManager& game);

}  // namespace content
