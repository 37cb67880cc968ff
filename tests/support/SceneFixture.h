// The headless test harness: a World with no window, a virtual clock with a
// chosen frame time, and lookups by name. Other engine modules add their
// systems (scripted input, null audio, physics...) through AddSystem.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace testing_support {

class SceneFixture : public ::testing::Test {
 protected:
  SceneFixture();
  ~SceneFixture() override;

  engine::World& world() { return *world_; }

  // Advances `frames` frames of `frameSeconds` each (default: the fixture's frame time).
  void Step(int frames = 1);
  void StepSeconds(double seconds);
  void SetFrameTime(double seconds) { frameSeconds_ = seconds; }
  double FrameTime() const { return frameSeconds_; }

  // Builds objects as one scene batch (every Awake before any Start).
  void Build(const std::function<void(engine::World&)>& build);

  engine::GameObject* Find(const std::string& nameOrPath) const { return world_->Find(nameOrPath); }
  // Active or not; a missing object is a test failure (and null).
  engine::GameObject* FindOrFail(const std::string& nameOrPath) const;
  // The object's component; a missing object or component is a test failure (and null).
  template <class T>
  T* Get(const std::string& objectName) const {
    engine::GameObject* go = FindOrFail(objectName);
    T* c = go ? go->GetComponent<T>() : nullptr;
    if (go && !c) ADD_FAILURE() << "object \"" << objectName << "\" has no such component";
    return c;
  }

  // Runs frames until `done` returns true or `maxFrames` pass; true if done.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 10000);

 private:
  std::unique_ptr<engine::World> world_;
  double frameSeconds_ = 1.0 / 60.0;
};

}  // namespace testing_support
