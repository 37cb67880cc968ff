// SoundRecipes: the synthesis of each sound of the bank, one function per
// sound, all from our own code (no recorded samples). Each returns mono
// samples at `rate` unless it says stereo (interleaved). Loops come back
// seamless: the sample after the last is the first.
#pragma once

#include "content/sounds/SynthKit.h"

namespace content::recipes {

using synth::Buffer;

// Motorbike engine (a V-twin's uneven beat), meant to be pitched 1–3.
Buffer EngineIdle(int rate);
Buffer EngineLow(int rate);
Buffer EngineHigh(int rate);
Buffer GearSwitch(int rate);
Buffer BoostWhoosh(int rate);  // loop
Buffer CrashThud(int rate);

// Sirens (loops). Wail: slow rise and fall 600 -> 1,400 Hz over 2 s; Yelp:
// the same range in 0.3 s cycles; Stinger: a rapid high warble.
Buffer SirenWail(int rate);
Buffer SirenYelp(int rate);
Buffer SirenStinger(int rate);
// The sweep of each siren: its frequency (Hz) at time t seconds into the loop.
double WailHz(double t);
double YelpHz(double t);
double StingerHz(double t);

Buffer CarHorn(int rate);
Buffer HardHit(int rate);
Buffer SoftHit(int rate);
Buffer WaterSplash(int rate);
// Pain cries, variant 0..3.
Buffer PainCry(int rate, int variant);
Buffer TyreSqueal(int rate);  // loop
Buffer RoadRumble(int rate);  // loop

// Menu and notification sounds.
Buffer MenuConfirm(int rate);
Buffer MenuCancel(int rate);
Buffer MenuError(int rate);
Buffer MenuLeftMove(int rate);   // stereo
Buffer MenuRightMove(int rate);  // stereo
Buffer MenuSelect(int rate);
Buffer MenuLowSelect(int rate);
Buffer MenuHighSelect(int rate);
Buffer NotificationBeep(int rate);

// Music loops, stereo.
Buffer MenuMusic(int rate);
Buffer ShopMusic(int rate);

}  // namespace content::recipes
