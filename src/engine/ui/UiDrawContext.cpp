/*
 * Turns quads in local space into the vertices, indices and commands of an OverlayList. SetClip
 * stores the pixel clip for the quads after it; Quad transforms the four corners, packs the colour
 * and either extends the last command or opens a new one. Solid goes through Quad with the white
 * sprite's centre.
 */
#include "engine/ui/UiDrawContext.h"

#include <cmath>

#include "engine/ui/UiAtlas.h"

namespace engine {

UiDrawContext::UiDrawContext(OverlayList& list, UiAtlas& atlas, FontCache& fonts, TextureId texture, int fbWidth,
                             int fbHeight, float pixelsPerUnit)
    : list_(list),
      atlas_(atlas),
      fonts_(fonts),
      texture_(texture),
      fbWidth_(fbWidth),
      fbHeight_(fbHeight),
      scale_(pixelsPerUnit) {}

void UiDrawContext::SetClip(bool enabled, const UiRect& r) {
  OverlayClip c;
  if (enabled) {
    const Vec2 a = UiToPixels({r.x0, r.y0}), b = UiToPixels({r.x1, r.y1});
    c.enabled = true;
    // Rounds outwards so partly covered pixels stay visible: edges at 10.4 and 20.2 give x 10 and
    // width 11. A reversed rectangle gets width 0, and Quad then draws nothing.
    c.x = static_cast<int>(std::floor(a.x));
    c.y = static_cast<int>(std::floor(a.y));
    c.width = std::max(0, static_cast<int>(std::ceil(b.x)) - c.x);
    c.height = std::max(0, static_cast<int>(std::ceil(b.y)) - c.y);
  }
  clip_ = c;
}

void UiDrawContext::Quad(const Mat4& m, const UiRect& r, float tx0, float ty0, float tx1, float ty1, const Color& c) {
  if (c.a <= 0.0f) return;
  if (clip_.enabled && (clip_.width == 0 || clip_.height == 0)) return;
  const uint32_t rgba = Color(Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a)).ToRgba8();
  const uint32_t base = static_cast<uint32_t>(list_.vertices.size());
  auto vert = [&](float x, float y, float tx, float ty) {
    const Vec3 p = m.MultiplyPoint3x4({x, y, 0});
    const Vec2 px = UiToPixels({p.x, p.y});
    list_.vertices.push_back({px.x, px.y, UiAtlas::U(tx), UiAtlas::V(ty), rgba});
  };
  // Texel y grows downwards, UI y upwards: the top edge samples ty0.
  vert(r.x0, r.y0, tx0, ty1);
  vert(r.x0, r.y1, tx0, ty0);
  vert(r.x1, r.y1, tx1, ty0);
  vert(r.x1, r.y0, tx1, ty1);
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list_.indices.push_back(base + i);

  OverlayCommand* last = list_.commands.empty() ? nullptr : &list_.commands.back();
  const bool sameClip = last && last->clip.enabled == clip_.enabled && last->clip.x == clip_.x &&
                        last->clip.y == clip_.y && last->clip.width == clip_.width && last->clip.height == clip_.height;
  // The six new indices are already in the list, hence the minus 6: after a second quad the size
  // is 12, and a first command of 0 + 6 ends where they start, so it grows to 12.
  if (last && last->texture == texture_ && sameClip &&
      last->firstIndex + last->indexCount == list_.indices.size() - 6) {
    last->indexCount += 6;
  } else {
    OverlayCommand cmd;
    cmd.texture = texture_;
    cmd.firstIndex = static_cast<uint32_t>(list_.indices.size() - 6);
    cmd.indexCount = 6;
    cmd.clip = clip_;
    list_.commands.push_back(cmd);
  }
  ++quads_;
}

void UiDrawContext::Solid(const Mat4& m, const UiRect& r, const Color& c) {
  // Quad takes texels and divides by kSize, so the coordinates are scaled back up here.
  const float u = atlas_.WhiteU() * UiAtlas::kSize, v = atlas_.WhiteV() * UiAtlas::kSize;
  Quad(m, r, u, v, u, v, c);
}

}  // namespace engine
