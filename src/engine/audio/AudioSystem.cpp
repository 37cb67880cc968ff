/*
 * Owns the audio backend and feeds it the state of the sources that have voices. Sources start and
 * stop voices through it at once; each Render then places the listener, refreshes every tracked
 * voice, advances the backend and frees voices that have finished. Gain, pitch and direction are
 * worked out in one place, ParamsFor, for both new and running voices. If the requested backend
 * cannot be opened, a null backend takes its place, so the other methods can use backend_ without
 * a check.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/al/OpenALBackend.h"
#include "engine/audio/backend/NullAudioBackend.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

AudioSystem::AudioSystem(const AudioOptions& options)
    : captureToFile_(options.backend == AudioBackendKind::Capture && !options.capturePath.empty()) {
  std::string error;
  switch (options.backend) {
    case AudioBackendKind::Device:
      backend_ = OpenALBackend::OpenDevice(options.deviceName, error);
      if (backend_) kind_ = AudioBackendKind::Device;
      break;
    case AudioBackendKind::Capture: {
      int rate = std::clamp(options.captureSampleRate, 8000, 192000);
      backend_ = OpenALBackend::OpenCapture(rate, options.capturePath, options.keepCaptureInMemory, error);
      if (backend_) kind_ = AudioBackendKind::Capture;
      break;
    }
    case AudioBackendKind::Null:
      break;
  }
  if (!backend_) {
    if (options.backend != AudioBackendKind::Null) Log::Warning("Audio: " + error + "; continuing without sound");
    backend_ = std::make_unique<NullAudioBackend>();
    // Must match the backend in use; CaptureFailed compares against it.
    kind_ = AudioBackendKind::Null;
  }
}

AudioSystem::~AudioSystem() {
  // Sources outliving the system (they should not) must not call back.
  for (AudioSource* s : playing_) {
    // With no voices left, a source's later Stop or destructor makes no call on this system.
    // Clearing its pointer as well lets its next Play look for a system again.
    s->voices_.clear();
    s->system_ = nullptr;
  }
}

std::string AudioSystem::BackendName() const { return backend_->Name(); }
bool AudioSystem::IsRealtime() const { return backend_->IsRealtime(); }

const std::vector<float>& AudioSystem::CapturedSamples() const {
  // Gives callers a lasting empty vector to refer to when the backend holds no captured samples.
  static const std::vector<float> kNone;
  const std::vector<float>* c = backend_->Captured();
  return c ? *c : kNone;
}

int AudioSystem::CaptureSampleRate() const { return backend_->CaptureRate(); }
void AudioSystem::FlushCapture() { backend_->Flush(); }

bool AudioSystem::CaptureFailed() const {
  return captureToFile_ && (kind_ != AudioBackendKind::Capture || backend_->CaptureFailed());
}

// Paused voices count as well, since they stay in their source's list.
size_t AudioSystem::ActiveVoiceCount() const {
  size_t n = 0;
  for (const AudioSource* s : playing_) n += s->voices_.size();
  return n;
}

void AudioSystem::AddListener(AudioListener* listener) {
  // Removing first prevents duplicates and sends a listener that is added again to the back, so
  // the one at the front stays in use.
  RemoveListener(listener);
  listeners_.emplace_back(listener);
}

void AudioSystem::RemoveListener(AudioListener* listener) {
  std::erase_if(listeners_, [&](const Ref<AudioListener>& r) { return !r || r.Get() == listener; });
}

void AudioSystem::UpdateListener(World& world) {
  std::erase_if(listeners_, [](const Ref<AudioListener>& r) { return !r || !r->IsActiveAndEnabled(); });
  // A listener enabled before the system was installed is found by a scan, now and then.
  if (listeners_.empty() && framesSinceListenerScan_++ % 60 == 0)
    if (AudioListener* l = world.FindObjectOfType<AudioListener>())
      if (l->IsActiveAndEnabled()) listeners_.emplace_back(l);
  if (listeners_.empty()) {
    listenerPosition_ = Vec3(0, 0, 0);
    listenerRotation_ = Quat();
    return;
  }
  const Transform& t = listeners_.front()->transform();
  listenerPosition_ = t.Position();
  listenerRotation_ = t.Rotation();
}

namespace {

// Starts from the source's own values, multiplies in its group (or the fallback group) and then
// distance. Mute only zeroes the gain, so a muted voice keeps advancing and ends on time.
VoiceParams ParamsFor(const AudioSource& s, float volumeScale, bool loop, bool paused,
                      const AudioMixerGroupPtr& fallback, const Vec3& listenerPos, const Quat& listenerRot) {
  VoiceParams p;
  const AudioMixerGroupPtr& group = s.OutputGroup() ? s.OutputGroup() : fallback;
  float gain = s.Mute() ? 0.0f : s.Volume() * volumeScale;
  float pitch = s.Pitch();
  if (group) {
    gain *= group->EffectiveGain();
    pitch *= group->EffectivePitch();
  }
  const float blend = s.SpatialBlend();
  if (blend > 0.0f) {
    const Vec3 offset = s.transform().Position() - listenerPos;
    const float d = offset.Length();
    const float minD = s.MinDistance();
    // The inner max keeps the clamp bounds in order if the maximum distance is set below the
    // minimum. With a minimum of 1 and a maximum of 500, a distance of 4 gives 0.25 and a distance
    // of 1000 gives 0.002.
    const float att = minD / std::clamp(d, minD, std::max(minD, s.MaxDistance()));
    // A blend of 0.5 with an attenuation of 0.25 gives 0.5 + 0.125 = 0.625.
    gain *= (1.0f - blend) + blend * att;
    // Distance starts to count at any blend above 0, but direction only from 0.5. The distance
    // test avoids dividing by almost zero when source and listener coincide.
    if (blend >= 0.5f && d > 1e-4f) {
      p.directional = true;
      // The inverse rotation turns the world offset into the listener's own axes, and the division
      // makes it unit length.
      p.direction = (Quat::Inverse(listenerRot) * offset) * (1.0f / d);
    }
  }
  p.gain = std::clamp(gain, 0.0f, 4.0f);
  p.pitch = std::clamp(pitch, 0.001f, 100.0f);
  p.loop = loop;
  p.paused = paused;
  return p;
}

}  // namespace

// Uses the listener pose stored by the last UpdateListener; the next Render corrects it if the
// listener has moved since. The returned id is 0 when no voice started.
uint32_t AudioSystem::StartVoice(AudioSource& source, const AudioClipPtr& clip, float volumeScale, bool loop) {
  VoiceParams p =
      ParamsFor(source, volumeScale, loop, source.paused_, defaultOutput_, listenerPosition_, listenerRotation_);
  return backend_->Play(clip, p);
}

void AudioSystem::StopVoice(AudioSource& source, uint32_t voice) { backend_->Stop(voice); }

double AudioSystem::VoiceTime(uint32_t voice) const { return backend_->Time(voice); }

void AudioSystem::Track(AudioSource& source) {
  // Keeps each source in the list once, so Render refreshes it once and ActiveVoiceCount does not
  // count it twice.
  if (std::find(playing_.begin(), playing_.end(), &source) == playing_.end()) playing_.push_back(&source);
}

void AudioSystem::Untrack(AudioSource& source) { std::erase(playing_, &source); }

void AudioSystem::Refresh(AudioSource& source) {
  for (const AudioSource::Voice& v : source.voices_) {
    // Read afresh each time, so SetLoop also affects a main voice that is already playing.
    // One-shots never loop.
    const bool loop = !v.oneShot && source.Loop();
    backend_->Update(v.id, ParamsFor(source, v.volumeScale, loop, source.paused_, defaultOutput_, listenerPosition_,
                                     listenerRotation_));
  }
}

// The order matters: voices are refreshed against this frame's listener, the backend advances with
// those values, and only then are finished voices collected.
void AudioSystem::Render(World& world) {
  UpdateListener(world);
  for (AudioSource* s : playing_) Refresh(*s);
  // Unscaled time keeps sound running at normal speed when game time is slowed or stopped.
  backend_->Advance(world.time().unscaledDeltaTime);
  // Voices that played to their end are freed; sources with none left stop tracking.
  for (size_t i = 0; i < playing_.size();) {
    AudioSource* s = playing_[i];
    std::erase_if(s->voices_, [&](const AudioSource::Voice& v) {
      if (!backend_->IsDone(v.id)) return false;
      // Releases the finished voice in the backend before its id is dropped from the list.
      backend_->Stop(v.id);
      return true;
    });
    if (s->voices_.empty()) {
      // Clears the pause state along with the last voice, so the next one-shot does not start
      // paused.
      s->paused_ = false;
      // Erasing moves the next source into slot i, so the index advances only in the other branch.
      playing_.erase(playing_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

AudioSystem& AudioSystem::Install(World& world, const Options& options) {
  if (world.GetSystem<AudioSystem>()) Log::Warning("Audio: an audio system is already installed; keeping it");
  return world.InstallSystem<AudioSystem>([&] { return std::make_unique<AudioSystem>(options); });
}

AudioSystem::Options AudioSystem::CaptureTo(const std::string& wavPath) {
  Options options;
  options.backend = AudioBackendKind::Capture;
  options.capturePath = wavPath;
  return options;
}

}  // namespace engine
