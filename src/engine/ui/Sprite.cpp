/*
 * Turns one atlas picture into quads over the widget's rectangle: one quad when simple or filled,
 * up to nine when sliced. A missing picture, zero alpha or an empty fill ends the work early.
 */
#include "engine/ui/Sprite.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/UiAtlas.h"
#include "engine/ui/UiDrawContext.h"

namespace engine {

void Sprite::Fill(UiDrawContext& ctx) {
  AtlasRegion r;
  if (!ctx.atlas().FindSprite(spriteName, r)) {
    Log::Warning("UI: no sprite named \"" + spriteName + "\" (" + gameObject().Name() + "); drawing it plain");
    // Storing the fallback name means the lookup succeeds next time, so the warning is not
    // repeated each time the sprite is drawn.
    spriteName = "white";
    if (!ctx.atlas().FindSprite(spriteName, r)) return;
  }
  Color c = GetColor();
  c.a = FinalAlpha();
  if (c.a <= 0) return;
  const Mat4& m = transform().LocalToWorldMatrix();
  const UiRect rect = LocalRect();
  // Half a texel in, so filtering never reads the neighbour sprite.
  const float tx0 = r.x + 0.5f, ty0 = r.y + 0.5f, tx1 = r.x + r.width - 0.5f, ty1 = r.y + r.height - 0.5f;

  if (type == SpriteType::Filled) {
    const float f = Clamp01(fillAmount);
    if (f <= 0) return;
    UiRect part = rect;
    float fx1 = tx1, fy0 = ty0;
    if (fillDirection == FillDirection::Horizontal) {
      part.x1 = rect.x0 + rect.Width() * f;
      fx1 = tx0 + (tx1 - tx0) * f;
    } else {
      part.y1 = rect.y0 + rect.Height() * f;
      // Texel rows run downwards while the widget's y runs up, so a fill from the bottom keeps ty1
      // and moves the upper edge. With ty0 0.5, ty1 47.5 and a fill of 0.25, fy0 is 35.75.
      fy0 = ty1 - (ty1 - ty0) * f;
    }
    ctx.Quad(m, part, tx0, fy0, fx1, ty1, c);
    return;
  }
  if (type == SpriteType::Simple || r.border <= 0) {
    ctx.Quad(m, rect, tx0, ty0, tx1, ty1, c);
    return;
  }
  // Nine slices. Borders shrink together when the widget is smaller than both.
  float b = r.border * borderScale;
  // A border of 16 on a widget 20 wide becomes 10, which leaves the middle column with no width;
  // the loop below skips such empty slices.
  b = std::min({b, rect.Width() * 0.5f, rect.Height() * 0.5f});
  const float tb = static_cast<float>(r.border);
  const float xs[4] = {rect.x0, rect.x0 + b, rect.x1 - b, rect.x1};
  const float ys[4] = {rect.y0, rect.y0 + b, rect.y1 - b, rect.y1};
  const float us[4] = {tx0, r.x + tb, r.x + r.width - tb, tx1};
  const float vs[4] = {ty1, r.y + r.height - tb, r.y + tb, ty0};  // bottom to top
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      ctx.Quad(m, {xs[i], ys[j], xs[i + 1], ys[j + 1]}, us[i], vs[j + 1], us[i + 1], vs[j], c);
    }
}

}  // namespace engine
