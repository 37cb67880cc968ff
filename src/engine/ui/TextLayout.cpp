/*
 * Lays out parsed markup in three passes. Spans become a flat list of items with advances, the
 * items are broken into lines, and each line is aligned and turned into quads. Line widths must be
 * known before the third pass, since centred and right-aligned lines depend on the widest one.
 * Glyphs come from the font cache and icons from the atlas; a glyph with no atlas place is
 * reported through missingGlyphs.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/FontCache.h"
#include "engine/ui/UiAtlas.h"

namespace engine {

namespace {

struct Item {
  char32_t cp = 0;
  // Points into the caller's span list, which must stay unchanged during the layout. It stays null
  // for a line break, and those items are not added to a line.
  const MarkupSpan* span = nullptr;
  bool icon = false;
  bool lineBreak = false;
  float advance = 0;
  int px = 0;  // glyph pixel size (smaller for super/subscript)
  bool bold = false;
  float rise = 0;  // pixels above the baseline
};

bool IsSpace(const Item& it) { return !it.icon && !it.lineBreak && (it.cp == U' ' || it.cp == U'\t'); }

}  // namespace

TextLayoutResult LayoutText(const std::vector<MarkupSpan>& spans, const TextLayoutSettings& s, FontCache& fonts,
                            const UiAtlas& atlas) {
  TextLayoutResult out;
  const int px = std::clamp(s.pixelSize, 1, kMaxPixelSize);
  const FontMetrics metrics = fonts.Metrics(s.bold, px);
  const float lineHeight = std::max(1.0f, metrics.lineHeight) + s.lineSpacing;

  // 1. Items with their advances.
  std::vector<Item> items;
  for (const MarkupSpan& span : spans) {
    const bool bold = s.bold || span.bold;
    // Scripts use 70 percent of the size, at least 1 pixel: 24 gives 17. Their rise is 9.12 pixels
    // up for a superscript and 4.32 down for a subscript.
    const int gpx = span.script != 0 ? std::max(1, static_cast<int>(std::lround(px * 0.7f))) : px;
    const float rise = span.script > 0 ? px * 0.38f : (span.script < 0 ? -px * 0.18f : 0.0f);
    if (span.kind == MarkupSpan::Kind::LineBreak) {
      Item it;
      it.lineBreak = true;
      items.push_back(it);
    } else if (span.kind == MarkupSpan::Kind::Emoticon) {
      Item it;
      it.icon = true;
      it.span = &span;
      it.px = gpx;
      it.rise = rise;
      it.advance = std::round(gpx * 1.1f);
      items.push_back(it);
    } else {
      for (size_t i = 0; i < span.text.size(); ++i) {
        Item it;
        it.cp = span.text[i];
        it.span = &span;
        it.px = gpx;
        it.bold = bold;
        it.rise = rise;
        it.advance = fonts.Glyph(bold, gpx, it.cp).advance;
        // Kerning is added to the left glyph's advance, and only between characters of one span,
        // as a neighbouring span may use another size or weight.
        if (i + 1 < span.text.size()) it.advance += fonts.Kerning(bold, gpx, it.cp, span.text[i + 1]);
        items.push_back(it);
      }
    }
  }

  // 2. Lines, wrapped greedily at spaces (or inside a word longer than a line).
  std::vector<std::vector<Item>> lines(1);
  float lineWidth = 0;
  for (const Item& it : items) {
    std::vector<Item>& line = lines.back();
    if (it.lineBreak) {
      lines.emplace_back();
      lineWidth = 0;
      continue;
    }
    // The small tolerance keeps rounding from wrapping text that just fits. An item wider than the
    // limit still goes on an empty line, so each item finds a place.
    if (s.maxWidth > 0 && lineWidth + it.advance > s.maxWidth + 0.01f && !line.empty()) {
      if (IsSpace(it)) {  // the space that overflows ends the line
        lines.emplace_back();
        lineWidth = 0;
        continue;
      }
      int lastSpace = -1;
      for (int k = static_cast<int>(line.size()) - 1; k >= 0; --k)
        if (IsSpace(line[k])) {
          lastSpace = k;
          break;
        }
      std::vector<Item> carry;
      if (lastSpace >= 0) {
        // Moves the unfinished word to the new line and drops the space before it. With "one two"
        // overflowing at the "o", "tw" is carried and "one" stays. With no space to break at, the
        // line stays whole and the word continues on the next.
        carry.assign(line.begin() + lastSpace + 1, line.end());
        line.resize(lastSpace);
      }
      lines.push_back(std::move(carry));
      lineWidth = 0;
      // The carried word already takes up room, so the new line's width is summed again before the
      // current item is added.
      for (const Item& c : lines.back()) lineWidth += c.advance;
    }
    lines.back().push_back(it);
    lineWidth += it.advance;
  }

  // 3. Quads.
  std::vector<float> widths;
  for (const auto& line : lines) {
    float w = 0;
    for (const Item& it : line) w += it.advance;
    // Trailing spaces do not count towards alignment.
    for (auto r = line.rbegin(); r != line.rend() && IsSpace(*r); ++r) w -= r->advance;
    widths.push_back(std::max(0.0f, w));
    out.width = std::max(out.width, widths.back());
  }
  // Without a given width, lines align within the widest one.
  const float alignWidth = s.alignWidth > 0 ? s.alignWidth : out.width;
  out.lineCount = static_cast<int>(lines.size());
  // Spacing lies between lines, not after the last: two lines of 26 with a spacing of 4 give 56.
  out.height = lineHeight * lines.size() - s.lineSpacing;

  for (size_t li = 0; li < lines.size(); ++li) {
    float pen = 0;
    if (s.alignment == TextAlignment::Center)
      pen = std::round((alignWidth - widths[li]) * 0.5f);
    else if (s.alignment == TextAlignment::Right)
      pen = alignWidth - widths[li];
    const float baseline = std::round(li * lineHeight + metrics.ascender);
    for (const Item& it : lines[li]) {
      TextQuad q{};
      q.hasColor = it.span->hasColor;
      q.color = it.span->color;
      if (!it.span->url.empty()) {
        auto found = std::find(out.links.begin(), out.links.end(), it.span->url);
        // The index is taken before the push, which may invalidate `found`. For a new target it
        // equals the old size, which is where the push puts it; a repeated target shares one
        // entry.
        q.link = static_cast<int>(found - out.links.begin());
        if (found == out.links.end()) out.links.push_back(it.span->url);
      }
      if (it.icon) {
        AtlasRegion r;
        // An emoticon without a picture draws nothing but still takes its advance.
        if (atlas.FindSprite("icon_" + it.span->emoticon, r)) {
          const float size = std::round(it.px * 1.0f);
          q.icon = true;
          q.x0 = pen + std::round(it.px * 0.05f);
          q.x1 = q.x0 + size;
          q.y1 = baseline - it.rise + std::round(it.px * 0.12f);
          q.y0 = q.y1 - size;
          // Icons are scaled, so their texels are inset by half to keep filtering off the
          // neighbours. Glyph quads below are as large as their atlas area and use its full edges.
          q.tx0 = r.x + 0.5f;
          q.ty0 = r.y + 0.5f;
          q.tx1 = r.x + r.width - 0.5f;
          q.ty1 = r.y + r.height - 0.5f;
          out.quads.push_back(q);
        }
      } else {
        const GlyphInfo& g = fonts.Glyph(it.bold, it.px, it.cp);
        // Blank glyphs such as a space have no width and do not count as missing.
        if (g.width > 0 && !g.inAtlas) out.missingGlyphs = true;
        if (g.inAtlas) {
          q.x0 = std::round(pen) + g.left;
          q.x1 = q.x0 + g.width;
          q.y0 = baseline - std::round(it.rise) - g.top;
          q.y1 = q.y0 + g.height;
          q.tx0 = static_cast<float>(g.atlasX);
          q.ty0 = static_cast<float>(g.atlasY);
          q.tx1 = static_cast<float>(g.atlasX + g.width);
          q.ty1 = static_cast<float>(g.atlasY + g.height);
          out.quads.push_back(q);
        }
      }
      pen += it.advance;
    }
  }
  return out;
}

}  // namespace engine
