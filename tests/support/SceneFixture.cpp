/*
 * Drives a World frame by frame for tests. Time moves only through Step, which StepSeconds and
 * StepUntil both use.
 */
#include "support/SceneFixture.h"

namespace testing_support {

SceneFixture::SceneFixture() : world_(std::make_unique<engine::World>()) {}

SceneFixture::~SceneFixture() { world_.reset(); }

void SceneFixture::Step(int frames) {
  for (int i = 0; i < frames; ++i) world_->Tick(frameSeconds_);
}

void SceneFixture::StepSeconds(double seconds) {
  // Adding 0.5 rounds to the nearest frame: 0.99 s at 1/60 s is 59.4 frames, so 59 run.
  const int frames = static_cast<int>(seconds / frameSeconds_ + 0.5);
  Step(frames);
}

void SceneFixture::Build(const std::function<void(engine::World&)>& build) {
  world_->Batch([&] { build(*world_); });
}

engine::GameObject* SceneFixture::FindOrFail(const std::string& nameOrPath) const {
  engine::GameObject* go = world_->Find(nameOrPath);
  if (!go) go = world_->FindIncludingInactive(nameOrPath);
  if (!go) ADD_FAILURE() << "no object named \"" << nameOrPath << "\"";
  return go;
}

bool SceneFixture::StepUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    Step();
  }
  // One last check, so a condition met by the final frame still counts.
  return done();
}

}  // namespace testing_support
