// The device backend on a real OpenAL Soft device. The machines that run the
// tests have no sound card, so this program asks OpenAL Soft for its "null"
// output driver, a device that mixes in real time and plays nowhere.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/AudioMeasure.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

namespace {

// Before OpenAL Soft reads its configuration (on its first call).
const bool kNullDriver = [] { return setenv("ALSOFT_DRIVERS", "null", 1) == 0; }();

TEST(AudioDeviceTest, TheDefaultDevicePlaysSourcesInRealTime) {
  ASSERT_TRUE(kNullDriver);
  engine::World world;
  engine::AudioSystem& audio = engine::AudioSystem::Install(world, engine::AudioOptions{});
  ASSERT_EQ(audio.Backend(), engine::AudioBackendKind::Device) << audio.BackendName();
  EXPECT_TRUE(audio.IsRealtime());

  auto mixer = engine::AudioMixer::Create("Main");
  auto* source = world.CreateObject("Beep")->AddComponent<engine::AudioSource>(audio_test::SineClip(880, 0.1));
  source->SetOutputGroup(mixer->Master());
  source->SetPitch(2.0f);  // 0.05 s of real time
  source->Play();
  EXPECT_TRUE(source->IsPlaying());
  const auto start = std::chrono::steady_clock::now();
  while (source->IsPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    world.Tick(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(source->IsPlaying()) << "the clip finished on the device's clock";
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(took, 0.04);

  // Paused and resumed on the device, then stopped at once.
  source->SetLoop(true);
  source->Play();
  source->Pause();
  world.Tick(1.0 / 60.0);
  EXPECT_TRUE(source->IsPaused());
  source->UnPause();
  world.Tick(1.0 / 60.0);
  EXPECT_TRUE(source->IsPlaying());
  source->Stop();
  EXPECT_EQ(audio.ActiveVoiceCount(), 0u);
}

}  // namespace
