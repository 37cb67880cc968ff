/*
 * Runs one counter per light through a repeating cycle of dark, lit and dark again, and switches
 * the light only when its state changes.
 */
#include "vehicles/SirenHandler.h"

#include "engine/core/Time.h"
#include "engine/render/Light.h"

void SirenHandler::Awake() { SirenCounters.assign(SirenLights.size(), 0.0f); }

void SirenHandler::SetSirenState(bool Active) {
  SirenActive = Active;
  // Update stops working while the siren is off, so lit lights must be put out here.
  if (Active) return;
  for (engine::Light* light : SirenLights)
    if (light) light->SetEnabled(false);
}

void SirenHandler::Update() {
  if (!SirenActive) return;
  if (SirenCounters.size() != SirenLights.size()) SirenCounters.resize(SirenLights.size(), 0.0f);
  const float dt = time().deltaTime;
  for (size_t i = 0; i < SirenLights.size(); ++i) {
    // A light without its three timings stays dark rather than reading past the lists.
    if (i >= SirenTimingsStart.size() || i >= SirenTimingsEnd.size() || i >= SirenTimingsWait.size()) continue;
    // These are durations, not times: 0.2, 0.3 and 0.5 light the lamp from 0.2 to 0.5 and restart
    // after 1.0.
    const float start = SirenTimingsStart[i], end = SirenTimingsEnd[i], wait = SirenTimingsWait[i];
    float& counter = SirenCounters[i];
    if (counter >= start + end + wait)
      counter = 0;
    else
      counter += dt;
    const bool lit = counter >= start && counter <= start + end;
    engine::Light* light = SirenLights[i];
    if (light && light->Enabled() != lit) light->SetEnabled(lit);
  }
}
