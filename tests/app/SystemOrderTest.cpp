// The engine's systems run in the order their modules document: input, then
// physics, then the UI's overlays, the renderer, the mixed audio after the
// renderer, and the window's present last.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

TEST(SystemOrder, InstalledSystemsRunInTheDocumentedOrder) {
  World world;
  // Installed in a scrambled order: the frame must sort them by their places.
  struct Entry {
    std::string name;
    const EngineSystem* system;
  };
  AudioOptions nullAudio;
  nullAudio.backend = AudioBackendKind::Null;
  std::vector<Entry> entries = {
      {"audio", &AudioSystem::Install(world, nullAudio)},
      {"render", &RenderSystem::Install(world)},
      {"ui", &UiSystem::Install(world)},
      {"navigation", &NavigationSystem::Install(world)},
      {"physics", &PhysicsSystem::Install(world)},
      {"input", &InputSystem::Install(world)},
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.system->Order() < b.system->Order(); });
  std::vector<std::string> order;
  for (const Entry& e : entries) order.push_back(e.name);
  EXPECT_EQ(order, (std::vector<std::string>{"input", "physics", "navigation", "ui", "render", "audio"}));
  // No two share a place, so the order never rests on installation order.
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].system->Order(), entries[i].system->Order());
  EXPECT_LT(RenderSystem::Install(world).Order(), system_order::kWindow);

  // Each Install returns the system GetSystem finds; installing again keeps it.
  EXPECT_EQ(&PhysicsSystem::Install(world), world.GetSystem<PhysicsSystem>());
  EXPECT_EQ(&InputSystem::Install(world), world.GetSystem<InputSystem>());
}
