// Main scene part: the sound manager's slots, filled from the sound bank, and its mixers.
//
// Two mixers: "Master" (entry 0) carries play — every source of the scene
// that names no group of its own (engines, sirens, traffic, impacts) and the
// slots that belong to play; "Interface" carries what must be heard while the
// game is paused (menu sounds, the popup beep, the shop music), so the
// pause's mute and the time-scale pitch on "Master" leave it alone.
#include <algorithm>
#include <string>

#include "audio/SoundManager.h"
#include "content/main/ScenePart.h"
#include "content/sounds/SoundBank.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace content {

namespace {

using Sound = SoundManager::SoundList;

struct SlotClip {
  Sound slot;
  const char* clip;  // the sound bank's name
  bool ui;           // heard while paused: on the "Interface" mixer
};

// The weapon and wing slots are not used by the game; they get the bank's
// nearest sound so no request on them meets an empty slot.
constexpr SlotClip kSlots[] = {
    {Sound::Explosion1, "LowCrash", false},
    {Sound::Explosion2, "HitSound", false},
    {Sound::MissileLaunch, "Nitro", false},
    {Sound::WaterSplash, "WaterSplash", false},
    {Sound::BulletFire, "SmallHitSound", false},
    {Sound::SirenStinger, "Stinger", false},
    {Sound::SirenWail, "Wail", false},
    {Sound::SirenYelp, "Yelp", false},
    {Sound::OutOfAmmoClick, "SwitchGear", false},
    {Sound::NotificationBeep, "NotificationBeep", true},
    {Sound::MenuMusic, "MenuMusic", false},
    {Sound::NitroInitial, "Nitro", false},
    {Sound::WingOut, "SwitchGear", false},
    {Sound::WingIn, "SwitchGear", false},
    {Sound::ShopMusic, "ShopMusic", true},
    {Sound::ConfirmSelect, "ConfirmSelect", true},
    {Sound::CancelSelect, "CancelSelect", true},
    {Sound::ErrorSelect, "ErrorSelect", true},
    {Sound::LeftMove, "LeftMove", true},
    {Sound::RightMove, "RightMove", true},
    {Sound::Select, "Select", true},
    {Sound::LowSelect, "LowSelect", true},
    {Sound::HighSelect, "HighSelect", true},
};

}  // namespace

void BuildSoundSlots(engine::World& world, const MainSceneManagers& managers) {
  SoundManager* sound = managers.Sound;
  if (!sound) return;
  engine::AudioMixerPtr master = engine::AudioMixer::Create("Master");
  engine::AudioMixerPtr ui = engine::AudioMixer::Create("Interface");
  sound->AudioMixers = {master, ui};
  if (engine::AudioSystem* audio = world.GetSystem<engine::AudioSystem>()) audio->SetDefaultOutput(master->Master());

  SoundBank& bank = SoundBank::Shared();
  size_t slots = 0;
  for (const SlotClip& s : kSlots) slots = std::max(slots, static_cast<size_t>(s.slot) + 1);
  sound->SourceList.assign(slots, nullptr);
  for (const SlotClip& s : kSlots) {
    engine::GameObject* object = world.CreateObject(std::string("Sound_") + s.clip, &sound->transform());
    auto* source = object->AddComponent<engine::AudioSource>(bank.Get(s.clip));
    const SoundInfo* info = SoundBank::Find(s.clip);
    source->SetLoop(info && info->loop);
    source->SetSpatialBlend(0.0f);
    source->SetOutputGroup(s.ui ? ui->Master() : master->Master());
    sound->SourceList[static_cast<size_t>(s.slot)] = source;
  }
}

}  // namespace content
