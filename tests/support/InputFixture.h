// InputFixture: the headless scene fixture with an input system, plus short
// helpers to script a player: tap or hold keys, click or drag a touch, plug a
// controller in. Link engine_input into the test program to use it.
//
//   TEST_F(MyTest, ...) { Build(...); HoldKey(engine::KeyCode::UpArrow, 30); Click({100, 200}); }
#pragma once

#include <memory>
#include <string>

#include "engine/input/InputSystem.h"
#include "support/SceneFixture.h"

namespace testing_support {

class InputFixture : public SceneFixture {
 protected:
  InputFixture() : input_(&engine::InputSystem::Install(world())) {}

  engine::InputSystem& input() { return *input_; }

  // Down for one frame, released in the next (runs two frames).
  void TapKey(engine::KeyCode key) {
    input_->TapKey(key);
    Step(2);
  }
  // Held through `frames` frames, then released (runs frames + 1 frames).
  void HoldKey(engine::KeyCode key, int frames) {
    input_->PressKey(key);
    Step(frames);
    input_->ReleaseKey(key);
    Step();
  }
  // A touch (finger 0, like the mouse) that begins and ends at `position`.
  void Click(engine::Vec2 position, int fingerId = 0) {
    input_->TouchDown(fingerId, position);
    input_->TouchUp(fingerId, position);
    Step(2);
  }
  // A touch from `from` to `to` over `frames` frames of movement.
  void Drag(engine::Vec2 from, engine::Vec2 to, int frames = 10, int fingerId = 0) {
    input_->TouchDown(fingerId, from);
    Step();
    for (int i = 1; i <= frames; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(frames);
      input_->TouchMove(fingerId, from + (to - from) * t);
      Step();
    }
    input_->TouchUp(fingerId, to);
    Step();
  }
  int PlugController(const std::string& name) { return input_->ConnectJoystick(name); }

 private:
  engine::InputSystem* input_;
};

}  // namespace testing_support
