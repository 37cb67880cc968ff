// Time to make the whole sound bank (what start-up pays), and each family of
// sounds on its own, so a slow recipe shows up by name.
#include <benchmark/benchmark.h>

#include <vector>

#include "content/sounds/SoundBank.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

namespace {

void BM_MakeWholeBank(benchmark::State& state) {
  double seconds = 0;
  for (auto _ : state) {
    content::SoundBank bank;
    bank.MakeAll();
    seconds = bank.SecondsSpentMaking();
    benchmark::DoNotOptimize(bank.Get("MenuMusic"));
  }
  state.counters["bank_ms"] = seconds * 1000;
}
BENCHMARK(BM_MakeWholeBank)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MakeOneSound(benchmark::State& state) {
  const content::SoundInfo& info = content::SoundBank::Catalogue()[static_cast<size_t>(state.range(0))];
  state.SetLabel(info.name);
  for (auto _ : state) {
    auto samples = info.make(info.sampleRate);
    benchmark::DoNotOptimize(samples.data());
  }
}
BENCHMARK(BM_MakeOneSound)->DenseRange(0, 29)->Unit(benchmark::kMillisecond);

// One second of game with 64 playing 3D sources, rendered by the capture backend.
void BM_CaptureSecondWith64Sources(benchmark::State& state) {
  engine::World world;
  engine::AudioOptions o;
  o.backend = engine::AudioBackendKind::Capture;
  engine::AudioSystem::Install(world, o);
  auto mixer = engine::AudioMixer::Create("Main");
  auto clip = content::SoundBank::Shared().Get("LowEngine");
  for (int i = 0; i < 64; ++i) {
    auto* s = world.CreateObject("Car")->AddComponent<engine::AudioSource>(clip);
    s->SetLoop(true);
    s->SetSpatialBlend(1);
    s->SetOutputGroup(mixer->Master());
    s->transform().SetPosition(engine::Vec3(float(i % 8) * 5, 0, float(i / 8) * 5));
    s->Play();
  }
  for (auto _ : state)
    for (int f = 0; f < 60; ++f) world.Tick(1.0 / 60.0);
}
BENCHMARK(BM_CaptureSecondWith64Sources)->Unit(benchmark::kMillisecond);

// A pile-up past the voice limit: every voice busy with a hit sound, and each
// frame a new one takes the quietest voice. One iteration is one frame.
void BM_FrameWithHitsPastTheVoiceLimit(benchmark::State& state) {
  engine::World world;
  engine::AudioOptions o;
  o.backend = engine::AudioBackendKind::Capture;
  engine::AudioSystem::Install(world, o);
  // Long enough that no voice frees itself while the benchmark runs.
  std::vector<float> tone(size_t(120 * 8000));
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.1f * float((i / 20) % 2) - 0.05f;
  auto clip = engine::AudioClip::FromFloat("LongHit", std::move(tone), 1, 8000);
  std::vector<engine::AudioSource*> sources;
  for (int i = 0; i < 300; ++i) sources.push_back(world.CreateObject("Car")->AddComponent<engine::AudioSource>());
  for (size_t i = 0; i < sources.size(); ++i) sources[i]->PlayOneShot(clip, 0.3f + 0.002f * float(i));
  size_t next = 0;
  for (auto _ : state) {
    sources[next++ % sources.size()]->PlayOneShot(clip, 0.9f + 0.0001f * float(next % 500));
    world.Tick(1.0 / 60.0);
  }
  state.counters["voices"] = double(world.GetSystem<engine::AudioSystem>()->ActiveVoiceCount());
}
BENCHMARK(BM_FrameWithHitsPastTheVoiceLimit)->Unit(benchmark::kMicrosecond);

}  // namespace
