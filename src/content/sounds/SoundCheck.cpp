/*
 * Plays the whole catalogue through one audio source while ticking the world itself. All clips are
 * made first, so synthesis does not disturb the timing of playback. One helper advances the frames
 * for both the sounds and the gaps between them.
 */
#include "content/sounds/SoundCheck.h"

#include <algorithm>
#include <chrono>
#include <ostream>
#include <thread>

#include "content/sounds/SoundBank.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace content {

int RunSoundCheck(engine::World& world, std::ostream& out) {
  engine::AudioSystem* audio = world.GetSystem<engine::AudioSystem>();
  if (!audio) audio = &engine::AudioSystem::Install(world, engine::AudioOptions{});
  SoundBank& bank = SoundBank::Shared();
  bank.MakeAll();
  out << "Sound check on " << audio->BackendName() << ": " << SoundBank::Catalogue().size() << " sounds, made in "
      << static_cast<int>(bank.SecondsSpentMaking() * 1000 + 0.5) << " ms" << std::endl;

  engine::GameObject* holder = world.CreateObject("SoundCheck");
  auto* source = holder->AddComponent<engine::AudioSource>();
  constexpr double kFrame = 1.0 / 60.0;
  const bool realtime = audio->IsRealtime();
  auto next = std::chrono::steady_clock::now();
  auto run = [&](double seconds) {
    for (int frames = static_cast<int>(seconds / kFrame + 0.5); frames > 0; --frames) {
      world.Tick(kFrame);
      if (realtime) {
        // The deadline advances by a fixed step instead of restarting from now, so a late frame is
        // made up by shorter sleeps.
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
      }
    }
  };
  for (const SoundInfo& info : SoundBank::Catalogue()) {
    out << info.name << " - " << info.about << std::endl;
    engine::AudioClipPtr clip = bank.Get(info.name);
    source->SetClip(clip);
    source->SetLoop(info.loop);
    source->Play();
    // Loops go round a few times (the music a little longer); one-shots play out.
    const double length = clip ? clip->Length() : 0.0;
    // Stereo loops get 8 s. Mono loops get two rounds but at least 2.5 s: a 2 s loop plays for 4
    // s, a 0.8 s one for 2.5 s.
    const double seconds = info.loop ? (info.channels == 2 ? 8.0 : std::max(2.5, 2 * length)) : length + 0.1;
    run(seconds);
    source->Stop();
    run(0.25);
  }
  world.DestroyImmediate(holder);
  audio->FlushCapture();
  out << "Sound check done" << std::endl;
  return 0;
}

}  // namespace content
