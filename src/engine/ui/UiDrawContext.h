// UiDrawContext: what a widget draws into during the root's draw pass — the
// frame's OverlayList, the atlas and the UI-to-pixel mapping. Quads are given
// in a widget's local space and mapped through its transform, so position,
// scale and rotation tweens show without the widget knowing about them.
// Consecutive quads with the same clip share one overlay command.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Overlay.h"
#include "engine/ui/UiTypes.h"

namespace engine {

class UiAtlas;
class FontCache;

class UiDrawContext {
 public:
  UiDrawContext(OverlayList& list, UiAtlas& atlas, FontCache& fonts, TextureId texture, int fbWidth, int fbHeight,
                float pixelsPerUnit);

  UiAtlas& atlas() { return atlas_; }
  FontCache& fonts() { return fonts_; }
  float PixelsPerUnit() const { return scale_; }
  Vec2 UiToPixels(Vec2 ui) const { return {ui.x * scale_ + fbWidth_ * 0.5f, ui.y * scale_ + fbHeight_ * 0.5f}; }

  // The clip for the quads that follow (UI space); `enabled` false: none.
  void SetClip(bool enabled, const UiRect& uiRect);
  // A quad of `local` (in the space `localToUi` maps from) with texel
  // coordinates (x, y from the atlas top) and a colour (straight alpha).
  void Quad(const Mat4& localToUi, const UiRect& local, float tx0, float ty0, float tx1, float ty1, const Color& c);
  // A quad of untextured colour.
  void Solid(const Mat4& localToUi, const UiRect& local, const Color& c);

  size_t QuadCount() const { return quads_; }

 private:
  OverlayList& list_;
  UiAtlas& atlas_;
  FontCache& fonts_;
  TextureId texture_;
  int fbWidth_, fbHeight_;
  float scale_;
  OverlayClip clip_;
  size_t quads_ = 0;
};

}  // namespace engine
