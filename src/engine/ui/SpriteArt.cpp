// The built-in sprites, painted in code: shapes are described as inside
// tests in a square from -1 to 1 (y up), sampled 4x4 per texel for smooth
// edges. Tintable shapes are white; the emoticon icons carry their colours.
#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/UiAtlas.h"

namespace engine {

namespace {

using Painter = std::function<Color(float x, float y)>;  // straight alpha

// Puts one straight-alpha colour on top of another. Colours are weighted by their alpha and
// divided by the combined alpha, so half-transparent white over opaque black gives opaque mid
// grey. The early return avoids dividing by zero when both are clear.
Color Over(const Color& top, const Color& under) {
  const float a = top.a + under.a * (1 - top.a);
  if (a <= 0) return Color::Clear();
  auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
  return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}
Color Paint(bool inside, const Color& c) { return inside ? c : Color::Clear(); }

// Computes the signed distance to the outline, negative inside. The rectangle is shrunk by the
// radius and the distance to that core is compared with r. With half sizes 1 and r 0.66, the point
// (0.95, 0.95) lies about 0.86 from the core, so it is outside the rounded corner.
bool InRoundRect(float x, float y, float hw, float hh, float r) {
  const float qx = std::fabs(x) - (hw - r), qy = std::fabs(y) - (hh - r);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r <= 0;
}
bool InCircle(float x, float y, float r, float cx = 0, float cy = 0) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}
// `r` is the middle of the band and `t` its full thickness, so r 0.86 with t 0.2 covers distances
// from 0.76 to 0.96.
bool InRing(float x, float y, float r, float t) {
  const float d = std::sqrt(x * x + y * y);
  return std::fabs(d - r) <= t * 0.5f;
}
// Even-odd test: counts the edges crossed by a ray going right from the point, so concave outlines
// such as stars and chevrons work in either winding order.
bool InPolygon(float x, float y, const std::vector<Vec2>& pts) {
  bool in = false;
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    const Vec2 a = pts[i], b = pts[j];
    // The first comparison rejects horizontal edges, so the division cannot be by zero, and it
    // counts a corner shared by two edges on a rising or falling outline once.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}
bool InSegment(float x, float y, Vec2 a, Vec2 b, float halfWidth) {
  const Vec2 p{x, y}, ab = b - a;
  // Clamping t to the ends of the segment gives the stroke round caps. The small minimum keeps a
  // segment of zero length from dividing by zero; it then acts as a disc.
  const float t = Clamp01(Vec2::Dot(p - a, ab) / std::max(1e-6f, ab.LengthSquared()));
  return (p - (a + ab * t)).Length() <= halfWidth;
}
// Ten corners 36 degrees apart, starting at the top and alternating between the outer and inner
// radius; `cy` moves the whole star up or down.
std::vector<Vec2> StarPoints(float outer, float inner, float cy = 0) {
  std::vector<Vec2> pts;
  for (int i = 0; i < 10; ++i) {
    const float ang = (90.0f + i * 36.0f) * kDeg2Rad, r = (i % 2 == 0) ? outer : inner;
    pts.push_back({std::cos(ang) * r, std::sin(ang) * r + cy});
  }
  return pts;
}

// Paints one square sprite into the atlas at the pen, registers it under its name, then advances
// the pen. The pen and row height belong to the caller and carry over from one sprite to the next.
void Blit(UiAtlas& atlas, int& penX, int& penY, int& rowH, const std::string& name, int size, int border,
          const Painter& paint) {
  // Sprites fill rows from left to right; when the next one does not fit, the pen drops below the
  // tallest sprite of the row. The extra 2 leaves a gap between neighbours.
  if (penX + size + 2 > UiAtlas::kSize) {
    penX = 1;
    penY += rowH + 2;
    rowH = 0;
  }
  uint8_t* px = atlas.Pixels();
  for (int ty = 0; ty < size; ++ty)
    for (int tx = 0; tx < size; ++tx) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const float x = ((tx + (sx + 0.5f) / 4) / size) * 2 - 1;
          // Pixel rows go down while shapes use y up, hence the flip. For a size of 8, the first
          // sample of the top row has y 0.96875.
          const float y = 1 - ((ty + (sy + 0.5f) / 4) / size) * 2;
          const Color c = paint(x, y);
          // Colours are summed weighted by alpha, so clear samples, whose colour means nothing, do
          // not darken the edges.
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      uint8_t* d = &px[(static_cast<size_t>(penY + ty) * UiAtlas::kSize + penX + tx) * 4];
      // Dividing by the summed alpha returns to straight alpha. A white edge texel with 4 of 16
      // samples inside stores colour 255 and alpha 64; a texel with no coverage stores zeros.
      const float inv = a > 0 ? 1.0f / a : 0.0f;
      d[0] = static_cast<uint8_t>(Clamp01(r * inv) * 255 + 0.5f);
      d[1] = static_cast<uint8_t>(Clamp01(g * inv) * 255 + 0.5f);
      d[2] = static_cast<uint8_t>(Clamp01(b * inv) * 255 + 0.5f);
      d[3] = static_cast<uint8_t>(Clamp01(a / 16) * 255 + 0.5f);
    }
  atlas.AddSprite(name, {penX, penY, size, size, border});
  penX += size + 2;
  rowH = std::max(rowH, size);
}

}  // namespace

// Paints the whole built-in set in a fixed order. The `add` helper shares one pen among the calls,
// so changing a size or the order moves the sprites after it; lookups go by name and are not
// affected.
void PaintBuiltInSprites(UiAtlas& atlas) {
  int x = 1, y = 1, rowH = 0;
  const Color white = Color::White();
  auto add = [&](const std::string& name, int size, int border, const Painter& p) {
    Blit(atlas, x, y, rowH, name, size, border, p);
  };

  add("white", 8, 0, [&](float, float) { return white; });
  // The corner radius of 0.66 is 15.84 texels at size 48, so the curve fits inside the 16 texel
  // border and slicing does not stretch it. Keep the border at least as large when changing the
  // radius.
  add("panel", 48, 16, [&](float px, float py) { return Paint(InRoundRect(px, py, 1, 1, 0.66f), white); });
  add("frame", 48, 16, [&](float px, float py) {
    // Cutting a smaller rounded rectangle out of the panel shape leaves a rim 0.16 wide, or 3.84
    // texels.
    return Paint(InRoundRect(px, py, 1, 1, 0.66f) && !InRoundRect(px, py, 0.84f, 0.84f, 0.5f), white);
  });
  add("button", 64, 24, [&](float px, float py) {
    if (!InRoundRect(px, py, 1, 1, 0.62f)) return Color::Clear();
    // A darker grey rim, 3.2 texels wide at size 64, surrounds the face. Both shapes curve within
    // 19.84 texels of the edge, inside the border of 24.
    if (!InRoundRect(px, py, 0.9f, 0.9f, 0.52f)) return Color(0.55f, 0.55f, 0.55f, 1);
    // Brightens the face from bottom to top: about 0.83 at its lower edge, 0.91 in the middle and
    // 0.99 at its upper edge. The widget's colour tints it from there.
    const float shade = 0.82f + 0.18f * (py + 1) * 0.5f;
    return Color(shade, shade, shade, 1);
  });
  add("circle", 64, 0, [&](float px, float py) { return Paint(InCircle(px, py, 0.97f), white); });
  add("ring", 64, 0, [&](float px, float py) { return Paint(InRing(px, py, 0.86f, 0.2f), white); });
  add("dot", 16, 0, [&](float px, float py) { return Paint(InCircle(px, py, 0.9f), white); });
  // Polygons are made once, outside the per-sample painters.
  const std::vector<Vec2> arrowUp = {{0, 0.95f},      {0.75f, 0.1f},  {0.28f, 0.1f}, {0.28f, -0.9f},
                                     {-0.28f, -0.9f}, {-0.28f, 0.1f}, {-0.75f, 0.1f}};
  const std::vector<Vec2> arrowRight = {{-0.55f, 0.8f}, {0.75f, 0}, {-0.55f, -0.8f}};
  const std::vector<Vec2> arrowLeft = {{0.55f, 0.8f}, {-0.75f, 0}, {0.55f, -0.8f}};
  // A star's lower points reach less far from its centre than its top one, so shifting it by -0.08
  // balances it in the square: it spans about -0.87 to 0.90.
  const std::vector<Vec2> star = StarPoints(0.98f, 0.42f, -0.08f);
  const std::vector<Vec2> starOuter = StarPoints(1.0f, 0.46f, -0.08f), starInner = StarPoints(0.8f, 0.36f, -0.08f);
  const std::vector<Vec2> chevronA = {{-0.9f, 0.75f},   {-0.45f, 0.75f}, {0.05f, 0},
                                      {-0.45f, -0.75f}, {-0.9f, -0.75f}, {-0.4f, 0}};
  const std::vector<Vec2> chevronB = {{-0.15f, 0.75f}, {0.3f, 0.75f},    {0.85f, 0},
                                      {0.3f, -0.75f},  {-0.15f, -0.75f}, {0.35f, 0}};
  const std::vector<Vec2> flag = {{-0.52f, 0.88f}, {0.85f, 0.5f}, {-0.52f, 0.1f}};
  const std::vector<Vec2> pinTip = {{-0.48f, 0.05f}, {0.48f, 0.05f}, {0, -0.95f}};
  add("arrow", 64, 0, [&](float px, float py) { return Paint(InPolygon(px, py, arrowUp), white); });
  add("arrow_right", 64, 0, [&](float px, float py) { return Paint(InPolygon(px, py, arrowRight), white); });
  add("arrow_left", 64, 0, [&](float px, float py) { return Paint(InPolygon(px, py, arrowLeft), white); });
  add("star", 64, 0, [&](float px, float py) { return Paint(InPolygon(px, py, star), white); });
  // A cog: eight square-ish teeth round a rim, a hole in the middle (settings).
  add("gear", 64, 0, [&](float px, float py) {
    const float d = std::sqrt(px * px + py * py), a = std::atan2(py, px);
    // The cosine goes through eight cycles per turn, making eight teeth. The threshold 0.25 gives
    // each tooth about 19 of its 45 degrees.
    const float rim = std::cos(8.0f * a) > 0.25f ? 0.95f : 0.72f;
    return Paint(d <= rim && d >= 0.3f, white);
  });

  // Emoticon icons: coloured, drawn at the text's line height.
  const Color gold(1.0f, 0.84f, 0.1f, 1), orange(0.95f, 0.5f, 0.05f, 1), sky(0.35f, 0.75f, 1.0f, 1),
      grey(0.85f, 0.88f, 0.92f, 1), red(0.92f, 0.18f, 0.15f, 1), green(0.3f, 0.85f, 0.35f, 1),
      dark(0.1f, 0.1f, 0.12f, 1);
  add("icon_star", 48, 0, [&](float px, float py) {
    // The gold centre is tested first; the orange star behind it then shows only as an outline.
    if (InPolygon(px, py, starInner)) return gold;
    return Paint(InPolygon(px, py, starOuter), orange);
  });
  add("icon_time", 48, 0, [&](float px, float py) {
    // Layers go from back to front: blue rim, white face, then the two dark hands.
    Color c = Paint(InCircle(px, py, 0.95f), sky);
    c = Over(Paint(InCircle(px, py, 0.75f), white), c);
    c = Over(
        Paint(InSegment(px, py, {0, 0}, {0, 0.58f}, 0.09f) || InSegment(px, py, {0, 0}, {0.42f, -0.1f}, 0.09f), dark),
        c);
    return c;
  });
  add("icon_speed", 48, 0, [&](float px, float py) {
    const float d = std::sqrt(px * px + py * py);
    Color c = Paint(py > -0.35f && d <= 0.95f && d >= 0.7f, green);
    // Right of x 0.2 the same arc is painted red instead of green. Both parts must keep the same
    // limits, or the dial would show a step there.
    if (px > 0.2f) c = Paint(py > -0.35f && d <= 0.95f && d >= 0.7f, red);
    // The needle and its hub go over the arc, so they stay visible where they meet it.
    c = Over(Paint(InSegment(px, py, {0, -0.2f}, {0.5f, 0.45f}, 0.1f) || InCircle(px, py, 0.16f, 0, -0.2f), grey), c);
    return c;
  });
  add("icon_acceleration", 48, 0,
      [&](float px, float py) { return Paint(InPolygon(px, py, chevronA) || InPolygon(px, py, chevronB), orange); });
  add("icon_handling", 48, 0, [&](float px, float py) {
    const bool wheel = InRing(px, py, 0.78f, 0.24f) || InCircle(px, py, 0.24f) ||
                       InSegment(px, py, {-0.75f, 0.05f}, {0.75f, 0.05f}, 0.1f) ||
                       InSegment(px, py, {0, 0}, {0, -0.75f}, 0.1f);
    return Paint(wheel, grey);
  });
  add("icon_mission", 48, 0, [&](float px, float py) {
    Color c = Paint(InSegment(px, py, {-0.6f, -0.95f}, {-0.6f, 0.9f}, 0.09f), grey);
    // The pole reaches x -0.51 and the flag begins at -0.52, so the two overlap and no gap shows.
    c = Over(Paint(InPolygon(px, py, flag), red), c);
    return c;
  });
  add("icon_distance", 48, 0, [&](float px, float py) {
    // At y 0.05 the disc is about 0.49 wide on each side and the triangle 0.48, so the two join
    // into a pin without a visible step.
    const bool pin = InCircle(px, py, 0.55f, 0, 0.3f) || InPolygon(px, py, pinTip);
    Color c = Paint(pin, red);
    c = Over(Paint(InCircle(px, py, 0.22f, 0, 0.3f), white), c);
    return c;
  });
}

}  // namespace engine
