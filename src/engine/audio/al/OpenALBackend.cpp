/*
 * Plays clips as OpenAL sources, either straight to a sound device or into blocks rendered on
 * request. Play finds or uploads the clip's buffer, attaches it to a source that is reused, new or
 * robbed, and returns an id. Update, Stop, IsDone and Time look that id up in voices_, and an id
 * no longer there counts as finished. Stop moves a source to freeSources_ for a later Play, while
 * buffers stay cached until a sweep finds their clip gone. OpenAL calls act on the current
 * context, so it is made current before them.
 */
#include "engine/audio/al/OpenALBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {
// The header keeps these handles as void* so that it needs no OpenAL includes; the casts back are
// gathered here.
ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }
}  // namespace

std::unique_ptr<OpenALBackend> OpenALBackend::OpenDevice(const std::string& deviceName, std::string& error) {
  std::unique_ptr<OpenALBackend> b(new OpenALBackend());
  ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
  if (!device) {
    error = deviceName.empty() ? "no default sound device could be opened"
                               : "sound device \"" + deviceName + "\" could not be opened";
    return nullptr;
  }
  // Handed over before anything else can fail: on an early return the destructor closes the
  // device.
  b->device_ = device;
  // Panning is ours to decide: no head-related filtering on speakers.
  const ALCint attrs[] = {ALC_HRTF_SOFT, ALC_FALSE, 0};
  if (!b->CreateContext(attrs, error)) return nullptr;
  const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
  b->name_ = std::string("openal:") + (name ? name : "default");
  return b;
}

std::unique_ptr<OpenALBackend> OpenALBackend::OpenCapture(int sampleRate, const std::string& wavPath, bool keepInMemory,
                                                          std::string& error) {
  // Loopback rendering is an extension, so its entry points are looked up at run time, before any
  // device is opened.
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !render) {
    error = "OpenAL Soft's loopback device is not available";
    return nullptr;
  }
  std::unique_ptr<OpenALBackend> b(new OpenALBackend());
  ALCdevice* device = open(nullptr);
  if (!device) {
    error = "the loopback device could not be opened";
    return nullptr;
  }
  b->device_ = device;
  b->loopback_ = true;
  // Advance casts this back to call it. It fills two floats per frame, as the stereo float format
  // requested below lays down.
  b->render_ = reinterpret_cast<void*>(render);
  b->rate_ = sampleRate;
  b->keep_ = keepInMemory;
  // Plain stereo floats, no limiter and no HRTF: what is measured is the mix.
  const ALCint attrs[] = {ALC_FREQUENCY,
                          sampleRate,
                          ALC_FORMAT_CHANNELS_SOFT,
                          ALC_STEREO_SOFT,
                          ALC_FORMAT_TYPE_SOFT,
                          ALC_FLOAT_SOFT,
                          ALC_HRTF_SOFT,
                          ALC_FALSE,
                          ALC_OUTPUT_LIMITER_SOFT,
                          ALC_FALSE,
                          0};
  if (!b->CreateContext(attrs, error)) return nullptr;
  // With an empty path wav_ stays closed, and its Append and Flush then return at once.
  if (!wavPath.empty() && !b->wav_.Open(wavPath, 2, sampleRate)) {
    error = "cannot create the capture file \"" + wavPath + "\"";
    return nullptr;
  }
  b->name_ = wavPath.empty() ? "capture" : "capture:" + wavPath;
  return b;
}

// Expects device_ to be set. The context has to be current before the calls after it, the
// extension query included, because they apply to the current context.
bool OpenALBackend::CreateContext(const int* attributes, std::string& error) {
  ALCcontext* context = alcCreateContext(Dev(device_), attributes);
  if (!context) {
    error = "no audio context on the device (error " + std::to_string(alcGetError(Dev(device_))) + ")";
    return false;
  }
  context_ = context;
  MakeCurrent();
  // Distance and panning are worked out by the audio system.
  alDistanceModel(AL_NONE);
  // Pitch arrives finished in VoiceParams, so OpenAL must add no Doppler shift of its own.
  alDopplerFactor(0.0f);
  floatBuffers_ = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
  return true;
}

OpenALBackend::~OpenALBackend() {
  // Order matters: sources go before buffers, since a buffer still attached to a source cannot be
  // deleted, then the context, then the device, which cannot be closed while it has a context.
  // After a failed CreateContext only the device is left to close.
  if (context_) {
    MakeCurrent();
    for (auto& [id, v] : voices_) {
      alSourceStop(v.source);
      alDeleteSources(1, &v.source);
    }
    if (!freeSources_.empty()) alDeleteSources(static_cast<ALsizei>(freeSources_.size()), freeSources_.data());
    for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(context_));
  }
  if (device_) alcCloseDevice(Dev(device_));
  wav_.Close();
}

void OpenALBackend::MakeCurrent() const {
  // The current context is process-wide, so another backend may have replaced it since the last
  // call.
  if (alcGetCurrentContext() != Ctx(context_)) alcMakeContextCurrent(Ctx(context_));
}

// One buffer per clip id, shared by every voice that plays the clip. Returns 0 when creating or
// filling it fails; nothing is cached then, so the next Play tries again.
unsigned OpenALBackend::BufferFor(const AudioClipPtr& clip) {
  auto it = buffers_.find(clip->Id());
  if (it != buffers_.end()) return it->second.id;
  ALuint id = 0;
  alGenBuffers(1, &id);
  if (alGetError() != AL_NO_ERROR) return 0;
  const bool stereo = clip->Channels() == 2;
  if (clip->SampleFormat() == AudioClip::Format::Int16) {
    const auto& d = clip->Int16Data();
    alBufferData(id, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, d.data(),
                 static_cast<ALsizei>(d.size() * sizeof(int16_t)), clip->SampleRate());
  } else if (floatBuffers_) {
    const auto& d = clip->FloatData();
    alBufferData(id, stereo ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, d.data(),
                 static_cast<ALsizei>(d.size() * sizeof(float)), clip->SampleRate());
  } else {
    // Without the float extension the samples are clipped and converted to 16 bits first: 0.5
    // becomes 16384, and 1.7 becomes 32767.
    std::vector<int16_t> s(clip->FloatData().size());
    for (size_t i = 0; i < s.size(); ++i) {
      float v = clip->FloatData()[i];
      v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
      s[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
    alBufferData(id, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.data(),
                 static_cast<ALsizei>(s.size() * sizeof(int16_t)), clip->SampleRate());
  }
  if (alGetError() != AL_NO_ERROR) {
    Log::Error("Audio: clip \"" + clip->Name() + "\" could not be uploaded");
    alDeleteBuffers(1, &id);
    return 0;
  }
  // The cache holds the clip weakly, so a cached buffer does not keep the clip alive.
  buffers_[clip->Id()] = Buffer{id, clip};
  return id;
}

// Pushes the parameters to a source. Play passes first = true and starts the source itself; Update
// passes false, and the play state is then brought in line with p.paused. Straight ahead, (0, 0,
// 1) here, becomes (0, 0, -1) for OpenAL, and an undirected voice sits at the listener's own
// position, hence centred.
void OpenALBackend::Apply(unsigned source, const VoiceParams& p, bool first) {
  alSourcef(source, AL_GAIN, p.gain);
  alSourcef(source, AL_PITCH, p.pitch);
  alSourcei(source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
  // Our frame is left-handed (z forward); OpenAL's listener looks down -z.
  if (p.directional)
    alSource3f(source, AL_POSITION, p.direction.x, p.direction.y, -p.direction.z);
  else
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  if (first) return;
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  if (p.paused && state == AL_PLAYING) alSourcePause(source);
  // A voice started on a paused source never left its initial state.
  if (!p.paused && (state == AL_PAUSED || state == AL_INITIAL)) alSourcePlay(source);
}

VoiceId OpenALBackend::Play(const AudioClipPtr& clip, const VoiceParams& params) {
  if (!clip) return 0;
  MakeCurrent();
  // Every 64th call clears out the buffers of dead clips, so the cost is spread and needs no
  // timer.
  if (++playsSinceSweep_ >= 64) SweepBuffers();
  ALuint buffer = BufferFor(clip);
  if (!buffer) return 0;
  ALuint source = 0;
  if (!freeSources_.empty()) {
    source = freeSources_.back();
    freeSources_.pop_back();
  } else {
    // Clears any earlier error, so that the check below speaks for alGenSources alone.
    alGetError();
    alGenSources(1, &source);
    if (alGetError() == AL_NO_ERROR) {
      // Set once per source and kept when it is reused or robbed. Positions are relative to the
      // listener and serve only for direction, so distance must not lower the gain again.
      alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
      // The default ceiling is 1, which would cut off louder voices; this allows final gains up to
      // 4.
      alSourcef(source, AL_MAX_GAIN, 4.0f);
    } else {
      source = StealVoice();
      if (!source) return 0;
    }
  }
  // A reused or robbed source arrives stopped and without a buffer, as OpenAL requires before
  // another one can be attached.
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  Apply(source, params, true);
  if (params.paused)
    alSourcePause(source);
  else
    alSourcePlay(source);
  VoiceId id = next_++;
  // Skips 0 when the counter wraps, since 0 means no voice.
  if (next_ == 0) next_ = 1;
  voices_[id] = Voice{source, clip, params};
  return id;
}

unsigned OpenALBackend::StealVoice() {
  // Every voice the device has is busy. The newest request wins: it takes
  // the voice of the quietest sound that ends by itself, and a loop's only
  // when nothing but loops plays. The robbed voice reports done, so its
  // source lets go of it at the next frame.
  auto victim = voices_.end();
  for (auto it = voices_.begin(); it != voices_.end(); ++it) {
    if (victim == voices_.end()) {
      victim = it;
      continue;
    }
    const VoiceParams& a = it->second.params;
    const VoiceParams& b = victim->second.params;
    // Looping is compared before gain: a one-shot at 0.8 is robbed before a loop at 0.1, and
    // between two one-shots at 0.8 and 0.3 the one at 0.3 goes.
    if (a.loop != b.loop ? !a.loop : a.gain < b.gain) victim = it;
  }
  if (!outOfVoicesLogged_)
    Log::Warning("Audio: out of voices; new sounds take the voices of the quietest ones (said once)");
  outOfVoicesLogged_ = true;
  if (victim == voices_.end()) return 0;
  const ALuint source = victim->second.source;
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, 0);
  // The old id must disappear here. IsDone then reports true for it, and a late Stop from the
  // robbed source finds nothing instead of silencing the new sound. The source goes straight to
  // the caller, not through freeSources_.
  voices_.erase(victim);
  return source;
}

void OpenALBackend::Update(VoiceId voice, const VoiceParams& params) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  const VoiceParams& old = it->second.params;
  // Called every frame, mostly with nothing new, so unchanged values cost no OpenAL calls.
  // Direction counts only when it is used.
  if (old.gain == params.gain && old.pitch == params.pitch && old.loop == params.loop && old.paused == params.paused &&
      old.directional == params.directional &&
      (!params.directional || (old.direction.x == params.direction.x && old.direction.y == params.direction.y &&
                               old.direction.z == params.direction.z)))
    return;
  MakeCurrent();
  it->second.params = params;
  Apply(it->second.source, params, false);
}

void OpenALBackend::Stop(VoiceId voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  MakeCurrent();
  alSourceStop(it->second.source);
  // Detaching the buffer lets SweepBuffers delete it later; the source itself is kept for the next
  // Play.
  alSourcei(it->second.source, AL_BUFFER, 0);
  freeSources_.push_back(it->second.source);
  voices_.erase(it);
}

bool OpenALBackend::IsDone(VoiceId voice) const {
  auto it = voices_.find(voice);
  // A stopped or robbed voice counts as done, so its owner lets go of the id.
  if (it == voices_.end()) return true;
  MakeCurrent();
  ALint state = 0;
  alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
  // Pausing a voice that has not started leaves it initial: it waits, it is not done.
  return state == AL_STOPPED || (state == AL_INITIAL && !it->second.params.paused);
}

double OpenALBackend::Time(VoiceId voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return 0.0;
  MakeCurrent();
  ALfloat seconds = 0;
  // The offset is measured in the clip's own time: at pitch 2 it moves two seconds for each second
  // heard.
  alGetSourcef(it->second.source, AL_SEC_OFFSET, &seconds);
  return seconds;
}

// Deletes the buffers whose clip no longer exists. A voice holds its clip strongly, so the buffer
// of a voice still in voices_ is not touched.
void OpenALBackend::SweepBuffers() {
  playsSinceSweep_ = 0;
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    if (it->second.clip.expired()) {
      alDeleteBuffers(1, &it->second.id);
      it = buffers_.erase(it);
    } else {
      ++it;
    }
  }
}

void OpenALBackend::Advance(double seconds) {
  if (!loopback_) {
    sinceCheck_ += seconds;
    // A device mixes by itself, so only its connection is checked, about once a second and no more
    // once the loss is logged.
    if (sinceCheck_ >= 1.0 && !lostLogged_) {
      sinceCheck_ = 0;
      ALCint connected = 1;
      if (alcIsExtensionPresent(Dev(device_), "ALC_EXT_disconnect")) {
        alcGetIntegerv(Dev(device_), ALC_CONNECTED, 1, &connected);
        if (!connected) {
          Log::Warning("Audio: the sound device was lost; the game goes on without sound");
          lostLogged_ = true;
        }
      }
    }
    return;
  }
  if (seconds <= 0) return;
  MakeCurrent();
  pendingFrames_ += seconds * rate_;
  auto frames = static_cast<int64_t>(pendingFrames_);
  // The fraction of a frame carries over, so rounding does not make the capture drift from the
  // clock: 0.03125 s at 44100 Hz is 1378.125 frames, of which 1378 are rendered now and 0.125
  // waits.
  pendingFrames_ -= static_cast<double>(frames);
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render_);
  while (frames > 0) {
    // Blocks of at most 4096 frames bound the scratch buffer even after a very long frame.
    const int n = static_cast<int>(frames < 4096 ? frames : 4096);
    scratch_.resize(static_cast<size_t>(n) * 2);
    render(Dev(device_), scratch_.data(), n);
    if (keep_) captured_.insert(captured_.end(), scratch_.begin(), scratch_.end());
    wav_.Append(scratch_.data(), scratch_.size());
    frames -= n;
  }
  // Keep the file's header current about once a second, so a run that ends
  // abruptly still leaves a playable capture.
  sinceCheck_ += seconds;
  if (sinceCheck_ >= 1.0) {
    sinceCheck_ = 0;
    wav_.Flush();
  }
}

}  // namespace engine
