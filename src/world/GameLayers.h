// GameLayers: the engine layers the game's scenes use, by number and name.
// Traffic reads the road layer under its cars, the hazards tell the bike's
// own layers apart, the props and the water have theirs. NameAll() gives the
// names to the engine once at start-up (naming twice is harmless).
#pragma once

namespace world {

struct GameLayers {
  static constexpr int kDefault = 0;
  static constexpr int kWater = 4;  // the engine's own "Water"
  static constexpr int kRoad = 8;
  static constexpr int kPlayer = 9;
  static constexpr int kBike = 10;
  static constexpr int kAI = 11;
  static constexpr int kDynamicAI = 12;
  static constexpr int kProps = 13;
  static constexpr int kBuildings = 14;
  static constexpr int kWheel = 15;  // the bike's wheel colliders
  static void NameAll();
};

// The tag of every road surface, which the bike's crash trigger treats as terrain.
inline constexpr const char* kStreetTag = "Street";
inline constexpr const char* kWaterTag = "Water";

}  // namespace world
