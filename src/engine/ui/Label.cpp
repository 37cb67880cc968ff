/*
 * Turns marked-up text into positioned quads and draws them, laying out only when a query or
 * Fill() needs the result. Setters just mark the label dirty; Refresh() parses the text, lays it
 * out in screen pixels, applies the overflow mode and places the block in local space. The quads
 * stay in pixels with y running down from the block's top, so Fill() and UrlAt() divide by
 * layoutScale_ and flip y. A layoutScale_ of 0 means nothing has been laid out yet.
 */
#include "engine/ui/Label.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/UiAtlas.h"
#include "engine/ui/UiDrawContext.h"
#include "engine/ui/UiRoot.h"
#include "engine/ui/UiSystem.h"

namespace engine {

void Label::SetText(const std::string& text) {
  // Setting the same text every frame costs no new layout.
  if (text == text_) return;
  text_ = text;
  dirty_ = true;
}
void Label::SetFontSize(float units) {
  // NaN or infinity gives 24, while 0 or a negative size gives 1.
  fontSize_ = std::isfinite(units) ? std::clamp(units, 1.0f, 1000.0f) : 24.0f;
  dirty_ = true;
}
void Label::SetBold(bool bold) {
  bold_ = bold;
  dirty_ = true;
}
void Label::SetAlignment(TextAlignment a) {
  alignment_ = a;
  dirty_ = true;
}
void Label::SetVerticalAlignment(VerticalAlignment v) {
  vertical_ = v;
  dirty_ = true;
}
void Label::SetOverflow(TextOverflow o) {
  overflow_ = o;
  dirty_ = true;
}
void Label::SetWrap(bool wrap) {
  wrap_ = wrap;
  dirty_ = true;
}
void Label::SetLineSpacing(float units) {
  lineSpacing_ = units;
  dirty_ = true;
}

void Label::Refresh() {
  UiRoot* root = Root();
  if (!root) return;
  UiSystem& sys = root->System();
  const float scale = root->PixelsPerUnit();
  // A new atlas generation makes the quads' texture coordinates stale, and a layout with missing
  // glyphs is retried on each call until they are there.
  if (!dirty_ && scale == layoutScale_ && atlasGeneration_ == sys.Atlas().Generation() && !layout_.missingGlyphs)
    return;

  spans_ = Markup::Parse(text_);
  TextLayoutSettings st;
  // 24 units at 1.5 pixels per unit gives 36 px. The 4096 cap keeps the rounded value within int
  // before the final clamp.
  st.pixelSize = std::clamp(static_cast<int>(std::lround(std::min(fontSize_ * scale, 4096.0f))), 1, kMaxPixelSize);
  st.bold = bold_;
  st.alignment = alignment_;
  st.lineSpacing = lineSpacing_ * scale;
  // With ResizeFreely the width is a result of the layout, so it must not also limit wrapping or
  // alignment.
  const bool freeWidth = overflow_ == TextOverflow::ResizeFreely;
  st.maxWidth = (wrap_ && !freeWidth) ? Width() * scale : 0.0f;
  st.alignWidth = freeWidth ? 0.0f : Width() * scale;

  FontCache& fonts = sys.Fonts();
  const UiAtlas& atlas = sys.Atlas();
  layout_ = LayoutText(spans_, st, fonts, atlas);
  printedScale_ = 1.0f;
  // Half a pixel of slack keeps rounding from shrinking text that really fits.
  const float maxW = Width() * scale + 0.5f, maxH = Height() * scale + 0.5f;
  auto fits = [&](const TextLayoutResult& r) { return r.width <= maxW && r.height <= maxH; };

  if (overflow_ == TextOverflow::ShrinkContent && !fits(layout_)) {
    // The largest pixel size that fits, found by bisection.
    const int full = st.pixelSize;
    // The full size has already failed, so the search starts one below it: for 40 px it tries 20,
    // then 30 if that fits or 10 if not.
    int lo = 1, hi = full - 1, best = 1;
    TextLayoutResult bestLayout;
    bool haveBest = false;
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      st.pixelSize = mid;
      // Spacing shrinks with the letters: 6 px at size 36 becomes 3 px at size 18.
      st.lineSpacing = lineSpacing_ * scale * mid / full;
      TextLayoutResult r = LayoutText(spans_, st, fonts, atlas);
      if (fits(r)) {
        best = mid;
        bestLayout = std::move(r);
        haveBest = true;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    // Not even 1 px fits, or the full size was already 1: the text is laid out at 1 px and may
    // overflow.
    if (!haveBest) {
      st.pixelSize = best;
      bestLayout = LayoutText(spans_, st, fonts, atlas);
    }
    layout_ = std::move(bestLayout);
    printedScale_ = static_cast<float>(best) / full;
  } else if (overflow_ == TextOverflow::ResizeFreely) {
    SetSize(std::ceil(layout_.width / scale), std::ceil(layout_.height / scale));
  } else if (overflow_ == TextOverflow::ResizeHeight) {
    SetHeight(std::ceil(layout_.height / scale));
  } else if (overflow_ == TextOverflow::ClampContent) {
    // Lines that start below the widget's bottom are dropped.
    std::vector<TextQuad> kept;
    // The test is on a quad's lower edge, with half a pixel size of tolerance: 100 px of height
    // and 20 px text keep edges down to 110.5.
    for (const TextQuad& q : layout_.quads)
      if (q.y1 <= maxH + 0.5f * st.pixelSize) kept.push_back(q);
    layout_.quads = std::move(kept);
    layout_.height = std::min(layout_.height, maxH);
  }

  // Read after the resizing above, so the block is placed in the new rectangle.
  const UiRect rect = LocalRect();
  const float h = layout_.height / scale;
  float top = rect.y1;
  if (vertical_ == VerticalAlignment::Middle)
    top = rect.Center().y + h * 0.5f;
  else if (vertical_ == VerticalAlignment::Bottom)
    top = rect.y0 + h;
  // For a rectangle from 0 to 100 and a block 40 high, Middle puts the top at 70 and the bottom at
  // 30. The block starts at the left edge for any alignment; horizontal alignment is left to the
  // layout.
  block_ = {rect.x0, top - h, rect.x0 + layout_.width / scale, top};

  // Cleared last, so that a size change made by this layout does not ask for another one.
  dirty_ = false;
  layoutScale_ = scale;
  atlasGeneration_ = atlas.Generation();
}

Vec2 Label::PrintedSize() {
  Refresh();
  return layoutScale_ > 0 ? Vec2{layout_.width / layoutScale_, layout_.height / layoutScale_} : Vec2{};
}

float Label::PrintedScale() {
  Refresh();
  return printedScale_;
}

int Label::LineCount() {
  Refresh();
  return layout_.lineCount;
}

std::string Label::UrlAt(Vec2 uiPoint) {
  Refresh();
  if (layout_.links.empty() || layoutScale_ <= 0) return {};
  const Vec3 p = transform().WorldToLocalMatrix().MultiplyPoint3x4({uiPoint.x, uiPoint.y, 0});
  const float s = layoutScale_;
  for (const TextQuad& q : layout_.quads) {
    if (q.link < 0) continue;
    // With the block's top at 70 and a scale of 2, pixel rows 0 to 40 become local y 50 to 70.
    const UiRect r{block_.x0 + q.x0 / s, block_.y1 - q.y1 / s, block_.x0 + q.x1 / s, block_.y1 - q.y0 / s};
    // A little slack so the gaps between letters still belong to the link.
    const UiRect grown{r.x0 - 2, r.y0 - 2, r.x1 + 2, r.y1 + 2};
    if (grown.Contains({p.x, p.y})) return layout_.links[q.link];
  }
  return {};
}

void Label::OnClick() {
  // Checked first, so a label nobody listens to does no layout or hit test.
  if (onUrlClick.Empty()) return;
  UiRoot* root = Root();
  if (!root) return;
  const std::string url = UrlAt(root->LastPointerUi());
  if (url.empty()) return;
  onUrlClick.Invoke(url);
}

void Label::Fill(UiDrawContext& ctx) {
  Refresh();
  if (layoutScale_ <= 0) return;
  const float alpha = FinalAlpha();
  if (alpha <= 0) return;
  const Color base = GetColor();
  const Mat4& m = transform().LocalToWorldMatrix();
  const float s = layoutScale_;
  auto draw = [&](float dx, float dy, bool asShadow) {
    for (const TextQuad& q : layout_.quads) {
      // Icons are drawn white to keep their own colours. Alpha is set from the markup and
      // FinalAlpha(), not from the base colour: 0.5 in markup at a final 0.8 gives 0.4.
      Color c = q.icon ? Color(1, 1, 1, 1) : (q.hasColor ? q.color : base);
      c.a = (q.icon ? 1.0f : (q.hasColor ? q.color.a : 1.0f)) * alpha;
      if (asShadow) c = Color(0, 0, 0, c.a * 0.6f);
      const UiRect r{block_.x0 + q.x0 / s + dx, block_.y1 - q.y1 / s + dy, block_.x0 + q.x1 / s + dx,
                     block_.y1 - q.y0 / s + dy};
      ctx.Quad(m, r, q.tx0, q.ty0, q.tx1, q.ty1, c);
    }
  };
  // The offset is at least 1.5 units and at least 1.5 pixels: 1.5 units at scale 2, 3 units at
  // scale 0.5. It is drawn first so the text covers it.
  if (shadow) draw(1.5f / s * std::max(1.0f, s), -1.5f / s * std::max(1.0f, s), true);
  draw(0, 0, false);
}

}  // namespace engine
