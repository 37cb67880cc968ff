/*
 * Interpolates without clamping and looks up the target on each sample, panel before widget; with
 * neither, nothing happens.
 */
#include "engine/ui/TweenAlpha.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widget.h"

namespace engine {

void TweenAlpha::OnSample(float blend) {
  const float a = LerpUnclamped(from, to, blend);
  if (Panel* p = GetComponent<Panel>())
    p->alpha = a;
  else if (Widget* w = GetComponent<Widget>())
    w->SetAlpha(a);
}

}  // namespace engine
