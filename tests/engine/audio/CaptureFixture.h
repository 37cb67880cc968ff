// The capture fixture the audio tests share: a world whose audio system
// renders the mix into memory through OpenAL Soft's loopback device, frame by
// frame, and helpers to place sources and read back what was heard.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioMeasure.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "support/SceneFixture.h"

namespace audio_test {

constexpr int kRate = 48000;
constexpr size_t kFramesPerTick = kRate / 60;  // the fixture's 1/60 s frame

class CaptureFixture : public testing_support::SceneFixture {
 protected:
  CaptureFixture() {
    engine::AudioOptions o;
    o.backend = engine::AudioBackendKind::Capture;
    o.keepCaptureInMemory = true;
    o.captureSampleRate = kRate;
    audio_ = &engine::AudioSystem::Install(world(), o);
  }
  engine::AudioSource& MakeSource(const std::string& name, engine::AudioClipPtr clip) {
    return *world().CreateObject(name)->AddComponent<engine::AudioSource>(std::move(clip));
  }
  size_t Mark() const { return audio_->CapturedSamples().size() / 2; }
  std::vector<float> Left(size_t from, size_t to) const { return Channel(audio_->CapturedSamples(), from, to, 0); }
  std::vector<float> Right(size_t from, size_t to) const { return Channel(audio_->CapturedSamples(), from, to, 1); }
  // Plays for `frames` ticks and returns the left channel heard, minus the first tick.
  std::vector<float> Hear(int frames) {
    size_t from = Mark();
    Step(frames);
    return Left(from + kFramesPerTick, Mark());
  }

  engine::AudioSystem* audio_ = nullptr;
};

}  // namespace audio_test
