// RenderTestScene: the "render-test" scene, a showcase and check of the
// renderer — lit boxes on a ground plane in distance fog under the sky, a
// looping particle burst, two flashing halo lamps and an instanced block of
// 5,000 boxes, seen by one camera. Register() makes it buildable by name.
#pragma once

namespace engine {
class World;
}

namespace content {

class RenderTestScene {
 public:
  static constexpr const char* kName = "render-test";
  static constexpr int kBlockColumns = 100;
  static constexpr int kBlockRows = 50;  // 5,000 boxes
  static void Register();
  static void Build(engine::World& world);
};

}  // namespace content
