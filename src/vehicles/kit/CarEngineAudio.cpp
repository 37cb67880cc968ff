/*
 * Derives the engine's pitch from speed and eases its volume towards a goal set by the throttle.
 */
#include "vehicles/kit/CarEngineAudio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "vehicles/kit/CarController.h"

void CarEngineAudio::Awake() { controller_ = GetComponent<CarController>(); }

void CarEngineAudio::Update() {
  if (!Engine || !controller_) return;
  const float mph = controller_->Speed();
  // At 50 mph the gear is 2 and inGear 6 / 22 = 0.27, giving a pitch near 1.17; the cap holds the
  // top gear beyond 110 mph.
  const int gear = std::min(static_cast<int>(mph / GearSpeed), Gears - 1);
  const float inGear = engine::Clamp01((mph - gear * GearSpeed) / GearSpeed);
  Engine->SetPitch(IdlePitch + (MaxPitch - IdlePitch) * (0.3f * gear / Gears + 0.7f * inGear));
  // Clamped so a frame longer than 0.2 s lands on the goal without overshooting.
  const float t = engine::Clamp01(time().deltaTime * 5);
  const float goal = IdleVolume + (FullVolume - IdleVolume) * std::fabs(controller_->Throttle);
  Engine->SetVolume(Engine->Volume() + t * (goal - Engine->Volume()));
  if (!Engine->IsPlaying()) Engine->Play();
}
