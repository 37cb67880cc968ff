/*
 * Blends the four colour channels separately and without clamping on each sample; an object
 * without a widget is left alone.
 */
#include "engine/ui/TweenColor.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Widget.h"

namespace engine {

void TweenColor::OnSample(float blend) {
  if (Widget* w = GetComponent<Widget>())
    w->SetColor({LerpUnclamped(from.r, to.r, blend), LerpUnclamped(from.g, to.g, blend),
                 LerpUnclamped(from.b, to.b, blend), LerpUnclamped(from.a, to.a, blend)});
}

}  // namespace engine
